#pragma once
// The scratch tree of the instance-lock tests: Wine prefixes over shared and separate host
// trees, and a runtime folder. Only tests include this.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/posix/wine_paths.h"

namespace vexa::test {

// Two Wine prefixes, a and b, whose C: drives are one host tree; a third, c, with a host tree
// of its own.
class InstanceLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("vexa-lock-test-" +
             std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "runtime");
    std::filesystem::create_directories(root_ / "shared-host" / "Winner90");
    std::filesystem::create_directories(root_ / "own-host" / "Winner90");
    for (const char* prefix : {"prefix-a", "prefix-b", "prefix-c"}) {
      std::filesystem::create_directories(root_ / prefix / "dosdevices");
    }
    std::filesystem::create_directory_symlink(root_ / "shared-host",
                                              root_ / "prefix-a" / "dosdevices" / "c:");
    std::filesystem::create_directory_symlink("../../shared-host",
                                              root_ / "prefix-b" / "dosdevices" / "c:");
    std::filesystem::create_directory_symlink(root_ / "own-host",
                                              root_ / "prefix-c" / "dosdevices" / "c:");
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  platform::posix::WinePaths Paths(const char* prefix) {
    return platform::posix::WinePaths((root_ / prefix).string(), root_.string());
  }
  std::string Prefix(const char* name) { return (root_ / name).string(); }
  std::string Runtime() { return (root_ / "runtime").string(); }

  std::filesystem::path root_;
};

}  // namespace vexa::test
