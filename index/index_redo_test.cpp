/*
 * Exercises redo records from the bytes up: where a record is kept and when it reads back, the
 * order in which an edit reaches a file, and then the finishing of a cut update and the commit of
 * a new one. The edits come from MakeEdit and run against a fake file system, whose event log
 * shows the order of the writes. The commit failure tests wrap it in a faulty one that interrupts
 * a numbered step, and judge the outcome on the inner one. Edits straddle the file's end, so that
 * both the growth and the overwrite are exercised.
 */
#include "index/index_redo.h"

#include <gtest/gtest.h>

#include <string>

#include "index/program_index.h"
#include "platform/fake/fake_platform.h"
#include "platform/fake/faulty_files.h"
#include "testing/index_crash.h"

namespace vexa {
namespace {

using platform::fake::EventLog;
using platform::fake::FakeFileSystem;

// The edit is sized from bytes, so the copy fills it exactly and no zero bytes remain.
IndexEdit MakeEdit(std::uint64_t old_size, std::uint64_t offset, std::string_view bytes) {
  IndexEdit edit(old_size, offset, bytes.size());
  std::copy(bytes.begin(), bytes.end(), edit.bytes().begin());
  return edit;
}

TEST(RedoPathTest, IsTheIndexNameHiddenBesideIt) {
  // The dot goes after the last backslash, slash or drive colon, and in front of a bare name.
  // "C:INDICE.PRG" has only the colon, so its record stays relative to the same drive's current
  // folder.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"C:\\Winner90\\mod1\\sorg\\INDICE.PRG", "C:\\Winner90\\mod1\\sorg\\.INDICE.PRG.redo"},
      {"/srv/host/INDICE.PRG", "/srv/host/.INDICE.PRG.redo"},
      {"INDICE.PRG", ".INDICE.PRG.redo"},
      {"C:INDICE.PRG", "C:.INDICE.PRG.redo"},
  };
  for (const auto& [index, redo] : cases) EXPECT_EQ(RedoPath(index), redo);
}

TEST(IndexEditTest, ARecordReadsBackOnlyWhenWhole) {
  // The 104 bytes from 82 end at 186, past the old size of 164: 82 of them overwrite and 22 grow
  // the file, so new_size() comes from the end of the bytes.
  IndexEdit edit = MakeEdit(164, 82, std::string(100, 'x') + "tail");
  EXPECT_EQ(edit.new_size(), 186u);
  const std::string record(edit.Sealed());
  std::optional<IndexEdit> back = IndexEdit::FromRecord(record);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->old_size(), 164u);
  EXPECT_EQ(back->offset(), 82u);
  EXPECT_EQ(back->new_size(), 186u);
  EXPECT_EQ(std::string(back->bytes().begin(), back->bytes().end()),
            std::string(100, 'x') + "tail");
  // Cut short anywhere, or any byte changed (header, bytes, checksum), it is not a record.
  for (std::size_t length = 0; length < record.size(); ++length) {
    EXPECT_FALSE(IndexEdit::FromRecord(record.substr(0, length)).has_value()) << length;
  }
  for (std::size_t at = 0; at < record.size(); ++at) {
    std::string changed = record;
    // Flipping a single bit guarantees that the byte differs from what it was, whatever its value.
    changed[at] = static_cast<char>(changed[at] ^ 0x10);
    EXPECT_FALSE(IndexEdit::FromRecord(changed).has_value()) << at;
  }
  // One byte too many is refused as well: the length must match exactly, not merely suffice.
  EXPECT_FALSE(IndexEdit::FromRecord(record + "x").has_value());
}

// Grows the file first, so that a growth that fails changes nothing, then writes the rest.
TEST(ApplyEditTest, WritesThePartPastTheEndFirst) {
  EventLog log;
  FakeFileSystem files(log);
  files.Put("F", "0123456789");
  auto file = files.OpenRecordFile("F");
  ASSERT_TRUE(file.ok());
  // The edit covers 6 to 13 of a file of 10 bytes: "efgh" goes to 10 as the growth, then "abcd" to
  // 6.
  ASSERT_TRUE(ApplyEdit(**file, MakeEdit(10, 6, "abcdefgh")).ok());
  EXPECT_EQ(files.Get("F"), "012345abcdefgh");
  EXPECT_EQ(log[log.size() - 2], platform::fake::Event(platform::fake::RecordWritten{"F", 10, 4}));
  EXPECT_EQ(log.back(), platform::fake::Event(platform::fake::RecordWritten{"F", 6, 4}));
  // Again over a file that the first time grew only in part: the same result.
  files.Put("F", "012345ab__");
  ASSERT_TRUE(ApplyEdit(**file, MakeEdit(10, 6, "abcdefgh")).ok());
}

// One state of the disk at the next start, and what FinishPendingUpdate must make of it. With redo
// at nullopt no record is put beside the index.
struct PendingCase {
  const char* what;
  std::string index;  // before
  std::optional<std::string> redo;
  Finished finished;
  std::string after;
};

TEST(FinishPendingUpdateTest, FinishesAWholeRecordAndDropsAnyOther) {
  // Takes a file from 8 bytes to 10. An index of 8, 9 or 10 bytes can be one this update was cut
  // in, and bytes 4 to 9 are written again whatever they hold; the index of 3 bytes cannot, so its
  // record is dropped.
  IndexEdit edit = MakeEdit(8, 4, "WXYZ!!");
  const std::string whole(edit.Sealed());
  const PendingCase cases[] = {
      {"nothing beside the index", "abcdefgh", std::nullopt, Finished::kNothing, "abcdefgh"},
      {"cut before the index was written", "abcdefgh", whole, Finished::kFinished, "abcdWXYZ!!"},
      {"cut within the growth", "abcdefgh!", whole, Finished::kFinished, "abcdWXYZ!!"},
      {"cut within the rest", "abcdWXghxx", whole, Finished::kFinished, "abcdWXYZ!!"},
      {"finished but not removed", "abcdWXYZ!!", whole, Finished::kFinished, "abcdWXYZ!!"},
      {"a record cut short", "abcdefgh", whole.substr(0, whole.size() - 1), Finished::kDropped,
       "abcdefgh"},
      {"not a redo record", "abcdefgh", "something else", Finished::kDropped, "abcdefgh"},
      {"an index changed since", "abc", whole, Finished::kDropped, "abc"},
  };
  for (const PendingCase& c : cases) {
    SCOPED_TRACE(c.what);
    EventLog log;
    FakeFileSystem files(log);
    files.Put("D\\INDEX", c.index);
    if (c.redo) files.Put("D\\.INDEX.redo", *c.redo);
    auto file = files.OpenRecordFile("D\\INDEX");
    ASSERT_TRUE(file.ok());
    Result<Finished> finished = FinishPendingUpdate(files, "D\\INDEX", **file);
    ASSERT_TRUE(finished.ok());
    EXPECT_EQ(*finished, c.finished);
    EXPECT_EQ(files.Get("D\\INDEX"), c.after);
    // Holds for every case: finished or dropped, the record must be gone, or the following start
    // would meet it again.
    EXPECT_FALSE(files.Get("D\\.INDEX.redo").has_value());
  }
}

// The redo record is whole on the disk before the first byte of the index changes, and goes
// only after the index is flushed.
TEST(CommitEditTest, KeepsTheRecordFromBeforeTheFirstWriteToAfterTheFlush) {
  EventLog log;
  FakeFileSystem files(log);
  files.Put("D\\INDEX", "abcdefgh");
  auto file = files.OpenRecordFile("D\\INDEX");
  ASSERT_TRUE(file.ok());
  // Ten bytes from 2 end at 12 in a file of 8, which gives the two writes expected below: 4 bytes
  // at 8, then 6 bytes at 2.
  IndexEdit edit = MakeEdit(8, 2, "1234567890");
  EXPECT_FALSE(CommitEdit(files, "D\\INDEX", **file, edit).has_value());
  EXPECT_EQ(files.Get("D\\INDEX"), "ab1234567890");
  using platform::fake::Event;
  using platform::fake::FileCall;
  using platform::fake::FileCalled;
  using platform::fake::RecordWritten;
  const std::vector<Event> expected = {
      Event(FileCalled{FileCall::kOpenRecord, "D\\INDEX"}),
      Event(FileCalled{FileCall::kReplace, "D\\.INDEX.REDO"}),
      Event(RecordWritten{"D\\INDEX", 8, 4}),
      Event(RecordWritten{"D\\INDEX", 2, 6}),
      Event(FileCalled{FileCall::kRemove, "D\\.INDEX.REDO"}),
  };
  // The whole log is compared, so an extra, missing or reordered event fails the test too.
  EXPECT_EQ(std::vector<Event>(log.begin(), log.end()), expected);
}

// One commit with a single failing step. The value of pending is also what the test expects of the
// redo record's presence, so it must be false in rows where no failure is reported.
struct CommitFailureCase {
  const char* what;
  int step;  // the step that fails (1: the redo record, 2: the growth, 3: the rest)
  platform::fake::Interruption how;
  bool reported;      // a failure was reported
  bool pending;       // ... that leaves the record to finish the update
  std::string after;  // the index then
};

TEST(CommitEditTest, AFailureSaysWhetherTheIndexIsAsItWasOrTheUpdateIsKept) {
  using platform::fake::Interruption;
  // A growth that fails whole leaves the index untouched, so the failure is reported and the
  // record goes. Once part of the index has changed, the retry from the record completes the
  // update and nothing is reported.
  const CommitFailureCase cases[] = {
      {"the record cannot be made", 1, Interruption::kFail, true, false, "abcdefgh"},
      {"the growth fails whole", 2, Interruption::kFail, true, false, "abcdefgh"},
      {"the growth fails in part: finished from the record", 2, Interruption::kTornFail, false,
       false, "ab1234567890"},
      {"the rest fails: finished from the record", 3, Interruption::kFail, false, false,
       "ab1234567890"},
  };
  for (const CommitFailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    EventLog log;
    FakeFileSystem inner(log);
    inner.Put("D\\INDEX", "abcdefgh");
    platform::fake::FaultyFileSystem files(inner);
    // Pages this small put page boundaries inside the 4-byte growth and the 6-byte rest, so that a
    // torn write can stop partway.
    files.SetPageSize(2);
    files.InterruptAt(c.step, c.how);
    auto file = files.OpenRecordFile("D\\INDEX");
    ASSERT_TRUE(file.ok());
    IndexEdit edit = MakeEdit(8, 2, "1234567890");
    std::optional<CommitFailure> failure = CommitEdit(files, "D\\INDEX", **file, edit);
    EXPECT_EQ(failure.has_value(), c.reported);
    if (failure) {
      EXPECT_EQ(failure->pending, c.pending);
    }
    EXPECT_EQ(inner.Get("D\\INDEX"), c.after);
    EXPECT_EQ(inner.Get("D\\.INDEX.redo").has_value(), c.pending);
  }
}

// The rest fails, and so does the retry (the record cannot be removed): the record stays, the
// report says so, and the next program to open the index finishes the update.
TEST(CommitEditTest, AnIndexThatCannotBeWrittenKeepsTheUpdateForTheNextStart) {
  EventLog log;
  FakeFileSystem inner(log);
  inner.Put("D\\INDEX", "abcdefgh");
  platform::fake::FaultyFileSystem files(inner);
  files.SetPageSize(2);
  files.InterruptAt(3, platform::fake::Interruption::kTornFail);
  auto file = files.OpenRecordFile("D\\INDEX");
  ASSERT_TRUE(file.ok());
  IndexEdit edit = MakeEdit(8, 2, "1234567890");
  // The record's path starts to fail only after the growth. Failing from the outset, it would stop
  // step 1, and the index would never be touched.
  files.AfterEachPoint([&](int point) {
    if (point == 2) files.FailPath("D\\.INDEX.redo", {ErrorKind::kIo, "Input/output error"});
  });
  std::optional<CommitFailure> failure = CommitEdit(files, "D\\INDEX", **file, edit);
  ASSERT_TRUE(failure.has_value());
  EXPECT_TRUE(failure->pending);
  EXPECT_NE(failure->error.reason.find(".INDEX.redo and finished by the next program"),
            std::string::npos)
      << failure->error.reason;
  EXPECT_TRUE(inner.Get("D\\.INDEX.redo").has_value());
  // Starts again on the inner file system, where no fault is set, so the record left behind can be
  // read, applied and removed.
  EXPECT_EQ(vexa::test::IndexAtNextStart(inner, "D\\INDEX"), "ab1234567890");
}

}  // namespace
}  // namespace vexa
