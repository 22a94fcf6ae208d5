#pragma once
// The clock on Windows: the local time from GetLocalTime, pauses with Sleep.

#include "platform/clock.h"

namespace vexa::platform::win32 {

class Win32Clock : public Clock {
 public:
  LocalDate Today() override;
  double SecondsSinceMidnight() override;
  std::chrono::milliseconds Steady() override;
  void Sleep(std::chrono::milliseconds duration) override;
};

}  // namespace vexa::platform::win32
