/*
 * Checks the registry reader and the start of the tool against a fake platform that logs events.
 * One table feeds single values to GetKeyValue and compares result, text and key closing. Another
 * sets up both registry places, the tool's file and the outcome of the start, then compares the
 * complete lists of started programs and shown messages, so an extra event fails as well as a
 * missing one.
 */
#include "ui/system_info.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "platform/fake/fake_platform.h"

namespace vexa {
namespace {

using platform::RegistryValue;
using platform::registry::kLocalMachine;
using std::string_literals::operator""s;

// The value PATH under this key is the tool's full path; MSINFO under the next key is a folder, to
// which the program name is appended.
constexpr const char* kToolKey = "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";
constexpr const char* kFolderKey = "SOFTWARE\\Microsoft\\Shared Tools Location";

struct KeyValueCase {
  const char* what;
  std::optional<RegistryValue> value;  // none: the value is missing
  KeyValue expected_result;
  // A result of "before" therefore means that the text was left untouched, while an empty one
  // means that it was cleared or read as empty.
  std::string expected_text;  // KeyVal afterwards; it comes in as "before"
};

// Found by GoogleTest when it prints a parameter, so a failure shows the case's label.
void PrintTo(const KeyValueCase& c, std::ostream* os) { *os << c.what; }

class GetKeyValueTest : public ::testing::TestWithParam<KeyValueCase> {};

TEST_P(GetKeyValueTest, ReadsTheValueAndClosesTheKey) {
  const KeyValueCase& c = GetParam();
  platform::fake::FakePlatform fake;
  // Creates the key even when the case has no PATH, so that "missing value" fails at the query and
  // not at opening the key.
  fake.registry.SetString(kLocalMachine, kToolKey, "Other", "x");
  if (c.value) fake.registry.SetValue(kLocalMachine, kToolKey, "PATH", *c.value);

  std::string text = "before";
  Result<KeyValue> read = GetKeyValue(fake.registry, kLocalMachine, kToolKey, "PATH", text);
  ASSERT_TRUE(read.ok()) << c.what;
  EXPECT_EQ(read.value(), c.expected_result) << c.what;
  EXPECT_EQ(text, c.expected_text) << c.what;
  EXPECT_EQ(fake.registry.open_keys(), 0) << c.what;
  // The closing must also be the last event logged: nothing may touch the platform after it.
  EXPECT_EQ(fake.log.back(), platform::fake::Event(platform::fake::RegistryClosed{})) << c.what;
}

// The s suffix keeps the zero bytes inside the literals. For the number 300 the last zero byte is
// cut off like a text's terminator, and the rest still gives 0x2C + 0x01 * 256 = 44 + 256. With
// 0x80 on top nothing is cut and the result is 2147483648, not a negative number. At the limit,
// 1023 letters and the zero byte make 1024 bytes and are read; one letter more makes 1025 and
// gives kNone with an empty text.
INSTANTIATE_TEST_SUITE_P(
    Values, GetKeyValueTest,
    ::testing::Values(
        KeyValueCase{"string", RegistryValue{1, "C:\\x.exe\0"s}, KeyValue::kRead, "C:\\x.exe"},
        KeyValueCase{"string without its zero byte", RegistryValue{1, "abc"}, KeyValue::kRead,
                     "abc"},
        KeyValueCase{"empty string", RegistryValue{1, "\0"s}, KeyValue::kRead, ""},
        KeyValueCase{"32-bit number", RegistryValue{4, "\x2C\x01\x00\x00"s}, KeyValue::kRead,
                     "300"},
        KeyValueCase{"32-bit number, high byte set", RegistryValue{4, "\x00\x00\x00\x80"s},
                     KeyValue::kRead, "2147483648"},
        KeyValueCase{"other type", RegistryValue{3, "\x01\x02"s}, KeyValue::kRead, "before"},
        KeyValueCase{"expandable string", RegistryValue{2, "%x%\0"s}, KeyValue::kRead, "before"},
        KeyValueCase{"exactly the buffer", RegistryValue{1, std::string(1023, 'a') + '\0'},
                     KeyValue::kRead, std::string(1023, 'a')},
        KeyValueCase{"longer than the buffer", RegistryValue{1, std::string(1024, 'a') + '\0'},
                     KeyValue::kNone, ""},
        KeyValueCase{"missing value", std::nullopt, KeyValue::kNone, ""}));

// Here the key itself does not exist, so opening it fails; the answer is the same as for a missing
// value.
TEST(GetKeyValueFailures, AMissingKeyGivesNoneAndEmptyText) {
  platform::fake::FakePlatform fake;
  std::string text = "before";
  Result<KeyValue> read = GetKeyValue(fake.registry, kLocalMachine, kToolKey, "PATH", text);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read.value(), KeyValue::kNone);
  EXPECT_EQ(text, "");
}

// No bytes differs from the "empty string" case above, which holds one zero byte and is read. The
// error return must still release the key.
TEST(GetKeyValueFailures, AValueOfNoBytesIsAnErrorAndTheKeyIsClosed) {
  platform::fake::FakePlatform fake;
  fake.registry.SetValue(kLocalMachine, kToolKey, "PATH", RegistryValue{1, ""});
  std::string text;
  EXPECT_FALSE(GetKeyValue(fake.registry, kLocalMachine, kToolKey, "PATH", text).ok());
  EXPECT_EQ(fake.registry.open_keys(), 0);
}

// The registry and the files StartSysInfo meets, and what it must do.
struct SysInfoCase {
  const char* what;
  std::optional<RegistryValue> tool_path;
  std::optional<RegistryValue> tool_folder;
  bool tool_in_folder;  // C:\Tools\MSINFO32.EXE exists
  bool start_fails;
  // Set even when start_fails is true, because the fake logs the attempt.
  std::optional<std::string> started;  // the program started, if any
  bool second_lookup;                  // the folder key was opened
};

void PrintTo(const SysInfoCase& c, std::ostream* os) { *os << c.what; }

class StartSysInfoTest : public ::testing::TestWithParam<SysInfoCase> {};

TEST_P(StartSysInfoTest, StartsTheToolOrSaysItIsUnavailable) {
  const SysInfoCase& c = GetParam();
  platform::fake::FakePlatform fake;
  // A missing value leaves its key out as well, so that look-up already ends at opening the key.
  if (c.tool_path) fake.registry.SetValue(kLocalMachine, kToolKey, "PATH", *c.tool_path);
  if (c.tool_folder) fake.registry.SetValue(kLocalMachine, kFolderKey, "MSINFO", *c.tool_folder);
  // The content plays no part, since only IsFile is asked.
  if (c.tool_in_folder) fake.files.Put("C:\\Tools\\MSINFO32.EXE", "MZ");
  if (c.start_fails) fake.processes.start_error = Error{ErrorKind::kNotFound, "No such file"};
  StartSysInfo(SysInfoServices{fake.registry, fake.files, fake.processes, fake.messages});

  using platform::fake::EventsOf;
  using platform::fake::MessageShown;
  using platform::fake::ProcessStarted;
  std::vector<ProcessStarted> started;
  if (c.started) {
    started.push_back({.program = *c.started, .show_state = 1, .detached = true, .args = {}});
  }
  EXPECT_EQ(EventsOf<ProcessStarted>(fake.log), started) << c.what;
  std::vector<MessageShown> shown;
  // A failed start needs both events: the attempt and then the message.
  const bool unavailable = !c.started || c.start_fails;
  if (unavailable) shown.push_back({"Vexa", "System Information Is Unavailable At This Time", 0});
  EXPECT_EQ(EventsOf<MessageShown>(fake.log), shown) << c.what;
  bool opened_folder_key =
      std::count(fake.log.begin(), fake.log.end(),
                 platform::fake::Event(platform::fake::RegistryOpened{
                     "HKLM\\SOFTWARE\\MICROSOFT\\SHARED TOOLS LOCATION"})) == 1;
  // True only for exactly one opening; the fake logs key names in capitals.
  EXPECT_EQ(opened_folder_key, c.second_lookup) << c.what;
  EXPECT_EQ(fake.registry.open_keys(), 0) << c.what;
}

// This file is never put into the fake file system, so starting it shows that its existence is not
// checked.
const RegistryValue kPath{1, "C:\\Missing\\msinfo32.exe\0"s};
const RegistryValue kFolder{1, "C:\\Tools\0"s};

// The second look-up happens only when the first gives kNone: the value is missing, or it is too
// long, as with 2000 bytes against the limit of 1024. A path of no bytes is an error and ends the
// search. A path of type 3 counts as read but leaves the text empty, so it also ends there,
// although the folder holds the tool.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartSysInfoTest,
    ::testing::Values(
        SysInfoCase{"the tool's path is started without an existence check", kPath, kFolder, true,
                    false, "C:\\Missing\\msinfo32.exe", false},
        SysInfoCase{"the path names a missing file: the start fails", kPath, kFolder, true, true,
                    "C:\\Missing\\msinfo32.exe", false},
        SysInfoCase{"no path: the folder's tool", std::nullopt, kFolder, true, false,
                    "C:\\Tools\\MSINFO32.EXE", true},
        SysInfoCase{"the folder lacks the tool", std::nullopt, kFolder, false, false, std::nullopt,
                    true},
        SysInfoCase{"neither value", std::nullopt, std::nullopt, true, false, std::nullopt, true},
        SysInfoCase{"a path of no bytes ends the look-up", RegistryValue{1, ""}, kFolder, true,
                    false, std::nullopt, false},
        SysInfoCase{"a path too long is no path", RegistryValue{1, std::string(2000, 'a')}, kFolder,
                    true, false, "C:\\Tools\\MSINFO32.EXE", true},
        SysInfoCase{"a folder of no bytes", std::nullopt, RegistryValue{1, ""}, true, false,
                    std::nullopt, true},
        SysInfoCase{"a path of another type names nothing", RegistryValue{3, "\x01"s}, kFolder,
                    true, false, std::nullopt, false}));

}  // namespace
}  // namespace vexa
