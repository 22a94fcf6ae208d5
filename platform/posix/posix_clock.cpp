/*
 * Reads the system's clocks: the real-time clock, turned into local time, for the date and time of
 * day, and the monotonic one for measuring intervals.
 */
#include "platform/posix/posix_clock.h"

#include <cerrno>
#include <ctime>

namespace vexa::platform::posix {
namespace {

// Both parts come from one clock reading, so the fraction belongs to the second in tm.
struct LocalNow {
  std::tm tm{};
  long nanoseconds = 0;
};

LocalNow Now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  LocalNow now;
  localtime_r(&ts.tv_sec, &now.tm);
  now.nanoseconds = ts.tv_nsec;
  return now;
}

}  // namespace

LocalDate PosixClock::Today() {
  LocalNow now = Now();
  return LocalDate{now.tm.tm_year + 1900, now.tm.tm_mon + 1, now.tm.tm_mday};
}

// For 13:30:15.25 this gives 46800 + 1800 + 15.25 = 48615.25.
double PosixClock::SecondsSinceMidnight() {
  LocalNow now = Now();
  return now.tm.tm_hour * 3600.0 + now.tm.tm_min * 60.0 + now.tm.tm_sec +
         static_cast<double>(now.nanoseconds) / 1e9;
}

std::chrono::milliseconds PosixClock::Steady() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return std::chrono::milliseconds(static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000);
}

void PosixClock::Sleep(std::chrono::milliseconds duration) {
  if (duration.count() <= 0) return;
  // 1500 ms becomes 1 s and 500000000 ns, as nanosleep wants less than a full second in the second
  // field.
  timespec remaining{static_cast<time_t>(duration.count() / 1000),
                     static_cast<long>(duration.count() % 1000) * 1000000L};
  // A signal must not cut a pause short.
  while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
  }
}

}  // namespace vexa::platform::posix
