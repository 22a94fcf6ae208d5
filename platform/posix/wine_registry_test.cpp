/*
 * Checks the reading of Wine's registry text at two levels: ReadWineRegistryKey on hive text held
 * in memory, and WineRegistry on hive files in a scratch directory. The sample hive kHive serves
 * both: a table of rows looks up its values by key path and name, and a fixture writes it out as
 * system.reg to open it by root handle. Expected data are raw bytes, so strings carry their
 * closing NUL and numbers are little-endian.
 */
#include "platform/posix/wine_registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/posix/posix_files.h"

namespace vexa::platform::posix {
namespace {

using std::string_literals::operator""s;

// A hive as Wine writes it, CRLF line ends mixed in, a continued hex line and the escapes.
const std::string kHive =
    "WINE REGISTRY Version 2\n"
    ";; All keys relative to \\\\Machine\n"
    "\n"
    "#arch=win32\n"
    "\n"
    "[Software\\\\Microsoft\\\\Shared Tools\\\\MSINFO] 1700000000\n"
    "#time=1da0c3e4d5f6a7b\n"
    "\"PATH\"=\"C:\\\\Program Files\\\\Common Files\\\\MSInfo\\\\msinfo32.exe\"\r\n"
    "@=\"default text\"\n"
    "\n"
    "[Software\\\\Microsoft\\\\Shared Tools Location] 1700000000\n"
    "\"MSINFO\"=\"C:\\\\Tools\"\n"
    "\"Quote\"=\"say \\\"hi\\\"\"\n"
    "\"Accents\"=\"caf\\x00e9 \\x20ac5 \\x4e2d\"\n"
    "\"Number\"=dword:0000012c\n"
    "\"Bytes\"=hex:01,02,\\\n"
    "  ff,00\n"
    "\"Expand\"=str(2):\"%SystemRoot%\\\\x\"\n"
    "\"Wide\"=hex(1):41,00,e9,00,00,00\n"
    "\"Broken\"=dword:\n"
    "\n"
    "[Software\\\\Wine\\\\Deep\\\\Key] 1700000000\n"
    "\"Inner\"=\"1\"\n";

// One lookup in kHive. With found false the key itself must still exist, and type and data are not
// looked at.
struct KeyCase {
  const char* path;
  const char* value;
  bool found;  // the value is there
  std::uint32_t type = 0;
  std::string data;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it the
// struct would be shown as raw bytes, pointers included.
void PrintTo(const KeyCase& c, std::ostream* os) {
  std::string path = c.path;
  std::replace(path.begin(), path.end(), '\\', '/');
  *os << path << " " << (*c.value != '\0' ? c.value : "(default)");
}

class WineHiveTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(WineHiveTest, ReadsTheValueAsTheNarrowInterfaceGivesIt) {
  const KeyCase& c = GetParam();
  std::optional<WineRegistryValues> values = ReadWineRegistryKey(kHive, c.path);
  ASSERT_TRUE(values.has_value()) << c.path;
  // The rows give names in upper case though the hive writes "Quote" or "Number", and they look
  // straight into the returned container; the empty name stands for the hive's "@" line.
  auto it = values->find(c.value);
  ASSERT_EQ(it != values->end(), c.found) << c.path << " " << c.value;
  // For an absent value the iterator is the end one and must not be dereferenced below.
  if (!c.found) return;
  EXPECT_EQ(it->second.type, c.type) << c.value;
  EXPECT_EQ(it->second.data, c.data) << c.value;
}

// The expected bytes show the conversions: dword:0000012c becomes 2C 01 00 00, and the UTF-16
// bytes 41,00,e9,00,00,00 of "Wide" become 41 E9 00. In "Accents" the escape \x20ac takes four
// digits, so the 5 after it is text; the C++ literal is split after \x80 for the same reason.
INSTANTIATE_TEST_SUITE_P(
    Values, WineHiveTest,
    ::testing::Values(
        KeyCase{"SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", "PATH", true, 1,
                "C:\\Program Files\\Common Files\\MSInfo\\msinfo32.exe\0"s},
        KeyCase{"software\\microsoft\\shared tools\\msinfo", "", true, 1, "default text\0"s},
        KeyCase{"\\SOFTWARE\\Microsoft\\Shared Tools Location\\", "MSINFO", true, 1,
                "C:\\Tools\0"s},
        KeyCase{"SOFTWARE\\Microsoft\\Shared Tools Location", "QUOTE", true, 1, "say \"hi\"\0"s},
        // e acute and the euro sign have ANSI bytes; a CJK character has none.
        KeyCase{"SOFTWARE\\Microsoft\\Shared Tools Location", "ACCENTS", true, 1,
                "caf\xE9 \x80"
                "5 ?\0"s},
        KeyCase{"SOFTWARE\\Microsoft\\Shared Tools Location", "NUMBER", true, 4,
                "\x2C\x01\x00\x00"s},
        KeyCase{"SOFTWARE\\Microsoft\\Shared Tools Location", "BYTES", true, 3,
                "\x01\x02\xFF\x00"s},
        KeyCase{"SOFTWARE\\Microsoft\\Shared Tools Location", "EXPAND", true, 2,
                "%SystemRoot%\\x\0"s},
        KeyCase{"SOFTWARE\\Microsoft\\Shared Tools Location", "WIDE", true, 1, "A\xE9\0"s},
        KeyCase{"SOFTWARE\\Microsoft\\Shared Tools Location", "BROKEN", false, 0, ""},
        // The values of one key end where the next key begins.
        KeyCase{"SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", "MSINFO", false, 0, ""},
        KeyCase{"SOFTWARE\\Wine\\Deep\\Key", "INNER", true, 1, "1\0"s}));

TEST(WineHiveKeys, AKeyWithOnlySubkeysExistsAndOthersDoNot) {
  // No header names Deep itself; it exists because [Software\\Wine\\Deep\\Key] lies below it, and
  // so it has no values.
  EXPECT_TRUE(ReadWineRegistryKey(kHive, "Software\\Wine\\Deep").has_value());
  EXPECT_TRUE(ReadWineRegistryKey(kHive, "Software\\Wine\\Deep")->empty());
  // "De" and, below, "Shared" are beginnings of longer names, so a match must end at a backslash
  // or at the end of the path.
  EXPECT_FALSE(ReadWineRegistryKey(kHive, "Software\\Wine\\De").has_value());
  EXPECT_FALSE(ReadWineRegistryKey(kHive, "Software\\Microsoft\\Shared").has_value());
  EXPECT_FALSE(ReadWineRegistryKey("", "Software").has_value());
}

namespace fs = std::filesystem;

// A scratch Wine prefix holding the given hive files.
class WineRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    prefix_ = fs::temp_directory_path() /
              ("vexa-registry-test-" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears what an interrupted earlier run may have left under the same test name.
    fs::remove_all(prefix_);
    fs::create_directories(prefix_);
  }
  void TearDown() override { fs::remove_all(prefix_); }

  // Binary mode keeps the CR and LF bytes as given. The temporary stream closes at the end of the
  // statement, so the file is complete before a registry reads it.
  void Hive(const char* name, const std::string& content) {
    std::ofstream(prefix_ / name, std::ios::binary) << content;
  }
  std::string Content(const char* name) {
    std::ifstream in(prefix_ / name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }

  // A fixture member, so that it outlives the WineRegistry each test builds on a reference to it.
  std::unique_ptr<FileSystem> native_ = MakeNativeFileSystem();
  fs::path prefix_;
};

TEST_F(WineRegistryTest, ReadsTheMachineHiveOfThePrefixAndNeverWritesIt) {
  Hive("system.reg", kHive);
  Hive("user.reg", "[Software\\\\Mine] 1\n\"Who\"=\"me\"\n");
  WineRegistry reg(*native_, prefix_.string());

  auto key = reg.OpenKey(registry::kLocalMachine, "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO");
  ASSERT_TRUE(key.ok());
  auto value = (*key)->QueryValue("path");
  ASSERT_TRUE(value.ok());
  EXPECT_EQ(value->data, "C:\\Program Files\\Common Files\\MSInfo\\msinfo32.exe\0"s);
  EXPECT_EQ((*key)->QueryValue("nothing").error().kind, ErrorKind::kNotFound);

  auto user = reg.OpenKey(registry::kCurrentUser, "Software\\Mine");
  ASSERT_TRUE(user.ok());
  EXPECT_EQ((*user)->QueryValue("Who")->data, "me\0"s);

  EXPECT_EQ(reg.OpenKey(registry::kLocalMachine, "Software\\Missing").error().kind,
            ErrorKind::kNotFound);
  // Software exists in both hives as a parent of deeper keys, so this failure comes from the root
  // handle and not from the path.
  EXPECT_FALSE(reg.OpenKey(0x80000003u, "Software").ok());
  EXPECT_EQ(Content("system.reg"), kHive);
}

TEST_F(WineRegistryTest, APrefixWithoutHiveHasNoKeys) {
  WineRegistry reg(*native_, prefix_.string());
  EXPECT_FALSE(reg.OpenKey(registry::kLocalMachine, "Software").ok());
}

}  // namespace
}  // namespace vexa::platform::posix
