#pragma once
// The registry of a Wine prefix, read only: HKEY_LOCAL_MACHINE from the prefix's system.reg,
// HKEY_CURRENT_USER from its user.reg. The hive file is read afresh at every opening of a key,
// so a change that Wine saved meanwhile is seen; nothing is ever written back.

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/registry.h"

namespace vexa::platform::posix {

// The values of one key, by upper-cased name.
using WineRegistryValues = std::map<std::string, RegistryValue>;

// The values of the key at path in the text of a hive file, or nullopt when the hive holds no
// such key. A key that only has subkeys exists and holds no values. Names are compared
// without regard to case; text comes back in the ANSI code page ("?" where it has no byte).
std::optional<WineRegistryValues> ReadWineRegistryKey(std::string_view hive_text,
                                                      std::string_view path);

class WineRegistry : public Registry {
 public:
  // prefix: the Wine prefix folder; its hive files are read through native_files.
  WineRegistry(FileSystem& native_files, std::string prefix)
      : native_files_(native_files), prefix_(std::move(prefix)) {}
  Result<std::unique_ptr<RegistryKey>> OpenKey(std::uint32_t root, std::string_view path) override;

 private:
  FileSystem& native_files_;
  std::string prefix_;
};

}  // namespace vexa::platform::posix
