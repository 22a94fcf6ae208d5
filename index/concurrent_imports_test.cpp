// Two imports updating one index at the same time, each through its own open of the real file
// (as two processes, of two users or two Wine prefixes sharing one host tree, would): the
// index's own lock serialises them, so no record of either is lost.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "index/program_index.h"
#include "platform/fake/fake_platform.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/scratch_tree_for_tests.h"

namespace vexa::platform::posix {
namespace {

TEST(ConcurrentImportsTest, TwoUpdatesAtOnceLoseNoRecord) {
  testing::ScratchTree tree;
  tree.Drive("wine", 'c', "../drive_c");
  tree.File("wine/drive_c/Winner90/mod1/sorg/INDICE.PRG", "");
  constexpr int kEach = 150;

  // Names of the two runs interleave in sort order, so that each insertion moves records the
  // other run has just written.
  auto run = [&](char first, std::vector<IndexOutcome>& outcomes) {
    std::unique_ptr<FileSystem> files =
        MakeHostFileSystem(WinePaths(tree.Path("wine"), tree.root()));
    fake::FakePlatform fake;
    for (int i = kEach; i > 0; --i) {  // from the back: each one goes to the front
      const std::string id =
          std::string(1, static_cast<char>('A' + i % 20)) + first + std::to_string(i);
      outcomes.push_back(UpdateProgramIndex(*files, fake.messages, {2024, 3, 9}, id, {}));
    }
  };
  std::vector<IndexOutcome> statuses_x;
  std::vector<IndexOutcome> statuses_y;
  std::thread x(run, 'X', std::ref(statuses_x));
  std::thread y(run, 'Y', std::ref(statuses_y));
  x.join();
  y.join();

  EXPECT_EQ(statuses_x, std::vector<IndexOutcome>(kEach, IndexOutcome::kUpdated));
  EXPECT_EQ(statuses_y, std::vector<IndexOutcome>(kEach, IndexOutcome::kUpdated));
  const std::string index = tree.Content("wine/drive_c/Winner90/mod1/sorg/INDICE.PRG");
  ASSERT_EQ(index.size(), kIndexRecordSize * 2 * kEach);
  std::set<std::string> names;
  std::string previous;
  for (std::size_t at = 0; at < index.size(); at += kIndexRecordSize) {
    IndexRecordBytes bytes;
    std::copy_n(index.begin() + static_cast<std::ptrdiff_t>(at), kIndexRecordSize, bytes.begin());
    const std::string key = RecordKey(bytes);
    EXPECT_FALSE(IndexKeyLess(key, previous)) << key << " after " << previous;
    previous = key;
    names.insert(key);
  }
  EXPECT_EQ(names.size(), 2u * kEach);
}

}  // namespace
}  // namespace vexa::platform::posix
