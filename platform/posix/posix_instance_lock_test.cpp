#include "platform/posix/posix_instance_lock.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/posix/posix_process.h"

namespace vexa::platform::posix {
namespace {

namespace fs = std::filesystem;

class InstanceLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("vexa-lock-test-" +
             std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "runtime");
    fs::create_directories(root_ / "prefix-a");
    fs::create_directories(root_ / "prefix-b");
  }
  void TearDown() override { fs::remove_all(root_); }

  std::string Prefix(const char* name) { return (root_ / name).string(); }
  std::string Runtime() { return (root_ / "runtime").string(); }

  fs::path root_;
};

TEST_F(InstanceLockTest, OneInstancePerPrefix) {
  auto first = std::make_unique<PosixInstanceLock>(Prefix("prefix-a"), Runtime());
  PosixInstanceLock second(Prefix("prefix-a"), Runtime());
  PosixInstanceLock other_prefix(Prefix("prefix-b"), Runtime());
  // The same prefix named through a different spelling of its path.
  PosixInstanceLock same_prefix_again(Prefix("prefix-b") + "/../prefix-a", Runtime());

  EXPECT_TRUE(first->Acquire());
  EXPECT_FALSE(second.Acquire());
  EXPECT_FALSE(same_prefix_again.Acquire());
  EXPECT_TRUE(other_prefix.Acquire());

  first.reset();  // the first instance ends
  EXPECT_TRUE(second.Acquire());
}

TEST_F(InstanceLockTest, ProgramStartedWhileOneRunsEndsWithItsOwnStatus) {
  PosixProcesses processes(WinePaths(Prefix("prefix-a"), root_.string()));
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

  // The prefix has no drives, so an import that runs fails on its source.
  EXPECT_EQ(run_vexa(), 2);
  PosixInstanceLock running(Prefix("prefix-a"), Runtime());
  ASSERT_TRUE(running.Acquire());
  EXPECT_EQ(run_vexa(), 5);
}

}  // namespace
}  // namespace vexa::platform::posix
