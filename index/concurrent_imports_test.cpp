// Two imports updating one index at the same time, each through its own open of the real file
// (as two processes, of two users or two Wine prefixes sharing one host tree, would): the
// index's own lock serialises them, so no record of either is lost.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "index/program_index.h"
#include "platform/fake/fake_platform.h"
#include "platform/posix/posix_files.h"
#include "testing/scratch_tree.h"

namespace vexa::platform::posix {
namespace {

TEST(ConcurrentImportsTest, TwoUpdatesAtOnceLoseNoRecord) {
  vexa::test::ScratchTree tree;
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

// Imports while the index is replaced whole again and again under its lock (as a repair does
// it): an import that opened the file before a replacement and waited for the lock is let in on
// the new file, so none of its records ends up in a replaced file that no name reaches.
TEST(ConcurrentImportsTest, ImportsWhileTheIndexIsReplacedLoseNoRecord) {
  vexa::test::ScratchTree tree;
  tree.Drive("wine", 'c', "../drive_c");
  tree.File("wine/drive_c/Winner90/mod1/sorg/INDICE.PRG", "");
  // At least this many imports, going on until there were this many replacements.
  constexpr int kImports = 150;
  constexpr int kReplacements = 50;
  std::atomic<bool> imports_done{false};
  std::atomic<int> replacements{0};

  std::vector<IndexOutcome> outcomes;
  std::set<std::string> imported;
  std::thread importer([&] {
    std::unique_ptr<FileSystem> files =
        MakeHostFileSystem(WinePaths(tree.Path("wine"), tree.root()));
    fake::FakePlatform fake;
    for (int i = 1; i <= kImports || replacements < kReplacements; ++i) {
      const std::string id = std::string(1, static_cast<char>('A' + i % 20)) + std::to_string(i);
      outcomes.push_back(UpdateProgramIndex(*files, fake.messages, {2024, 3, 9}, id, {}));
      imported.insert(id);
    }
    imports_done = true;
  });
  std::thread replacer([&] {
    std::unique_ptr<FileSystem> files =
        MakeHostFileSystem(WinePaths(tree.Path("wine"), tree.root()));
    while (!imports_done) {
      auto opened = files->OpenRecordFile(IndexPath);
      if (!opened.ok()) continue;
      RecordFile& file = **opened;
      if (!file.LockExclusive(kIndexLockWait).ok()) continue;
      std::string content(static_cast<std::size_t>(file.Size()), '\0');
      if (!file.Read(0, content).ok()) continue;
      // Held a while, so that the import's next open comes while this one holds the lock.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      if (file.ReplaceAndClose(content).ok()) ++replacements;
    }
  });
  importer.join();
  replacer.join();

  EXPECT_EQ(outcomes, std::vector<IndexOutcome>(outcomes.size(), IndexOutcome::kUpdated));
  EXPECT_GE(replacements.load(), kReplacements);
  const std::string index = tree.Content("wine/drive_c/Winner90/mod1/sorg/INDICE.PRG");
  ASSERT_EQ(index.size(), kIndexRecordSize * imported.size());
  std::set<std::string> names;
  for (std::size_t at = 0; at < index.size(); at += kIndexRecordSize) {
    IndexRecordBytes bytes;
    std::copy_n(index.begin() + static_cast<std::ptrdiff_t>(at), kIndexRecordSize, bytes.begin());
    names.insert(RecordKey(bytes));
  }
  EXPECT_EQ(names, imported);
}

}  // namespace
}  // namespace vexa::platform::posix
