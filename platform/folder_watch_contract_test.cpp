// The folder-watch contract (folder_watch.h) as one suite, run against every backend, so that
// the fake the watcher's tests use tells changes as the systems do.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "base/ansi_text.h"
#include "platform/folder_watch_contract.h"

namespace vexa::platform::test {
namespace {

// Every wait of these tests ends by this time at the latest (real time; the fake's waits take
// none).
constexpr std::chrono::seconds kLongestWait{10};
constexpr std::chrono::milliseconds kOneWait{200};

// Waits on watch until found says that the changes so far are what the test waits for, or the
// watch fails, or kLongestWait passed. The changes seen, and the watch's error if it failed.
struct Seen {
  std::vector<FolderChange> changes;
  std::optional<Error> error;
};
Seen WaitUntil(FolderWatch& watch, const std::function<bool(const Seen&)>& found) {
  Seen seen;
  const auto deadline = std::chrono::steady_clock::now() + kLongestWait;
  while (!found(seen) && std::chrono::steady_clock::now() < deadline) {
    Result<std::vector<FolderChange>> got = watch.Wait(kOneWait);
    if (!got.ok()) {
      seen.error = got.error();
      break;
    }
    seen.changes.insert(seen.changes.end(), got->begin(), got->end());
  }
  return seen;
}

bool Names(const Seen& seen, std::string_view name) {
  for (const FolderChange& change : seen.changes) {
    if (change.kind == FolderChangeKind::kFile && UpperAnsiText(change.name) == name) return true;
  }
  return false;
}

bool TellsRescan(const Seen& seen) {
  for (const FolderChange& change : seen.changes) {
    if (change.kind == FolderChangeKind::kRescan) return true;
  }
  return false;
}

std::unique_ptr<FolderWatch> WatchOf(FolderWatchUnderTest& under_test, std::string_view folder) {
  Result<std::unique_ptr<FolderWatch>> watch = under_test.watcher().Watch(under_test.Path(folder));
  EXPECT_TRUE(watch.ok()) << (watch.ok() ? "" : watch.error().reason);
  return watch.ok() ? std::move(watch.value()) : nullptr;
}

TEST_P(FolderWatchContractTest, AFileWrittenInTheFolderIsToldByItsName) {
  under_test_->MakeFolder("in");
  under_test_->MakeFolder("other");
  std::unique_ptr<FolderWatch> watch = WatchOf(*under_test_, "in");
  ASSERT_TRUE(watch);
  under_test_->WriteFile("other/B.NC", "G0 X0\r\n");
  under_test_->WriteFile("in/A.NC", "G0 X0\r\n");
  const Seen seen = WaitUntil(*watch, [](const Seen& s) { return Names(s, "A.NC"); });
  EXPECT_FALSE(seen.error.has_value());
  EXPECT_TRUE(Names(seen, "A.NC"));
  EXPECT_FALSE(Names(seen, "B.NC")) << "a file of another folder";
}

TEST_P(FolderWatchContractTest, AWaitWithNoChangeEndsEmptyAtItsLimit) {
  under_test_->MakeFolder("in");
  std::unique_ptr<FolderWatch> watch = WatchOf(*under_test_, "in");
  ASSERT_TRUE(watch);
  Result<std::vector<FolderChange>> got = watch->Wait(std::chrono::milliseconds(50));
  ASSERT_TRUE(got.ok());
  EXPECT_TRUE(got->empty());
}

// A request to stop must not wait for a watch's limit: the watcher waits as long as nothing is
// due, a rescan period or more.
TEST_P(FolderWatchContractTest, AWakeEndsAWaitAtOnceAndEveryWaitAfterIt) {
  under_test_->MakeFolder("in");
  std::unique_ptr<FolderWatch> watch = WatchOf(*under_test_, "in");
  ASSERT_TRUE(watch);
  constexpr std::chrono::seconds kLongWait{30};
  const auto start = std::chrono::steady_clock::now();
  std::thread waker([this] {
    std::this_thread::sleep_for(kOneWait);
    woken_ = under_test_->Wake();
  });
  Result<std::vector<FolderChange>> got = watch->Wait(kLongWait);
  waker.join();
  if (!woken_) GTEST_SKIP() << "this backend's waits have no wake";
  ASSERT_TRUE(got.ok());
  EXPECT_TRUE(got->empty());
  EXPECT_LT(std::chrono::steady_clock::now() - start, kLongestWait);
  const auto again = std::chrono::steady_clock::now();
  ASSERT_TRUE(watch->Wait(kLongWait).ok());
  EXPECT_LT(std::chrono::steady_clock::now() - again, kLongestWait);
  // Changes are still told after the wake.
  under_test_->WriteFile("in/AFTER.NC", "%\n");
  EXPECT_TRUE(Names(WaitUntil(*watch, [](const Seen& seen) { return Names(seen, "AFTER.NC"); }),
                    "AFTER.NC"));
}

TEST_P(FolderWatchContractTest, AMissingFolderIsNotWatched) {
  Result<std::unique_ptr<FolderWatch>> watch =
      under_test_->watcher().Watch(under_test_->Path("gone"));
  ASSERT_FALSE(watch.ok());
  EXPECT_EQ(watch.error().kind, ErrorKind::kNotFound);
}

TEST_P(FolderWatchContractTest, TheRemovalOfTheFolderEndsTheWatch) {
  if (!GetParam().tells_removal) GTEST_SKIP() << "the folder goes when its watch closes it";
  under_test_->MakeFolder("in");
  under_test_->WriteFile("in/A.NC", "x");
  std::unique_ptr<FolderWatch> watch = WatchOf(*under_test_, "in");
  ASSERT_TRUE(watch);
  under_test_->RemoveFolder("in");
  const Seen seen = WaitUntil(*watch, [](const Seen& s) { return s.error.has_value(); });
  ASSERT_TRUE(seen.error.has_value());
  EXPECT_EQ(seen.error->kind, ErrorKind::kNotFound);
  EXPECT_FALSE(watch->Wait(std::chrono::milliseconds(0)).ok()) << "an ended watch stays ended";
}

TEST_P(FolderWatchContractTest, ChangesLostToAnOverflowAreToldAsARescan) {
  under_test_->MakeFolder("in");
  std::unique_ptr<FolderWatch> watch = WatchOf(*under_test_, "in");
  ASSERT_TRUE(watch);
  under_test_->Flood("in");
  const Seen seen = WaitUntil(*watch, TellsRescan);
  EXPECT_FALSE(seen.error.has_value());
  EXPECT_TRUE(TellsRescan(seen));
}

}  // namespace
}  // namespace vexa::platform::test
