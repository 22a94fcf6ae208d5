/*
 * Checks the instance lock with several lock objects in one process standing in for separate
 * program runs. That works because each Acquire opens the lock file anew and flock belongs to the
 * open file, so two objects conflict as two processes would. One test varies the prefix and
 * spelling that lead to a folder, the other makes the runtime folder unusable.
 */
#include "platform/posix/posix_instance_lock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "testing/instance_lock_tree.h"

namespace vexa::platform::posix {
namespace {

namespace fs = std::filesystem;
using vexa::test::InstanceLockTest;

TEST_F(InstanceLockTest, OneInstancePerHostInstallationWhateverLeadsToIt) {
  auto first = std::make_unique<PosixInstanceLock>(Paths("prefix-a"), Runtime());
  PosixInstanceLock same_prefix(Paths("prefix-a"), Runtime());
  PosixInstanceLock other_prefix_same_host(Paths("prefix-b"), Runtime());
  PosixInstanceLock other_host(Paths("prefix-c"), Runtime());

  EXPECT_TRUE(first->Acquire("C:\\Winner90\\"));
  EXPECT_FALSE(same_prefix.Acquire("c:\\WINNER90"));  // the same folder, spelled otherwise
  EXPECT_FALSE(other_prefix_same_host.Acquire("C:\\Winner90\\"));
  EXPECT_TRUE(other_host.Acquire("C:\\Winner90\\"));

  // Destroying the lock closes its descriptor, which drops the flock. The refused same_prefix kept
  // no descriptor, so it can try again.
  first.reset();  // the first instance ends
  EXPECT_TRUE(same_prefix.Acquire("C:\\Winner90\\"));
}

TEST_F(InstanceLockTest, ARuntimeFolderThatCannotBeUsedFallsBackToAPrivateOne) {
  const std::string unusable[] = {
      (root_ / "no-such-folder").string(),
      (root_ / "shared-host" / "Winner90").string() + "/../../runtime-file",  // not a folder
  };
  // With this file in place, opening a lock below it fails as not a folder, a different failure
  // from the missing folder above.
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
    // Ending a lock leaves its file behind, and a leftover would satisfy the next round's
    // existence check.
    fs::remove(fallback);
  }
}

}  // namespace
}  // namespace vexa::platform::posix
