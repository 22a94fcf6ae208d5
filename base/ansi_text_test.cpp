/*
 * Checks the case mapping against the code page byte by byte, then the comparison built on it.
 */
#include "base/ansi_text.h"

#include <gtest/gtest.h>

namespace vexa {
namespace {

TEST(UpperAnsiTest, FollowsTheWindows1252CodePage) {
  struct Case {
    unsigned char in;
    unsigned char out;
  };
  const Case cases[] = {
      {'a', 'A'},   {'m', 'M'},   {'z', 'Z'},   {'A', 'A'},   {'0', '0'},
      {'9', '9'},   {'{', '{'},   {'`', '`'},   {0xE9, 0xC9}, {0xE0, 0xC0},
      {0xFE, 0xDE}, {0xFF, 0x9F}, {0x9A, 0x8A}, {0x9C, 0x8C}, {0x9E, 0x8E},
      {0xF7, 0xF7}, {0xDF, 0xDF}, {0xC9, 0xC9}, {0x00, 0x00},
  };
  for (const Case& c : cases) {
    // As an int the failing byte prints in hex, not as a character.
    EXPECT_EQ(static_cast<unsigned char>(UpperAnsi(static_cast<char>(c.in))), c.out)
        << "byte 0x" << std::hex << int{c.in};
  }
}

TEST(UpperAnsiTest, TextComparisonIgnoresCaseOnly) {
  EXPECT_TRUE(EqualsIgnoreCaseAnsi("Hide\xE9w90", "HIDE\xC9W90"));
  EXPECT_FALSE(EqualsIgnoreCaseAnsi("HideW90", "HideW9"));
  // 0xF7 minus 0x20 is 0xD7, so these two would match if the table did not skip 0xF7.
  EXPECT_FALSE(EqualsIgnoreCaseAnsi("\xF7", "\xD7"));
}

}  // namespace
}  // namespace vexa
