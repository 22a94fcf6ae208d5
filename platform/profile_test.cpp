/*
 * Checks the settings-file engine in two layers. Two tables drive the functions that work on text
 * alone: lookup rows give the value expected, update rows give the whole text after the change,
 * and the updated text is then read back through FindProfileValue. A fixture runs ReadProfileValue
 * and WriteProfileValue on a fake file system, with a wrapper that fails chosen paths and an event
 * log that tells whether a replace was attempted.
 */
#include "platform/profile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "platform/fake/fake_platform.h"
#include "platform/fake/faulty_files.h"

namespace vexa::platform {
namespace {

using std::nullopt;

// One lookup. An expected nullopt means the section or key is missing, while an empty string means
// the key is there with nothing after its "=".
struct LookupCase {
  const char* what;
  std::string text;
  const char* section;
  const char* key;
  std::optional<std::string> expected;
};

// Must stand before kLookupCases, which copies it while the globals are initialised in order of
// definition. Its row expects all 300 characters back, so a value may not be cut to a shorter
// buffer.
const std::string kLongValue(300, 'x');

// Blanks are trimmed before quotes are removed, so k= " x " gives x with a blank on each side, and
// one pair of quotes goes, so ""y"" gives "y". The search ends at the next header even if it
// repeats the section's name, which is why j in the second [a] is not found. The NUL row passes
// the length 9 to keep the bytes after the NUL; that count stops before the last line end.
const LookupCase kLookupCases[] = {
    {"plain CRLF file", "[VEXA]\r\nHideW90= 1\r\n", "VEXA", "HideW90", "1"},
    {"names without regard to case", "[vexa]\nhidew90=2\n", "VEXA", "HIDEW90", "2"},
    {"ANSI accented names", "[Sect\xE9]\ncl\xE9=x\n", "SECT\xC9", "CL\xC9", "x"},
    {"first of two sections", "[A]\nk=1\n[a]\nk=2\nj=3\n", "A", "k", "1"},
    {"second section ignored", "[A]\nk=1\n[a]\nk=2\nj=3\n", "a", "j", nullopt},
    {"first of two keys", "[A]\nk=1\nK=2\n", "A", "k", "1"},
    {"blanks around names and value", "  [ A ] \t\n \t k \t=  \t v a l \t \n", "A", "k", "v a l"},
    {"blanks around the asked names", "[A]\nk=1\n", " A ", " k ", "1"},
    {"double quotes", "[A]\nk= \" x \" \n", "A", "k", " x "},
    {"single quotes", "[A]\nk='y'\n", "A", "k", "y"},
    {"only the outer quotes", "[A]\nk=\"\"y\"\"\n", "A", "k", "\"y\""},
    {"mismatched quotes kept", "[A]\nk=\"y'\n", "A", "k", "\"y'"},
    {"a lone quote kept", "[A]\nk=\"\n", "A", "k", "\""},
    {"comment lines never match", "[A]\n;k=1\n \t;k=2\nk=3\n", "A", "k", "3"},
    {"commented key is missing", "[A]\n;k=1\n", "A", "k", nullopt},
    {"empty value", "[A]\nk=\nj=1\n", "A", "k", ""},
    {"missing section", "[A]\nk=1\n", "B", "k", nullopt},
    {"missing key", "[A]\nk=1\n", "A", "j", nullopt},
    {"empty text", "", "A", "k", nullopt},
    {"a line without = is no key", "[A]\nk\nk=1\n", "A", "k", "1"},
    {"keys before any section", "k=0\n[A]\nj=1\n", "A", "k", nullopt},
    {"key of the next section", "[A]\nx=1\n[B]\nk=2\n", "A", "k", nullopt},
    {"marker comes back as is", "[A]\nk=END.-\n", "A", "k", "END.-"},
    {"long value whole", "[A]\nk=" + kLongValue + "\r\n", "A", "k", kLongValue},
    {"= and ; inside the value", "[A]\nk=a=b;c\n", "A", "k", "a=b;c"},
    {"text after ] ignored, no final line end", "[A] x\nk=1", "A", "k", "1"},
    {"header without ]", "[A\nk=1\n", "A", "k", "1"},
    {"NUL is an ordinary byte", std::string("[A]\nk=a\0b\n", 9), "A", "k", std::string("a\0b", 3)},
};

TEST(FindProfileValueTest, Table) {
  for (const LookupCase& c : kLookupCases) {
    EXPECT_EQ(FindProfileValue(c.text, c.section, c.key), c.expected) << c.what;
  }
}

struct UpdateCase {
  const char* what;
  std::string text;
  const char* section;
  const char* key;
  std::optional<std::string> value;  // nullopt deletes
  // The whole text, so that a change to a line the write does not concern also fails the row.
  std::string expected;
};

// New lines take the first line end found in the text: adding n=v to "[A]\r\nk=1\nj=2\n" appends
// "n=v\r\n" although the line before it ends in a bare LF. A lone "[A]" has no line end to copy,
// so CRLF both closes the header and ends the new line.
const UpdateCase kUpdateCases[] = {
    {"replace keeps spelling, place and CRLF", "[Vexa]\r\nhideW90= 0\r\nLastUp=5\r\n", "VEXA",
     "HIDEW90", " 2", "[Vexa]\r\nhideW90= 2\r\nLastUp=5\r\n"},
    {"replace drops the blanks around the old line", "[A]\n  Key = old  \nz=1\n", "A", "key", "new",
     "[A]\nKey=new\nz=1\n"},
    {"replace in a mixed file keeps each line end", "[A]\r\nk=1\nj=2\r\n", "A", "j", "9",
     "[A]\r\nk=1\nj=9\r\n"},
    {"replace a last line without line end", "[A]\nk=1", "A", "k", "2", "[A]\nk=2"},
    {"replace the first key of the first section", "[A]\nk=1\nk=2\n[A]\nk=3\n", "a", "K", "x",
     "[A]\nk=x\nk=2\n[A]\nk=3\n"},
    {"empty value keeps the key", "[A]\nk=1\n", "A", "k", "", "[A]\nk=\n"},
    {"value written as given", "[A]\nk=1\n", "A", "k", "  a  ", "[A]\nk=  a  \n"},
    {"new key after the last key, before blanks and comments",
     "[A]\r\nk=1\r\n\r\n;note\r\n[B]\r\nx=1\r\n", "a", "n", "v",
     "[A]\r\nk=1\r\nn=v\r\n\r\n;note\r\n[B]\r\nx=1\r\n"},
    {"new key after the last key, not after a line without =", "[A]\nk=1\njunk\n", "A", "n", "v",
     "[A]\nk=1\nn=v\njunk\n"},
    {"new key in a section without keys", "[A]\n\n;k=1\n[B]\n", "A", "k", "v",
     "[A]\nk=v\n\n;k=1\n[B]\n"},
    {"new key uses the first line end", "[A]\r\nk=1\nj=2\n", "A", "n", "v",
     "[A]\r\nk=1\nj=2\nn=v\r\n"},
    {"new key after a last line without line end", "[A]\nk=1", "A", "n", "v", "[A]\nk=1\nn=v\n"},
    {"new key after a lone header", "[A]", "A", "n", "v", "[A]\r\nn=v\r\n"},
    {"new section at the end", "[A]\nk=1\n\n", "B", "n", "v", "[A]\nk=1\n\n[B]\nn=v\n"},
    {"new section after a last line without line end", "[A]\r\nk=1", "B", "n", "v",
     "[A]\r\nk=1\r\n[B]\r\nn=v\r\n"},
    {"new section in an empty file", "", "VEXA", "HideW90", " 1", "[VEXA]\r\nHideW90= 1\r\n"},
    // A CR that ends the file stays part of its line: a line end added after it must not turn
    // it into a CRLF, which would make "[VEXA\r" read as the section VEXA, or "k=1\r" as 1.
    {"new section after a last line ending in CR", "\n[VEXA\r", "VEXA", "HideW90", "",
     "\n[VEXA\r\r\n[VEXA]\nHideW90=\n"},
    {"new key after a last key ending in CR", "[A]\nk=1\r", "A", "n", "v", "[A]\nk=1\r\r\nn=v\n"},
    {"keys before any section are not the section's", "k=0\n[A]\n", "A", "k", "v",
     "k=0\n[A]\nk=v\n"},
    {"delete removes the line", "[A]\r\nk=1\r\nj=2\r\n", "A", "K", nullopt, "[A]\r\nj=2\r\n"},
    {"delete a last line without line end", "[A]\nj=2\nk=1", "A", "k", nullopt, "[A]\nj=2\n"},
    {"delete a missing key", "[A]\nj=2\n;k=1\n", "A", "k", nullopt, "[A]\nj=2\n;k=1\n"},
    {"delete in a missing section", "[A]\nk=1", "B", "k", nullopt, "[A]\nk=1"},
};

TEST(SetProfileValueTest, Table) {
  for (const UpdateCase& c : kUpdateCases) {
    // Filled only when the row has a value, so that nullopt reaches the engine as a deletion. The
    // view points into the row, which outlives the call.
    std::optional<std::string_view> value;
    if (c.value) value = *c.value;
    std::string result = SetProfileValue(c.text, c.section, c.key, value);
    EXPECT_EQ(result, c.expected) << c.what;
    // What was written is what a read finds next (blanks around a value are not kept).
    std::optional<std::string> read_back = FindProfileValue(result, c.section, c.key);
    // Holds because no delete row has a second key of that name in its section: a deletion takes
    // out the first match, and a later twin would then be found.
    if (!c.value) {
      EXPECT_EQ(read_back, nullopt) << c.what;
    } else if (c.value->find(' ') == std::string::npos) {
      // A value such as " 2" reads back as "2", so rows with a space are left out. A row whose
      // value stands in matching quotes would need the same exception, since a read drops them.
      EXPECT_EQ(read_back, c.value) << c.what;
    }
  }
}

class ProfileFileTest : public ::testing::Test {
 protected:
  static constexpr const char* kPath = "C:\\Winner90\\TPA.INI";
  // Looks for a replace of kPath alone; a write to another path must be checked in some other way.
  // An attempt that failed counts too, as AFailedReplaceIsReturned relies on.
  bool Replaced() const {
    return std::find(log_.begin(), log_.end(),
                     fake::Event(fake::FileCalled{fake::FileCall::kReplace,
                                                  fake::FakeFileSystem::Key(kPath)})) != log_.end();
  }

  // The order of these members matters: files_ is built on log_, and faulty_ on files_.
  fake::EventLog log_;
  fake::FakeFileSystem files_{log_};
  // Failures set here concern calls made through faulty_; the tests still store and inspect the
  // content through files_.
  fake::FaultyFileSystem faulty_{files_};
};

TEST_F(ProfileFileTest, ReadsAValueAndTreatsAMissingOrUnreadableFileAsMissing) {
  EXPECT_EQ(ReadProfileValue(files_, kPath, "VEXA", "HideW90"), nullopt);
  files_.Put(kPath, "[VEXA]\r\nHideW90= 1\r\n");
  // Other case and forward slashes in the path must lead to the same stored file.
  EXPECT_EQ(ReadProfileValue(files_, "c:/winner90/tpa.ini", "vexa", "hidew90"), "1");
  // The file is still there with its value, so the nullopt below comes from the failed read.
  faulty_.FailPath(kPath, Error{ErrorKind::kAccessDenied, "Permission denied"});
  EXPECT_EQ(ReadProfileValue(faulty_, kPath, "VEXA", "HideW90"), nullopt);
}

TEST_F(ProfileFileTest, WriteToAMissingFileCreatesItWithSectionAndKey) {
  // The folder must exist first, as a replace in a missing one fails with kNotFound.
  files_.AddDirectory("C:\\Winner90");
  ASSERT_TRUE(WriteProfileValue(files_, kPath, "VEXA", "LastUp", "4").ok());
  EXPECT_EQ(files_.Get(kPath), "[VEXA]\r\nLastUp=4\r\n");
}

TEST_F(ProfileFileTest, WriteChangesOnlyItsOwnLine) {
  const std::string before =
      "; host settings\n[CNC90]\r\nDIRSOR=D:\\CNC\\\r\n[edigraf-exec]\nFileIn=C:\\a.txt\n"
      "FileOut=x\r\n\r\n[VEXA]\nHideW90= 0";
  files_.Put(kPath, before);
  // This line ends in LF and the one changed next has no line end at all; both must stay so, and
  // the names keep the file's spelling rather than the caller's.
  ASSERT_TRUE(WriteProfileValue(files_, kPath, "EDIGRAF-EXEC", "fileIN", "").ok());
  ASSERT_TRUE(WriteProfileValue(files_, kPath, "vexa", "hidew90", " 2").ok());
  EXPECT_EQ(files_.Get(kPath),
            "; host settings\n[CNC90]\r\nDIRSOR=D:\\CNC\\\r\n[edigraf-exec]\nFileIn=\n"
            "FileOut=x\r\n\r\n[VEXA]\nHideW90= 2");
}

TEST_F(ProfileFileTest, UnchangedContentAndDeletingFromAMissingFileWriteNothing) {
  files_.Put(kPath, "[VEXA]\nLastUp=0\n");
  // Setting the value already there yields the same text, and WriteProfileValue returns before the
  // replace.
  ASSERT_TRUE(WriteProfileValue(files_, kPath, "VEXA", "LastUp", "0").ok());
  // The missing file counts as empty text and deleting from it leaves it empty, so no file may
  // appear.
  ASSERT_TRUE(WriteProfileValue(files_, "C:\\Winner90\\OTHER.INI", "A", "k", nullopt).ok());
  EXPECT_FALSE(Replaced());
  EXPECT_EQ(files_.Get("C:\\Winner90\\OTHER.INI"), nullopt);
}

// UTF-16 LE bytes of a text (a byte-order mark only where the text has one).
std::string Utf16(std::u16string_view text) {
  std::string bytes;
  // Goes by 16-bit units, not characters: a character above U+FFFF gives its two surrogates, and a
  // lone surrogate passes through unchanged.
  for (char16_t unit : text) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

// A value as a read gives it back: without the blanks around it.
std::string TrimmedForRead(std::string value) {
  // A value of nothing but spaces gives npos here and is erased whole; on the next line npos + 1
  // wraps to 0, which is harmless on the empty string.
  value.erase(0, value.find_first_not_of(' '));
  value.erase(value.find_last_not_of(' ') + 1);
  return value;
}

// A file marked as UTF-16 LE or UTF-8 is read in its encoding and written back in it, the mark
// and every byte the write does not concern kept; the program's side stays ANSI.
TEST_F(ProfileFileTest, MarkedFilesAreReadAndWrittenInTheirOwnEncoding) {
  struct Case {
    const char* what;
    std::string before;
    const char* section;
    const char* key;
    std::string value;  // ANSI, written and then read back
    std::string after;
  };
  // The ANSI byte C9 is stored as C3 89 in the UTF-8 file and as C9 00 in the UTF-16 one. UTF-16
  // passes through UTF-8 on its way, so the lone surrogate D800 becomes ED A0 80 and must come
  // back as 00 D8. The odd byte 41 is no whole unit; it is held apart from the text and put back
  // at the end.
  const Case cases[] = {
      {"UTF-8 mark before the section", "\xEF\xBB\xBF[VEXA]\r\nLastUp=5\r\n", "VEXA", "LastUp", "0",
       "\xEF\xBB\xBF[VEXA]\r\nLastUp=0\r\n"},
      {"UTF-8 text: ANSI value stored as UTF-8",
       "\xEF\xBB\xBF; \xC3\xA9t\xC3\xA9\n[CNC90]\nDIRSOR=D:\\\n", "cnc90", "dirsor", "D:\\\xC9\\",
       "\xEF\xBB\xBF; \xC3\xA9t\xC3\xA9\n[CNC90]\nDIRSOR=D:\\\xC3\x89\\\n"},
      {"UTF-16: a key changed in place",
       Utf16(u"\uFEFF[CNC90]\r\nDIRSOR=D:\\CNC\\\r\n; \u00E9t\u00E9 \U0001F600\r\n[VEXA]\r\n"
             u"LastUp=5\r\n"),
       "VEXA", "LastUp", "0",
       Utf16(u"\uFEFF[CNC90]\r\nDIRSOR=D:\\CNC\\\r\n; \u00E9t\u00E9 \U0001F600\r\n[VEXA]\r\n"
             u"LastUp=0\r\n")},
      {"UTF-16: a new section, in UTF-16", Utf16(u"\uFEFF[CNC90]\r\nDIRSOR=D:\\\r\n"),
       "edigraf-edit", "PincoPalla", "\xC9",
       Utf16(u"\uFEFF[CNC90]\r\nDIRSOR=D:\\\r\n[edigraf-edit]\r\nPincoPalla=\u00C9\r\n")},
      {"UTF-16: a lone surrogate and an odd last byte kept",
       Utf16(u"\uFEFF; \xD800 x\n[VEXA]\nHideW90= 1\n") + "\x41", "VEXA", "HideW90", " 2",
       Utf16(u"\uFEFF; \xD800 x\n[VEXA]\nHideW90= 2\n") + "\x41"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Overwrites the file left by the case before, so each case starts from its own bytes.
    files_.Put(kPath, c.before);
    ASSERT_TRUE(WriteProfileValue(files_, kPath, c.section, c.key, c.value).ok());
    EXPECT_EQ(files_.Get(kPath), c.after);
    EXPECT_EQ(ReadProfileValue(files_, kPath, c.section, c.key), TrimmedForRead(c.value));
  }
  // A value of a UTF-16 file that the code page lacks reads as "?", as the ANSI functions give.
  files_.Put(kPath, Utf16(u"\uFEFF[CNC90]\r\nDIRSOR=D:\\\u4E2D\\\r\n"));
  EXPECT_EQ(ReadProfileValue(files_, kPath, "CNC90", "DIRSOR"), "D:\\?\\");
}

TEST_F(ProfileFileTest, AnUnreadableFileIsNotReplaced) {
  files_.Put(kPath, "[VEXA]\nLastUp=0\n");
  faulty_.FailPath(kPath, Error{ErrorKind::kAccessDenied, "Permission denied"});
  Status status = WriteProfileValue(faulty_, kPath, "VEXA", "LastUp", "3");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().kind, ErrorKind::kAccessDenied);
  // Had the failed read been taken for a missing file, the write would have put a new file holding
  // just LastUp=3 in place of the old content.
  EXPECT_FALSE(Replaced());
}

TEST_F(ProfileFileTest, AFailedReplaceIsReturned) {
  // A missing folder: the file reads as missing and cannot be created.
  Status status = WriteProfileValue(files_, kPath, "VEXA", "LastUp", "3");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().kind, ErrorKind::kNotFound);
  // The attempt is in the log, which shows that the error came from the replace and that the
  // failed read before it was taken as an empty file.
  EXPECT_TRUE(Replaced());
}

}  // namespace
}  // namespace vexa::platform
