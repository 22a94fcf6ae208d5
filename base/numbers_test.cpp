#include "base/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace vexa {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

struct NumberCase {
  std::string text;
  double expected;
};

TEST(LeadingNumberTest, ReadsTheNumberAtTheStartOfTheText) {
  const NumberCase cases[] = {
      // Plain numbers and signs.
      {"12.5", 12.5},
      {"-3", -3.0},
      {"+4", 4.0},
      {".5", 0.5},
      {"3.", 3.0},
      {"007", 7.0},
      // Blanks, tabs and line feeds are skipped anywhere, also between digits and after a sign.
      {" 1 2.5", 12.5},
      {"\t\n7", 7.0},
      {"- 3", -3.0},
      {"1 . 2 5", 1.25},
      {"1 e 2", 100.0},
      // A carriage return is not skipped: it ends (or prevents) the number.
      {"\r7", 0.0},
      {"7\r8", 7.0},
      // Reading stops at the first character that does not fit.
      {"1,5", 1.0},
      {"1.2.3", 1.2},
      {"12abc", 12.0},
      {"100.5 Y200", 100.5},
      {"1-2", 1.0},
      // Exponents, E or D in either case.
      {"5E2", 500.0},
      {"5d2", 500.0},
      {"5e+2", 500.0},
      {"1e-2", 0.01},
      {"1.5D-1", 0.15},
      {".5e1", 5.0},
      // An exponent letter without digits is not part of the number.
      {"5E", 5.0},
      {"5Ex", 5.0},
      {"5E+", 5.0},
      {"5E-Y2", 5.0},
      // Hexadecimal and octal.
      {"&H1F", 31.0},
      {"&hff", 255.0},
      {"&h f f", 255.0},
      {"&o17", 15.0},
      {"&O18", 1.0},
      {"&HFFFFFFFF", 4294967295.0},
      {"&H", 0.0},
      {"&X1", 0.0},
      {"&", 0.0},
      // No number at all.
      {"abc", 0.0},
      {"", 0.0},
      {"   ", 0.0},
      {".", 0.0},
      {"-", 0.0},
      {"+.", 0.0},
      {"E5", 0.0},
      {"X10", 0.0},
      // Beyond the range of a double.
      {"1e400", kInf},
      {"-1e400", -kInf},
      {"0.0001e404", kInf},
      {"1e99999999999999999999999", kInf},
      {"1e-400", 0.0},
      {"-1e-99999999999999999999", 0.0},
      {"1000e-310", 1e-307},
      {"1" + std::string(400, '0'), kInf},
      {"0." + std::string(400, '0') + "1e400", 0.1},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE("text: \"" + c.text + "\"");
    EXPECT_EQ(LeadingNumber(c.text), c.expected);
  }
}

TEST(LeadingNumberTest, ZeroIsNeverNegative) {
  for (const char* text : {"-0", "-0.0e5", "-", "-1e-400"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(std::signbit(LeadingNumber(text)));
  }
}

TEST(LeadingNumberTest, StopsAtTheEndOfTheViewNotAtTheEndOfTheBuffer) {
  const std::string buffer = "12345";
  EXPECT_EQ(LeadingNumber(std::string_view(buffer).substr(0, 2)), 12.0);
}

TEST(RoundHalfEvenTest, RoundsHalvesToTheEvenNeighbour) {
  EXPECT_EQ(RoundHalfEven(0.5), 0);
  EXPECT_EQ(RoundHalfEven(1.5), 2);
  EXPECT_EQ(RoundHalfEven(2.5), 2);
  EXPECT_EQ(RoundHalfEven(-1.5), -2);
  EXPECT_EQ(RoundHalfEven(1.4999), 1);
  EXPECT_EQ(RoundHalfEven(1e12), std::nullopt);
  EXPECT_EQ(RoundHalfEven(std::numeric_limits<double>::quiet_NaN()), std::nullopt);
  EXPECT_EQ(RoundHalfEven(INFINITY), std::nullopt);
}

}  // namespace
}  // namespace vexa
