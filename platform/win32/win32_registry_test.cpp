/*
 * Checks Win32Registry against the real registry of the machine. Each test's values are written
 * from outside by the system's reg.exe, started through Win32Processes, and then read back through
 * OpenKey and QueryValue. SetUp writes them before each test and TearDown deletes the whole test
 * key from both registry views. Where reg.exe cannot write under HKLM, for example without the
 * rights, the tests are skipped rather than failed.
 */
#include "platform/win32/win32_registry.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "platform/win32/win32_process.h"

namespace vexa::platform::win32 {
namespace {

// Runs the system's reg.exe with args; its exit status, or -1 when it cannot start.
int RunReg(const std::vector<std::string>& args) {
  char system_folder[MAX_PATH];
  UINT length = GetSystemDirectoryA(system_folder, MAX_PATH);
  // For a buffer that is too small GetSystemDirectoryA returns the size it needs, so a length of
  // MAX_PATH or more means nothing usable was written.
  if (length == 0 || length >= MAX_PATH) return -1;
  StartRequest request;
  request.program = std::string(system_folder) + "\\reg.exe";
  request.args = args;
  request.show_state = 0;
  Win32Processes processes;
  Result<std::unique_ptr<Process>> process = processes.Start(request);
  if (!process.ok()) return -1;
  // Waiting makes the change complete before the caller reads the registry.
  Result<int> status = (*process)->Wait();
  return status.ok() ? *status : -1;
}

constexpr const char* kKey = "SOFTWARE\\VexaTests\\Registry";

class Win32RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The values go into the 32-bit view, where the host's 32-bit programs write theirs.
    if (RunReg({"add", std::string("HKLM\\") + kKey, "/v", "HostDir", "/t", "REG_SZ", "/d",
                "C:\\Winner90", "/f", "/reg:32"}) != 0 ||
        RunReg({"add", std::string("HKLM\\") + kKey, "/v", "Count", "/t", "REG_DWORD", "/d",
                "305419896", "/f", "/reg:32"}) != 0) {
      GTEST_SKIP() << "reg.exe could not write the test key";
    }
  }
  // Exit statuses are ignored because a test may have left nothing in one of the views.
  void TearDown() override {
    (void)RunReg({"delete", "HKLM\\SOFTWARE\\VexaTests", "/f", "/reg:32"});
    (void)RunReg({"delete", "HKLM\\SOFTWARE\\VexaTests", "/f", "/reg:64"});
  }

  Win32Registry registry_;
};

TEST_F(Win32RegistryTest, ReadsStringsAndNumbersOfTheThirtyTwoBitView) {
  // The key and the first value are asked for in another case than they were written in, since
  // registry names are compared without regard to case.
  Result<std::unique_ptr<RegistryKey>> key =
      registry_.OpenKey(registry::kLocalMachine, "software\\vexatests\\REGISTRY");
  ASSERT_TRUE(key.ok()) << key.error().reason;
  Result<RegistryValue> dir = (*key)->QueryValue("hostdir");
  ASSERT_TRUE(dir.ok()) << dir.error().reason;
  EXPECT_EQ(dir->type, registry::kTypeString);
  // The length is given because a plain literal would end at the zero: 11 characters and the
  // terminating zero make 12.
  EXPECT_EQ(dir->data, std::string("C:\\Winner90\0", 12));
  Result<RegistryValue> count = (*key)->QueryValue("Count");
  ASSERT_TRUE(count.ok());
  EXPECT_EQ(count->type, registry::kTypeDword);
  // 305419896 is 0x12345678, stored with its lowest byte first.
  EXPECT_EQ(count->data, "\x78\x56\x34\x12");
}

TEST_F(Win32RegistryTest, MissingKeysValuesAndRootsAreNotFound) {
  Result<std::unique_ptr<RegistryKey>> key = registry_.OpenKey(registry::kLocalMachine, kKey);
  ASSERT_TRUE(key.ok());
  Result<RegistryValue> missing = (*key)->QueryValue("Missing");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().kind, ErrorKind::kNotFound);
  for (std::uint32_t root : {registry::kLocalMachine, registry::kCurrentUser}) {
    Result<std::unique_ptr<RegistryKey>> none = registry_.OpenKey(root, "SOFTWARE\\VexaTests\\No");
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error().kind, ErrorKind::kNotFound) << none.error().reason;
  }
  // This number is no open key and no root, so OpenKey has to turn the invalid handle error into
  // kNotFound.
  Result<std::unique_ptr<RegistryKey>> bad_root = registry_.OpenKey(0x12345678u, kKey);
  ASSERT_FALSE(bad_root.ok());
  EXPECT_EQ(bad_root.error().kind, ErrorKind::kNotFound) << bad_root.error().reason;
}

// A key only in the 64-bit view stays hidden from this program as from the 32-bit host's.
TEST_F(Win32RegistryTest, KeysOfTheSixtyFourBitViewAreNotRead) {
  BOOL wow64 = FALSE;
  // A 64-bit build skips the IsWow64Process call, because it runs only where both views exist.
  if (sizeof(void*) == 4 && (!IsWow64Process(GetCurrentProcess(), &wow64) || !wow64)) {
    GTEST_SKIP() << "a 32-bit system has one view only";
  }
  if (RunReg({"add", "HKLM\\SOFTWARE\\VexaTests\\Only64", "/v", "x", "/d", "y", "/f", "/reg:64"}) !=
      0) {
    GTEST_SKIP() << "reg.exe could not write the 64-bit view";
  }
  Result<std::unique_ptr<RegistryKey>> key =
      registry_.OpenKey(registry::kLocalMachine, "SOFTWARE\\VexaTests\\Only64");
  ASSERT_FALSE(key.ok());
  EXPECT_EQ(key.error().kind, ErrorKind::kNotFound);
}

}  // namespace
}  // namespace vexa::platform::win32
