#pragma once
// The machine's registry, read only. Keys and value names go in, and values come back, in the
// ANSI code page, the way the registry's narrow-character interface hands them out. Opening a
// key asks for nothing but the right to read it, which every user holds.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"

namespace vexa::platform {

namespace registry {
// Root keys, by their classic handle values.
inline constexpr std::uint32_t kCurrentUser = 0x80000001u;
inline constexpr std::uint32_t kLocalMachine = 0x80000002u;

// Value types.
inline constexpr std::uint32_t kTypeNone = 0;
inline constexpr std::uint32_t kTypeString = 1;
inline constexpr std::uint32_t kTypeExpandString = 2;
inline constexpr std::uint32_t kTypeBinary = 3;
inline constexpr std::uint32_t kTypeDword = 4;
inline constexpr std::uint32_t kTypeMultiString = 7;
}  // namespace registry

struct RegistryValue {
  std::uint32_t type = registry::kTypeNone;
  // The value's bytes: a string value with its terminating zero byte, a 32-bit number as four
  // bytes, little-endian.
  std::string data;
};

// An open key. Destroying it closes it.
class RegistryKey {
 public:
  virtual ~RegistryKey() = default;
  // One value of the key, by name without regard to case ("" is the key's default value).
  // kNotFound when the key has no such value.
  virtual Result<RegistryValue> QueryValue(std::string_view name) = 0;
};

class Registry {
 public:
  virtual ~Registry() = default;
  // Opens the key at path ("SOFTWARE\Microsoft\...", without regard to case) under root for
  // reading. kNotFound when there is no such key or root.
  virtual Result<std::unique_ptr<RegistryKey>> OpenKey(std::uint32_t root,
                                                       std::string_view path) = 0;
};

}  // namespace vexa::platform
