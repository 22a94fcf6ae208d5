/*
 * Checks the list parser and the file reader against tables of texts and at the exact edges of
 * their limits. The parser tests pass FromUtf8 as the converter, which stands in for the command
 * line's conversion and fails on one chosen character. Accepted lists are flattened into Listed
 * values so that a whole list compares in one step; refused lists are compared by their full
 * message. The file tests use a fake file system and need no converter.
 */
#include "app/program_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fake/fake_platform.h"

namespace vexa {
namespace {

using namespace std::string_literals;

// As the command line of a UTF-8 locale is read: "\xC3\xA9" (é) becomes the ANSI byte 0xE9, and
// a character that the code page lacks ("\xE4\xB8\xAD", a Chinese character) is refused.
Result<std::string> FromUtf8(std::string_view line) {
  std::string ansi;
  for (std::size_t i = 0; i < line.size(); ++i) {
    // Near the end of the line substr returns fewer bytes, so a sequence that is cut short
    // compares unequal and is copied byte by byte.
    if (line.substr(i, 2) == "\xC3\xA9") {
      ansi += '\xE9';
      // Skips the second byte of the pair; the loop's own increment skips the first.
      ++i;
    } else if (line.substr(i, 3) == "\xE4\xB8\xAD") {
      return Error{ErrorKind::kInvalid, "the character U+4E2D has no place in the ANSI code page"};
    } else {
      ansi += line[i];
    }
  }
  return ansi;
}

// A listed program as the parser gives it: line, identifier, and the refusal's reason ("" when
// it is accepted).
struct Listed {
  std::size_t line;
  std::string id;
  std::string refused;
  bool operator==(const Listed&) const = default;
};

// Lets a failed comparison print entries in readable form, such as 2:A/B: followed by the reason.
std::ostream& operator<<(std::ostream& out, const Listed& listed) {
  return out << listed.line << ":" << listed.id << ":" << listed.refused;
}

struct ListCase {
  const char* what;
  std::string text;
  std::vector<Listed> programs;
};

// The error is the complete message, line number included, so rewording it in the parser means
// changing this table.
struct RefusedListCase {
  const char* what;
  std::string text;
  std::string error;
};

// One byte over the limit of 255, so kLong.substr(1) is the longest name accepted. It has to be
// defined before kListCases, which copies it during initialization.
const std::string kLong(256, 'A');

// An identifier is expected raw when its line fails the length check or the conversion, and
// upper-cased once converted, even if the name check then refuses it. The byte-order mark is a
// separate literal because a hex escape takes in every hex digit that follows, and would swallow
// the "3B" of the name.
const ListCase kListCases[] = {
    {"LF lines", "3BRACKET\n1FLANGE\n7\n", {{1, "3BRACKET", ""}, {2, "1FLANGE", ""}, {3, "7", ""}}},
    {"CRLF lines, the last without its end",
     "3BRACKET\r\n1FLANGE",
     {{1, "3BRACKET", ""}, {2, "1FLANGE", ""}}},
    {"upper-cased", "3bracket\r\n", {{1, "3BRACKET", ""}}},
    {"blank lines and comments skipped, line numbers kept",
     "; job 42\r\n\r\n  \t\r\n3BRACKET\r\n  ; not this one\r\n7\r\n",
     {{4, "3BRACKET", ""}, {6, "7", ""}}},
    {"blanks and tabs at the ends dropped, inside kept",
     " \t3BRACKET \t\r\n3MY PART\r\n",
     {{1, "3BRACKET", ""}, {2, "3MY PART", ""}}},
    {"a UTF-8 byte-order mark at the start",
     "\xEF\xBB\xBF"
     "3BRACKET\r\n",
     {{1, "3BRACKET", ""}}},
    {"read as the command line is", "3caf\xC3\xA9\n", {{1, "3CAF\xC9", ""}}},
    {"a character the code page lacks: that line refused",
     "3A\xE4\xB8\xAD\n7\n",
     {{1, "3A\xE4\xB8\xAD",
       "the line cannot be read: the character U+4E2D has no place in the ANSI code page"},
      {2, "7", ""}}},
    {"a character no file name holds: that line refused, the others kept",
     "3BRACKET\nA/B\n3X*\n7\n",
     {{1, "3BRACKET", ""},
      {2, "A/B", "a file name cannot hold the character \"/\""},
      {3, "3X*", "a file name cannot hold the character \"*\""},
      {4, "7", ""}}},
    {"a CR inside a line is a control character",
     "3BR\rACKET\n",
     {{1, "3BR\rACKET", "a file name cannot hold the control character 13"}}},
    {"a line that begins with @ names no list",
     "@OTHER.LST\n",
     {{1, "@OTHER.LST", "a program name cannot begin with \"@\": a list names no list"}}},
    {"a name longer than 255 characters",
     kLong + "\n" + kLong.substr(1) + "\n",
     {{1, kLong, "a program name is at most 255 characters long"}, {2, kLong.substr(1), ""}}},
    {"the same program twice: both listed", "7\n7\n", {{1, "7", ""}, {2, "7", ""}}},
};

const RefusedListCase kRefusedListCases[] = {
    {"empty", "", "it names no program"},
    {"only comments and blanks", "; nothing\r\n\r\n   \r\n", "it names no program"},
    {"a NUL byte", "3BRACKET\n7\0\n"s,
     "line 2 holds a NUL byte; a list is a text file, one program a line"},
    {"a NUL byte in a comment", "; x\0\n7\n"s,
     "line 1 holds a NUL byte; a list is a text file, one program a line"},
    {"a UTF-16 list",
     "\xFF\xFE"
     "7\0\n\0"s,
     "line 1 holds a NUL byte; a list is a text file, one program a line"},
};

TEST(ParseProgramListTest, ReadsEachLineAsTheCommandLineIsRead) {
  for (const ListCase& c : kListCases) {
    SCOPED_TRACE(c.what);
    Result<std::vector<ListedProgram>> parsed = ParseProgramList(c.text, FromUtf8);
    ASSERT_TRUE(parsed.ok()) << parsed.error().reason;
    std::vector<Listed> got;
    for (const ListedProgram& program : *parsed) {
      // An accepted program becomes an empty reason, which is how the table writes it.
      got.push_back({program.line, program.ProgramId,
                     program.refused ? program.refused->reason : std::string()});
    }
    EXPECT_EQ(got, c.programs);
  }
}

TEST(ParseProgramListTest, RefusesAListThatIsNoTextOrNamesNoProgram) {
  for (const RefusedListCase& c : kRefusedListCases) {
    SCOPED_TRACE(c.what);
    Result<std::vector<ListedProgram>> parsed = ParseProgramList(c.text, FromUtf8);
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.error().kind, ErrorKind::kInvalid);
    EXPECT_EQ(parsed.error().reason, c.error);
  }
}

TEST(ParseProgramListTest, RefusesAListOfTooManyPrograms) {
  std::string text;
  for (std::size_t i = 0; i < kMaxListPrograms; ++i) text += "; comment\r\n7\r\n";
  Result<std::vector<ListedProgram>> full = ParseProgramList(text, FromUtf8);
  ASSERT_TRUE(full.ok());
  EXPECT_EQ(full->size(), kMaxListPrograms);
  EXPECT_EQ(full->back().line, 2 * kMaxListPrograms);

  // One more program line makes 10001, the smallest list that is refused.
  Result<std::vector<ListedProgram>> over = ParseProgramList(text + "7\r\n", FromUtf8);
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error().reason, "it names more than 10000 programs");
}

TEST(ReadProgramListFileTest, ReadsAtMostTheLimit) {
  platform::fake::FakePlatform fake;
  // The first file is exactly at the limit of 1048576 bytes and the second is one byte over, so an
  // error of one in either direction shows. The content is never parsed here.
  fake.native_files.Put("/cam/full.lst", std::string(kMaxListBytes, '7'));
  fake.native_files.Put("/cam/over.lst", std::string(kMaxListBytes + 1, '7'));

  Result<std::string> full = ReadProgramListFile(fake.native_files, "/cam/full.lst");
  ASSERT_TRUE(full.ok());
  EXPECT_EQ(full->size(), kMaxListBytes);

  Result<std::string> over = ReadProgramListFile(fake.native_files, "/cam/over.lst");
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error().reason, "it is longer than 1048576 bytes");

  // The file system's own error has to come through unchanged, so a missing file stays distinct
  // from a list that is refused as kInvalid.
  Result<std::string> missing = ReadProgramListFile(fake.native_files, "/cam/missing.lst");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().kind, ErrorKind::kNotFound);
}

}  // namespace
}  // namespace vexa
