#include "platform/posix/posix_instance_lock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/posix/posix_process.h"

namespace vexa::platform::posix {
namespace {

namespace fs = std::filesystem;

// Two Wine prefixes, a and b, whose C: drives are one host tree; a third, c, with a host tree
// of its own.
class InstanceLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("vexa-lock-test-" +
             std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "runtime");
    fs::create_directories(root_ / "shared-host" / "Winner90");
    fs::create_directories(root_ / "own-host" / "Winner90");
    for (const char* prefix : {"prefix-a", "prefix-b", "prefix-c"}) {
      fs::create_directories(root_ / prefix / "dosdevices");
    }
    fs::create_directory_symlink(root_ / "shared-host", root_ / "prefix-a" / "dosdevices" / "c:");
    fs::create_directory_symlink("../../shared-host", root_ / "prefix-b" / "dosdevices" / "c:");
    fs::create_directory_symlink(root_ / "own-host", root_ / "prefix-c" / "dosdevices" / "c:");
  }
  void TearDown() override { fs::remove_all(root_); }

  WinePaths Paths(const char* prefix) {
    return WinePaths((root_ / prefix).string(), root_.string());
  }
  std::string Prefix(const char* name) { return (root_ / name).string(); }
  std::string Runtime() { return (root_ / "runtime").string(); }

  fs::path root_;
};

TEST_F(InstanceLockTest, OneInstancePerHostInstallationWhateverLeadsToIt) {
  auto first = std::make_unique<PosixInstanceLock>(Paths("prefix-a"), Runtime());
  PosixInstanceLock same_prefix(Paths("prefix-a"), Runtime());
  PosixInstanceLock other_prefix_same_host(Paths("prefix-b"), Runtime());
  PosixInstanceLock other_host(Paths("prefix-c"), Runtime());

  EXPECT_TRUE(first->Acquire("C:\\Winner90\\"));
  EXPECT_FALSE(same_prefix.Acquire("c:\\WINNER90"));  // the same folder, spelled otherwise
  EXPECT_FALSE(other_prefix_same_host.Acquire("C:\\Winner90\\"));
  EXPECT_TRUE(other_host.Acquire("C:\\Winner90\\"));

  first.reset();  // the first instance ends
  EXPECT_TRUE(same_prefix.Acquire("C:\\Winner90\\"));
}

TEST_F(InstanceLockTest, ARuntimeFolderThatCannotBeUsedFallsBackToAPrivateOne) {
  const std::string unusable[] = {
      (root_ / "no-such-folder").string(),
      (root_ / "shared-host" / "Winner90").string() + "/../../runtime-file",  // not a folder
  };
  std::ofstream(root_ / "runtime-file") << "x";
  for (const std::string& runtime : unusable) {
    SCOPED_TRACE(runtime);
    auto first = std::make_unique<PosixInstanceLock>(Paths("prefix-a"), runtime);
    PosixInstanceLock second(Paths("prefix-b"), runtime);
    ASSERT_TRUE(first->Acquire("C:\\Winner90\\"));
    EXPECT_FALSE(second.Acquire("C:\\Winner90\\"));
    const fs::path fallback =
        fs::path("/tmp") / ("vexa-" + std::to_string(getuid())) / first->LockName("C:\\Winner90\\");
    EXPECT_TRUE(fs::exists(fallback));
    first.reset();
    EXPECT_TRUE(second.Acquire("C:\\Winner90\\"));
    fs::remove(fallback);
  }
}

TEST_F(InstanceLockTest, ProgramStartedWhileOneRunsEndsWithItsOwnStatus) {
  PosixProcesses processes(Paths("prefix-a"));
  auto run_vexa = [&] {
    StartRequest request;
    request.program = std::string(VEXA_BINARY_DIR) + "/vexa";
    request.args = {"3BRACKET"};
    // No display: the report of the failed import is a line, not a box waiting for a click.
    request.environment = {{"WINEPREFIX", Prefix("prefix-a")},
                           {"XDG_RUNTIME_DIR", Runtime()},
                           {"DISPLAY", ""},
                           {"WAYLAND_DISPLAY", ""}};
    auto process = processes.StartNative(request);
    EXPECT_TRUE(process.ok());
    return process.ok() ? (*process)->Wait().value() : -1;
  };

  // The host tree has no sources, so an import that runs fails on its source.
  EXPECT_EQ(run_vexa(), 2);
  // Another prefix on the same host tree holds the installation's lock.
  PosixInstanceLock running(Paths("prefix-b"), Runtime());
  ASSERT_TRUE(running.Acquire("C:\\Winner90\\"));
  EXPECT_EQ(run_vexa(), 5);
}

}  // namespace
}  // namespace vexa::platform::posix
