#pragma once
// The registry on Windows: RegOpenKeyExA with KEY_READ only, in the 32-bit view
// (KEY_WOW64_32KEY), so that a 64-bit build reads the keys the 32-bit host programs wrote;
// RegQueryValueExA for the values, in the ANSI code page.

#include "platform/registry.h"

namespace vexa::platform::win32 {

class Win32Registry : public Registry {
 public:
  Result<std::unique_ptr<RegistryKey>> OpenKey(std::uint32_t root, std::string_view path) override;
};

}  // namespace vexa::platform::win32
