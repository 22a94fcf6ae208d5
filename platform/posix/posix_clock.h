/*
 * Declares the POSIX clock, which holds no state: each call asks the system anew.
 */
#pragma once

#include "platform/clock.h"

namespace vexa::platform::posix {

class PosixClock : public Clock {
 public:
  LocalDate Today() override;
  double SecondsSinceMidnight() override;
  std::chrono::milliseconds Steady() override;
  void Sleep(std::chrono::milliseconds duration) override;
};

}  // namespace vexa::platform::posix
