/*
 * Runs names through CheckProgramName and compares the whole reason, then checks the report built
 * around such a reason. The wording is matched literally, so a changed message needs its rows
 * changed here too.
 */
#include "base/program_name.h"

#include <gtest/gtest.h>

#include <string>

namespace vexa {
namespace {

// The accepted rows mark the edges of the rule: a trailing blank and byte 127 pass, while 31 is
// refused. The NUL row passes its length of 4, as a plain literal would end at the NUL and be
// accepted as "3A".
TEST(ProgramNameTest, RefusesWhatNoWindowsFileNameMayHold) {
  struct Case {
    std::string name;
    const char* reason;  // nullptr: the name is taken
  } cases[] = {
      {"3BRACKET", nullptr},
      {"3BRACKET ", nullptr},
      {"3A B.NC", nullptr},
      {"3\xC9"
       "CROU",
       nullptr},            // ANSI letters above 127
      {"3A\x7F", nullptr},  // DEL is no control character of the file system
      {"3A\rB", "a file name cannot hold the control character 13"},
      {"3A\tB", "a file name cannot hold the control character 9"},
      {std::string("3A\0B", 4), "a file name cannot hold the control character 0"},
      {"3\x1F", "a file name cannot hold the control character 31"},
      {"3../../X", "a file name cannot hold the character \"/\""},
      {"3..\\..\\X", "a file name cannot hold the character \"\\\""},
      {"3C:X", "a file name cannot hold the character \":\""},
      {"3A*", "a file name cannot hold the character \"*\""},
      {"3A?", "a file name cannot hold the character \"?\""},
      {"3\"A\"", "a file name cannot hold the character \"\"\""},
      {"3<A", "a file name cannot hold the character \"<\""},
      {"3A>", "a file name cannot hold the character \">\""},
      {"3A|B", "a file name cannot hold the character \"|\""},
      {"3A/\r", "a file name cannot hold the character \"/\""},  // the first one is named
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Status status = CheckProgramName(c.name);
    if (c.reason == nullptr) {
      // The streamed part is evaluated only when the expectation fails, so error() is not called
      // on an ok status.
      EXPECT_TRUE(status.ok()) << status.error().reason;
    } else {
      // ASSERT leaves the test at once, which keeps the error() calls below off an ok status.
      ASSERT_FALSE(status.ok());
      EXPECT_EQ(status.error().kind, ErrorKind::kInvalid);
      EXPECT_EQ(status.error().reason, c.reason);
    }
  }
}

TEST(ProgramNameTest, ReportShowsControlCharactersInHexOnOneLine) {
  // The error is built by hand, so this test depends on the report text alone. Its 13 is the "\r";
  // the "\n" after it must still be escaped.
  Error error{ErrorKind::kInvalid, "a file name cannot hold the control character 13"};
  EXPECT_EQ(RefusedProgramNameText("3A\rB\n", error),
            "The program name 3A\\x0DB\\x0A cannot be imported: a file name cannot hold the "
            "control character 13");
}

}  // namespace
}  // namespace vexa
