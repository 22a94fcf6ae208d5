#include "platform/instance_mutex_name.h"

#include <cstdint>

#include "base/ansi_text.h"

namespace vexa::platform {

std::string InstanceMutexName(std::string_view canonical_folder) {
  std::string folder;
  for (char c : canonical_folder) {
    char byte = c == '/' ? '\\' : UpperAnsi(c);
    // A UNC path keeps its two leading separators; elsewhere a run counts as one.
    if (byte == '\\' && folder.size() > 1 && folder.back() == '\\') continue;
    folder += byte;
  }
  while (folder.size() > 1 && folder.back() == '\\') folder.pop_back();
  // FNV-1a, 64 bits: short, stable across builds and machines.
  std::uint64_t hash = 14695981039346656037ULL;
  for (unsigned char c : folder) {
    hash ^= c;
    hash *= 1099511628211ULL;
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string name = "Local\\Vexa-";
  for (int shift = 60; shift >= 0; shift -= 4) name += kDigits[(hash >> shift) & 0xF];
  return name;
}

}  // namespace vexa::platform
