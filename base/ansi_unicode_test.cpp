#include "base/ansi_unicode.h"

#include <gtest/gtest.h>

namespace vexa {
namespace {

TEST(AnsiUnicode, EveryByteGoesThereAndBack) {
  for (int b = 0; b < 256; ++b) {
    char byte = static_cast<char>(b);
    EXPECT_EQ(UnicodeToAnsi(AnsiToUnicode(byte)), byte) << b;
  }
}

struct TextCase {
  std::string ansi;
  std::string utf8;
};

TEST(AnsiUnicode, TextsConvertBothWays) {
  const TextCase cases[] = {
      {"plain", "plain"},
      {"\x80 \xE9\x9F\xFF", "\xE2\x82\xAC \xC3\xA9\xC5\xB8\xC3\xBF"},  // euro, e acute, Y/y umlaut
      {"\x81", "\xC2\x81"},  // an unassigned byte keeps its own code point
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(AnsiToUtf8(c.ansi), c.utf8) << c.ansi;
    EXPECT_EQ(Utf8ToAnsi(c.utf8), c.ansi) << c.ansi;
  }
}

TEST(AnsiUnicode, WhatTheCodePageLacksBecomesAQuestionMark) {
  const TextCase cases[] = {
      {"a?b",
       "a\xE4\xB8\xAD"
       "b"},                      // a CJK character
      {"?", "\xF0\x9F\x98\x80"},  // beyond the basic plane
      {"?x", "\xC3x"},            // a cut sequence
      {"??", "\x80\xBF"},         // stray continuation bytes
  };
  for (const TextCase& c : cases) EXPECT_EQ(Utf8ToAnsi(c.utf8), c.ansi) << c.ansi;
}

}  // namespace
}  // namespace vexa
