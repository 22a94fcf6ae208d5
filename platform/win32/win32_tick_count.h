#pragma once
// A 64-bit count of milliseconds since Windows started, made from the 32-bit one of
// GetTickCount, which wraps every 49.7 days: for the x86 programs, which must start on
// Windows XP, whose kernel32 has no GetTickCount64 (see win32_xp_imports.cpp).

#include <cstdint>

namespace vexa::platform::win32 {

// The count after last (a count this function returned, whose low 32 bits are the
// GetTickCount value it was made from; 0 before the first) for a new GetTickCount value now:
// later by the milliseconds from last's value to now, also across a wrap of the 32 bits. A
// value less than 2^31 ms before last's (read by another thread just before last was made)
// gives last again, so the count never goes back; the count is right as long as two calls
// are less than 24.8 days apart.
constexpr std::uint64_t NextTickCount64(std::uint64_t last, std::uint32_t now) {
  if (last == 0) return now;
  const std::uint32_t ahead = now - static_cast<std::uint32_t>(last);
  return ahead < 0x80000000u ? last + ahead : last;
}

}  // namespace vexa::platform::win32
