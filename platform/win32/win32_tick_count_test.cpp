#include "platform/win32/win32_tick_count.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace vexa::platform::win32 {
namespace {

TEST(NextTickCount64Test, CountsOnAcrossTheWrapsOfTheTicksAndNeverGoesBack) {
  struct Case {
    std::uint64_t last;
    std::uint32_t now;
    std::uint64_t next;
  };
  const Case cases[] = {
      {0, 5, 5},                                    // the first call
      {0, 0xF0000000u, 0xF0000000u},                // the first, after 46 days up
      {100, 150, 150},                              // on
      {150, 150, 150},                              // the same tick
      {0xFFFFFF00u, 0x10, 0x1'00000010u},           // the 32 bits wrap
      {0x1'00000010u, 0x20, 0x1'00000020u},         // on after the wrap
      {0x2'FFFFFFF0u, 0x5, 0x3'00000005u},          // the third wrap
      {200, 150, 200},                              // another thread's older reading
      {0x1'00000010u, 0xFFFFFFF0u, 0x1'00000010u},  // the same across the wrap
      {100, 0x8000'0063u, 0x8000'0063u},            // 24.8 days later, less a millisecond
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.last << " " << c.now);
    EXPECT_EQ(NextTickCount64(c.last, c.now), c.next);
  }
}

}  // namespace
}  // namespace vexa::platform::win32
