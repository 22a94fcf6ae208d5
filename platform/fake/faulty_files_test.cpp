/*
 * Runs short sequences of file operations through the faulty layer over the in-memory fake,
 * interrupting one step in each way. What survived is read from the inner fake directly, because
 * the faulty layer refuses every read after a crash. The step log, counter and observer calls are
 * compared as well.
 */
#include "platform/fake/faulty_files.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_platform.h"

namespace vexa::platform::fake {
namespace {

// Three steps: a replacement of "INI", then two record writes to "REC" ("abcd" at 0, "efgh" at
// 4), with pages of two bytes. Step 2 is interrupted as given.
struct Case {
  Interruption how;
  std::string ini;  // afterwards
  std::string rec;
  bool thrown;
  int points;
};

TEST(FaultyFileSystemTest, InterruptsTheChosenStepOnly) {
  // With two-byte pages, "abcd" at 0 tears at boundary 2 and leaves "ab". After a failure the
  // second write still lands as step 3; after a crash it is never reached, so the count stays at
  // 2.
  const Case cases[] = {
      {Interruption::kFail, "new", "....efgh", false, 3},
      {Interruption::kTornFail, "new", "ab..efgh", false, 3},
      {Interruption::kCrash, "new", "ab......", true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rec);
    EventLog log;
    FakeFileSystem inner(log);
    inner.Put("INI", "old");
    inner.Put("REC", "........");
    FaultyFileSystem files(inner);
    files.InterruptAt(2, c.how);
    // With the default page size the four-byte write would lie within one page, and a tear would
    // leave nothing, just like kFail.
    files.SetPageSize(2);
    std::vector<int> completed;
    files.AfterEachPoint([&](int point) { completed.push_back(point); });
    bool thrown = false;
    Status first_write;
    try {
      ASSERT_TRUE(files.ReplaceWhole("INI", "new").ok());
      auto rec = files.OpenRecordFile("REC");
      ASSERT_TRUE(rec.ok());
      first_write = (*rec)->Write(0, std::string_view("abcd"));
      EXPECT_TRUE((*rec)->Write(4, std::string_view("efgh")).ok());
    } catch (const SimulatedCrash& crash) {
      thrown = true;
      EXPECT_EQ(crash.point, 2);
    }
    EXPECT_EQ(thrown, c.thrown);
    // In the crash case Write throws before first_write is assigned, so there is no status to
    // check.
    if (!c.thrown) {
      ASSERT_FALSE(first_write.ok());
      EXPECT_EQ(first_write.error().kind, ErrorKind::kNoSpace);
    }
    EXPECT_EQ(inner.Get("INI"), c.ini);
    EXPECT_EQ(inner.Get("REC"), c.rec);
    EXPECT_EQ(files.points(), c.points);
    std::vector<ChangePoint> reached = {{FileChange::kReplace, "INI"},
                                        {FileChange::kWrite, "REC", 0, 4},
                                        {FileChange::kWrite, "REC", 4, 4}};
    reached.resize(static_cast<std::size_t>(c.points));
    EXPECT_EQ(EventsOf<ChangePoint>(files.log()), reached);
    // Step 2 is missing from both lists, as the observer hears only of steps that completed.
    EXPECT_EQ(completed, c.thrown ? std::vector<int>{1} : (std::vector<int>{1, 3}));
    // After a crash nothing reaches the files any more.
    EXPECT_EQ(files.ReplaceWhole("INI", "later").ok(), !c.thrown);
  }
}

TEST(FaultyFileSystemTest, AnInterruptedReplacementLeavesTheOldFile) {
  for (Interruption how : {Interruption::kFail, Interruption::kTornFail, Interruption::kCrash}) {
    EventLog log;
    FakeFileSystem inner(log);
    inner.Put("INI", "old");
    FaultyFileSystem files(inner);
    files.InterruptAt(1, how);
    try {
      // In the crash case the call throws, so this expectation is never evaluated and the handler
      // checks the mode instead.
      EXPECT_FALSE(files.ReplaceWhole("INI", "new").ok());
    } catch (const SimulatedCrash&) {
      EXPECT_EQ(how, Interruption::kCrash);
    }
    EXPECT_EQ(inner.Get("INI"), "old");
    EXPECT_EQ(EventsOf<ChangePoint>(files.log()),
              (std::vector<ChangePoint>{{FileChange::kReplace, "INI"}}));
  }
}

// The other atomic steps: a record file replaced whole, a new file made whole. Interrupted, they
// leave the old file (closed, and its lock released) and no new one.
TEST(FaultyFileSystemTest, AnInterruptedRecordReplacementOrNewFileLeavesNothingOfIt) {
  for (Interruption how : {Interruption::kFail, Interruption::kTornFail, Interruption::kCrash}) {
    EventLog log;
    FakeFileSystem inner(log);
    inner.Put("REC", "old");
    FaultyFileSystem files(inner);
    files.InterruptAt(1, how);
    try {
      auto rec = files.OpenRecordFile("REC");
      ASSERT_TRUE(rec.ok());
      // Takes the lock so that the IsLocked check further down has something to see released.
      ASSERT_TRUE((*rec)->LockExclusive(std::chrono::milliseconds(0)).ok());
      EXPECT_FALSE((*rec)->ReplaceAndClose("new").ok());
    } catch (const SimulatedCrash&) {
      EXPECT_EQ(how, Interruption::kCrash);
    }
    EXPECT_EQ(inner.Get("REC"), "old");
    EXPECT_FALSE(inner.IsLocked("REC"));
    // After a crash CreateWhole would return the dead error without being counted, so only the
    // other modes go on.
    if (how != Interruption::kCrash) {
      // Numbering continues from the replacement, which was step 1, so the new file is step 2.
      files.InterruptAt(2, how);
      EXPECT_FALSE(files.CreateWhole("BAK", "copy").ok());
      EXPECT_FALSE(inner.Get("BAK").has_value());
      EXPECT_EQ(
          EventsOf<ChangePoint>(files.log()),
          (std::vector<ChangePoint>{{FileChange::kReplace, "REC"}, {FileChange::kCreate, "BAK"}}));
    }
  }
}

}  // namespace
}  // namespace vexa::platform::fake
