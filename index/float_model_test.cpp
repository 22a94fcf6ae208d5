// The sizes of an index record are floats made from the numbers of the scanned text. Every
// build evaluates floating point in each operand's own type (FLT_EVAL_METHOD 0: on 32-bit x86
// with SSE2, not in the x87 unit's 80-bit registers), so the same source gives the same record
// bytes on every build.

#include <gtest/gtest.h>

#include <cfloat>

namespace vexa {
namespace {

TEST(FloatModelTest, EveryOperationRoundsOnceToItsOwnType) {
  EXPECT_EQ(FLT_EVAL_METHOD, 0);
  // 1 + 2^-53 + 2^-64 lies just above the midpoint between 1 and the next double: rounded once
  // it goes up. Rounded first to 64 bits of mantissa (x87) it lands on the midpoint itself and
  // then goes down to 1, a record byte apart.
  volatile double one = 1.0;
  volatile double tiny = 0x1p-53 + 0x1p-64;
  const double sum = one + tiny;
  EXPECT_EQ(sum, 1.0 + 0x1p-52);
}

}  // namespace
}  // namespace vexa
