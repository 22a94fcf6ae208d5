#include "platform/files.h"

#include <vector>

namespace vexa::platform {

Status RecordFile::LockExclusive(std::chrono::milliseconds /*wait*/) { return {}; }

Status RecordFile::MoveUp(std::uint64_t from, std::uint64_t length, std::uint64_t by) {
  if (length == 0 || by == 0) return {};
  if (from + by + length > Size()) return Error{ErrorKind::kInvalid, "move beyond the end"};
  std::vector<char> buffer(static_cast<std::size_t>(by));
  return MoveUpInSteps(
      from, length, by, from + by, by, buffer,
      [this](std::uint64_t offset, std::span<char> out) { return Read(offset, out); },
      [this](std::uint64_t offset, std::span<const char> data) { return Write(offset, data); });
}

}  // namespace vexa::platform
