#pragma once
// One result type for every failure that crosses the platform layer. Each backend turns the
// system's own error codes into an Error in one place (see the backend's error translation).

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace vexa {

enum class ErrorKind {
  kNotFound,      // no such file, directory, drive or key
  kAccessDenied,  // no right to read or write
  kIsDirectory,   // a directory (or a device, a FIFO) where a regular file was expected
  kExists,        // a file that was to be made new is there already
  kNoSpace,       // the disk or a quota is full
  kIo,            // the device failed
  kInvalid,       // the request itself was malformed
  kUnavailable,   // the service is not present on this machine
  kOther,
};

struct Error {
  ErrorKind kind = ErrorKind::kOther;
  std::string reason;  // the system's own words, e.g. "No space left on device"
};

// Success, or an Error.
class [[nodiscard]] Status {
 public:
  Status() = default;
  Status(Error error) : error_(std::move(error)) {}  // NOLINT: implicit by design

  bool ok() const { return !error_.has_value(); }
  const Error& error() const { return *error_; }

 private:
  std::optional<Error> error_;
};

// A value of T, or an Error.
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::move(value)) {}      // NOLINT: implicit by design
  Result(Error error) : state_(std::move(error)) {}  // NOLINT: implicit by design

  bool ok() const { return state_.index() == 0; }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }

  const Error& error() const { return std::get<1>(state_); }
  Status status() const { return ok() ? Status() : Status(error()); }

 private:
  std::variant<T, Error> state_;
};

}  // namespace vexa
