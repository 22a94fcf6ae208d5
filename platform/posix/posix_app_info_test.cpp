/*
 * Checks the conversion of arguments to ANSI text with a table of encodings, inputs and expected
 * results, and separately the refusal of an encoding that iconv does not know. The encoding is
 * passed in by name, so the outcome does not hang on the locale of the machine, only on the
 * encodings its iconv offers.
 */
#include "platform/posix/posix_app_info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexa::platform::posix {
namespace {

// Each row sets either ansi or reason and leaves the other null; ansi decides which branch of the
// test runs.
struct AnsiCase {
  const char* codeset;
  std::vector<std::string> args;
  const char* ansi;  // nullptr: refused
  const char* reason;
};

// Literals are split after an escape such as \x89 because a hex escape takes in all hex digits
// that follow, and the C of "CROU" is one.
const AnsiCase kAnsiCases[] = {
    {"UTF-8",
     {"3\xC3\x89"
      "CROU"},
     "3\xC9"
     "CROU",
     nullptr},  // E acute
    {"UTF-8", {"3A", "B"}, "3A B", nullptr},
    {"UTF-8", {}, "", nullptr},
    {"UTF-8", {"3\xE2\x82\xAC"}, "3\x80", nullptr},  // the euro sign
    {"UTF-8",
     {"3\xC5\x92"
      "UVRE"},
     "3\x8C"
     "UVRE",
     nullptr},  // OE ligature
    {"UTF-8", {"3\xCE\xA9"}, nullptr, "the character U+03A9 has no place in the ANSI code page"},
    {"UTF-8",
     {"3A", "\xF0\x9F\x94\xA7"},
     nullptr,
     "the character U+1F527 has no place in the ANSI code page"},
    {"UTF-8",
     {"3\xC9"
      "CROU"},
     nullptr,
     "the byte 0xC9 is no character of the encoding UTF-8"},
    {"UTF-8", {"3\xC3"}, nullptr, "the byte 0xC3 is no character of the encoding UTF-8"},
    {"ISO-8859-15", {"3\xA4"}, "3\x80", nullptr},  // the euro sign has another byte there
    {"ISO-8859-15", {"3\xC9"}, "3\xC9", nullptr},
    // The C and POSIX locale: the bytes as they stand.
    {"ANSI_X3.4-1968",
     {"3\xC9"
      "CROU",
      "X"},
     "3\xC9"
     "CROU X",
     nullptr},
    {"ANSI_X3.4-1968", {"3\xC3\x89"}, "3\xC3\x89", nullptr},
};

TEST(ArgumentsToAnsiTest, ConvertsFromTheLocaleEncoding) {
  for (const AnsiCase& c : kAnsiCases) {
    // back() must not be called on the row without arguments, hence the check.
    SCOPED_TRACE(std::string(c.codeset) + " " + (c.args.empty() ? "" : c.args.back()));
    Result<std::string> text = ArgumentsToAnsi(c.args, c.codeset);
    if (c.ansi != nullptr) {
      ASSERT_TRUE(text.ok()) << text.error().reason;
      EXPECT_EQ(*text, c.ansi);
    } else {
      // The streamed *text is evaluated only when the assertion fails, which is when there is a
      // value to read.
      ASSERT_FALSE(text.ok()) << *text;
      EXPECT_EQ(text.error().kind, ErrorKind::kInvalid);
      EXPECT_EQ(text.error().reason, c.reason);
    }
  }
}

TEST(ArgumentsToAnsiTest, UnknownEncodingIsUnavailable) {
  std::vector<std::string> args{"3A"};
  Result<std::string> text = ArgumentsToAnsi(args, "NO-SUCH-ENCODING");
  ASSERT_FALSE(text.ok());
  EXPECT_EQ(text.error().kind, ErrorKind::kUnavailable);
}

}  // namespace
}  // namespace vexa::platform::posix
