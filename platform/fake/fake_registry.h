#pragma once
// An in-memory registry for tests. Opening, querying and closing a key are written to the
// shared event log (RegistryOpened, RegistryQueried, RegistryClosed).

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include <vector>

#include "platform/fake/event_log.h"
#include "platform/registry.h"

namespace vexa::platform::fake {

class FakeRegistry : public Registry {
 public:
  explicit FakeRegistry(EventLog& log) : log_(log) {}

  // Test set-up. Key paths and value names are matched without regard to case.
  void SetValue(std::uint32_t root, std::string_view key, std::string_view name,
                RegistryValue value);
  // A string value, stored with its terminating zero byte as the registry returns it.
  void SetString(std::uint32_t root, std::string_view key, std::string_view name,
                 std::string_view text);
  // Every query of this value fails with error.
  void FailValue(std::uint32_t root, std::string_view key, std::string_view name, Error error);

  Result<std::unique_ptr<RegistryKey>> OpenKey(std::uint32_t root, std::string_view path) override;

  // Keys opened and not closed yet.
  int open_keys() const { return open_keys_; }

 private:
  friend class FakeRegistryKey;
  using Values = std::map<std::string, Result<RegistryValue>>;
  static std::string KeyName(std::uint32_t root, std::string_view path);

  EventLog& log_;
  std::map<std::string, Values> keys_;
  int open_keys_ = 0;
};

}  // namespace vexa::platform::fake
