/*
 * Registry keys live in a map from rooted key path to value names, each name holding a value or an
 * error. Set-up calls fill that map, and OpenKey hands out a key object that reads its entry in
 * place. Opens, queries and closes go to the shared log.
 */
#include "platform/fake/fake_registry.h"

#include "base/ansi_text.h"

namespace vexa::platform::fake {

class FakeRegistryKey : public RegistryKey {
 public:
  // Holds a reference into the registry's map, so the registry must outlive the key. Values set
  // after the opening are still seen through it.
  FakeRegistryKey(FakeRegistry& registry, const FakeRegistry::Values& values)
      : registry_(registry), values_(values) {
    ++registry_.open_keys_;
  }
  ~FakeRegistryKey() override {
    --registry_.open_keys_;
    registry_.log_.push_back(RegistryClosed{});
  }
  FakeRegistryKey(const FakeRegistryKey&) = delete;
  FakeRegistryKey& operator=(const FakeRegistryKey&) = delete;

  Result<RegistryValue> QueryValue(std::string_view name) override {
    // Logged as the caller spelled it, and before the lookup, so a query that fails is recorded
    // too.
    registry_.log_.push_back(RegistryQueried{std::string(name)});
    auto it = values_.find(UpperAnsiText(name));
    if (it == values_.end()) return Error{ErrorKind::kNotFound, "no such registry value"};
    return it->second;
  }

 private:
  FakeRegistry& registry_;
  const FakeRegistry::Values& values_;
};

std::string FakeRegistry::KeyName(std::uint32_t root, std::string_view path) {
  // Another root is written as its decimal number: root 7 with path "a" gives "7\A".
  std::string prefix = root == registry::kLocalMachine  ? "HKLM\\"
                       : root == registry::kCurrentUser ? "HKCU\\"
                                                        : std::to_string(root) + "\\";
  return prefix + UpperAnsiText(path);
}

void FakeRegistry::SetValue(std::uint32_t root, std::string_view key, std::string_view name,
                            RegistryValue value) {
  keys_[KeyName(root, key)].insert_or_assign(UpperAnsiText(name), std::move(value));
}

void FakeRegistry::SetString(std::uint32_t root, std::string_view key, std::string_view name,
                             std::string_view text) {
  SetValue(root, key, name, {registry::kTypeString, std::string(text) + '\0'});
}

void FakeRegistry::FailValue(std::uint32_t root, std::string_view key, std::string_view name,
                             Error error) {
  // Also creates the key, so OpenKey succeeds and only the query fails.
  keys_[KeyName(root, key)].insert_or_assign(UpperAnsiText(name), std::move(error));
}

Result<std::unique_ptr<RegistryKey>> FakeRegistry::OpenKey(std::uint32_t root,
                                                           std::string_view path) {
  std::string name = KeyName(root, path);
  // A failed opening is logged too, but no RegistryClosed follows it, as no key object was made.
  log_.push_back(RegistryOpened{name});
  auto it = keys_.find(name);
  if (it == keys_.end()) return Error{ErrorKind::kNotFound, "no such registry key"};
  return std::unique_ptr<RegistryKey>(std::make_unique<FakeRegistryKey>(*this, it->second));
}

}  // namespace vexa::platform::fake
