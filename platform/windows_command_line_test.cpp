/*
 * Checks WindowsCommandLine from two sides: the line it builds must equal one written out by hand,
 * and a small splitter that follows the Windows rules must take that line apart into the same
 * program and arguments. The splitter shares no code with the quoting, so a mistake there shows as
 * a failed round trip. Each row of the table at the end runs as a test of its own.
 */
#include "platform/windows_command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexa::platform {
namespace {

// How the C runtime of a Windows program splits its command line into arguments (the rules of
// CommandLineToArgvW and the Microsoft C runtime since 2008): the program name up to a blank,
// or between quotes; then arguments where 2n backslashes before a quote give n backslashes and
// a quote that toggles quoting, 2n + 1 give n backslashes and a literal quote, and "" inside
// quotes gives a literal quote.
std::vector<std::string> SplitLikeWindows(const std::string& line) {
  std::vector<std::string> out;
  std::size_t i = 0;
  std::string program;
  if (i < line.size() && line[i] == '"') {
    std::size_t end = line.find('"', i + 1);
    // Backslashes escape nothing here: the name in "C:\My Tools\" ends at the second quote,
    // although a backslash stands before it. Without a closing quote the rest of the line is the
    // name.
    program = line.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
    i = end == std::string::npos ? line.size() : end + 1;
  } else {
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') program += line[i++];
  }
  out.push_back(program);
  while (true) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) return out;
    std::string arg;
    bool quoted = false;
    while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
      std::size_t backslashes = 0;
      while (i < line.size() && line[i] == '\\') ++backslashes, ++i;
      if (i < line.size() && line[i] == '"') {
        arg.append(backslashes / 2, '\\');
        if (backslashes % 2 == 1) {
          arg += '"';
        } else if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
          // Quoting stays on: this branch steps over the first quote of the pair and the common
          // step below over the second.
          arg += '"';
          ++i;
        } else {
          quoted = !quoted;
        }
        ++i;
      } else {
        arg.append(backslashes, '\\');
        if (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) arg += line[i++];
      }
    }
    // Stored even when empty: "" turns quoting on and off without adding a character, yet it is
    // one argument.
    out.push_back(arg);
  }
}

struct LineCase {
  const char* name;
  std::string program;
  std::vector<std::string> args;
  std::string line;
};

class WindowsCommandLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(WindowsCommandLineTest, QuotesByTheWindowsRulesAndSplitsBackIntoTheSameArguments) {
  const LineCase& c = GetParam();
  std::string line = WindowsCommandLine(c.program, c.args);
  EXPECT_EQ(line, c.line);
  std::vector<std::string> expected{c.program};
  expected.insert(expected.end(), c.args.begin(), c.args.end());
  EXPECT_EQ(SplitLikeWindows(line), expected) << line;
}

// In BackslashesBeforeAQuote the two backslashes before the quote become 2 * 2 + 1 = 5, which the
// splitter turns back into 5 / 2 = 2 and a literal quote. The row names end up in the test names,
// so they must be unique and hold no blanks.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowsCommandLineTest,
    ::testing::Values(
        LineCase{"Plain",
                 R"(C:\Winner90\Edigraf.exe)",
                 {"3BRACKET"},
                 R"(C:\Winner90\Edigraf.exe 3BRACKET)"},
        LineCase{"ProgramWithBlank",
                 R"(C:\Program Files\Host\Edigraf.exe)",
                 {"a"},
                 R"("C:\Program Files\Host\Edigraf.exe" a)"},
        LineCase{"ProgramFolderEndingInBackslashIsNotEscaped",
                 R"(C:\My Tools\)",
                 {"x"},
                 R"("C:\My Tools\" x)"},
        LineCase{"NoArguments", "prog", {}, "prog"},
        LineCase{"EmptyArguments", "prog", {"", "b", ""}, R"(prog "" b "")"},
        LineCase{"ArgumentWithBlankAndTab", "prog", {"a b", "c\td"}, "prog \"a b\" \"c\td\""},
        LineCase{"QuoteInside", "prog", {R"(say "hi")"}, R"(prog "say \"hi\"")"},
        LineCase{"BackslashesBeforeAQuote", "prog", {R"(a\\"b)"}, R"(prog "a\\\\\"b")"},
        LineCase{"BackslashesElsewhereStay", "prog", {R"(D:\CNC\x\y)"}, R"(prog D:\CNC\x\y)"},
        LineCase{"TrailingBackslashInQuotedArgumentIsDoubled",
                 "prog",
                 {R"(C:\Some Dir\)"},
                 R"(prog "C:\Some Dir\\")"},
        LineCase{"TrailingBackslashUnquotedStays", "prog", {R"(C:\Dir\)"}, R"(prog C:\Dir\)"},
        LineCase{"OnlyAQuote", "prog", {"\""}, R"(prog "\"")"},
        LineCase{"AnsiBytesPassThrough", "prog", {"\xC4\xE9 x"}, "prog \"\xC4\xE9 x\""}),
    [](const ::testing::TestParamInfo<LineCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace vexa::platform
