#include "platform/win32/win32_clock.h"

#include <windows.h>

#include <algorithm>

namespace vexa::platform::win32 {

LocalDate Win32Clock::Today() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return LocalDate{now.wYear, now.wMonth, now.wDay};
}

double Win32Clock::SecondsSinceMidnight() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return now.wHour * 3600.0 + now.wMinute * 60.0 + now.wSecond + now.wMilliseconds / 1000.0;
}

std::chrono::milliseconds Win32Clock::Steady() {
  // The performance counter (Windows XP has it; GetTickCount64 came later), in milliseconds.
  LARGE_INTEGER frequency{};
  LARGE_INTEGER count{};
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&count);
  const long long per_second = frequency.QuadPart > 0 ? frequency.QuadPart : 1;
  return std::chrono::milliseconds(count.QuadPart / per_second * 1000 +
                                   count.QuadPart % per_second * 1000 / per_second);
}

void Win32Clock::Sleep(std::chrono::milliseconds duration) {
  // Sleep takes 32 bits of milliseconds, and INFINITE (all ones) would never return.
  for (auto left = duration.count(); left > 0;) {
    const auto step = std::min<long long>(left, 0x7FFFFFFF);
    ::Sleep(static_cast<DWORD>(step));
    left -= step;
  }
}

}  // namespace vexa::platform::win32
