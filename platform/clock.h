#pragma once
// The time of day, the calendar date, a steady count of time for measuring waits, and pauses.

#include <chrono>

namespace vexa::platform {

struct LocalDate {
  int year = 1970;  // four digits
  int month = 1;    // 1..12
  int day = 1;      // 1..31
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalDate Today() = 0;
  // Local time of day, in seconds since midnight.
  virtual double SecondsSinceMidnight() = 0;
  // Time since an arbitrary start that never goes back (the time of day may be set back): for
  // measuring how long something lasted.
  virtual std::chrono::milliseconds Steady() = 0;
  // Blocks the calling thread; processes nothing meanwhile.
  virtual void Sleep(std::chrono::milliseconds duration) = 0;
};

}  // namespace vexa::platform
