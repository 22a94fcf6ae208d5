#pragma once
// Stops an update of the index at every step it takes, as a full disk or a killed process would,
// tearing its writes at page boundaries inside records, and checks that the index is then the
// old file or the new one byte for byte once the next program has opened it (and that a
// failure the update reported says which). Over the in-memory files; only tests include this.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>

#include "index/index_redo.h"
#include "index/program_index.h"
#include "platform/fake/fake_platform.h"
#include "platform/fake/faulty_files.h"

namespace vexa::test {

// What the next program to open the index does first: takes its lock and finishes an update
// that was cut. The index's content afterwards.
inline std::string IndexAtNextStart(platform::FileSystem& files, std::string_view index_path) {
  auto file = files.OpenRecordFile(index_path);
  EXPECT_TRUE(file.ok());
  if (!file.ok()) return "<cannot open>";
  EXPECT_TRUE((*file)->LockExclusive(std::chrono::milliseconds(0)).ok());
  Result<Finished> finished = FinishPendingUpdate(files, index_path, **file);
  EXPECT_TRUE(finished.ok()) << finished.error().reason;
  EXPECT_TRUE((*file)->Close().ok());
  EXPECT_FALSE(files.IsFile(RedoPath(index_path))) << "the redo record stays";
  Result<std::string> content = files.ReadFile(index_path);
  return content.ok() ? content.value() : "<" + content.error().reason + ">";
}

// The update under test, over the faulty files: whether it reported success. It may throw
// SimulatedCrash.
using IndexUpdateRun = std::function<bool(platform::FileSystem& files)>;

// Sets the files up (again) as they are before the update.
using IndexSetUp = std::function<void(platform::fake::FakeFileSystem& files)>;

// Runs the update once cleanly, then once interrupted at each of its steps in each way (failed,
// torn and failed, torn by a crash). Returns how many of the interruptions left the index torn
// (neither old nor new) until the next start, so that a caller can tell that the tears reached
// inside records.
inline int ExpectOldOrNewAfterEveryInterruption(std::string_view index_path,
                                                const IndexSetUp& set_up,
                                                const IndexUpdateRun& update) {
  using platform::fake::Interruption;
  platform::fake::EventLog log;
  platform::fake::FakeFileSystem clean(log);
  set_up(clean);
  const std::string old_index = IndexAtNextStart(clean, index_path);
  set_up(clean);
  platform::fake::FaultyFileSystem counting(clean);
  EXPECT_TRUE(update(counting));
  const int steps = counting.points();
  const std::string new_index = IndexAtNextStart(clean, index_path);
  int torn = 0;
  for (Interruption how : {Interruption::kFail, Interruption::kTornFail, Interruption::kCrash}) {
    for (int step = 1; step <= steps; ++step) {
      SCOPED_TRACE("interruption " + std::to_string(static_cast<int>(how)) + " at step " +
                   std::to_string(step) + " of " + std::to_string(steps));
      platform::fake::FakeFileSystem files(log);
      set_up(files);
      const bool redo_before = files.IsFile(RedoPath(index_path));
      platform::fake::FaultyFileSystem faulty(files);
      faulty.InterruptAt(step, how);
      // What the update said before it ended: nothing where the crash ended it.
      enum class Reported { kNothing, kSuccess, kFailure };
      Reported reported = Reported::kNothing;
      try {
        reported = update(faulty) ? Reported::kSuccess : Reported::kFailure;
      } catch (const platform::fake::SimulatedCrash&) {
        EXPECT_EQ(how, Interruption::kCrash);
      }
      const std::string before_next_start = files.Get(index_path).value_or("<none>");
      // A redo record that this update left: its update is kept, to be finished.
      const bool pending = !redo_before && files.IsFile(RedoPath(index_path));
      if (before_next_start != old_index && before_next_start != new_index) ++torn;
      // A reported success is the new index; a reported failure with nothing left to finish
      // is the old one (where the update did not start from one that was cut).
      if (reported == Reported::kSuccess) {
        EXPECT_TRUE(before_next_start == new_index || pending);
      }
      if (reported == Reported::kFailure && !pending && !redo_before) {
        EXPECT_TRUE(before_next_start == old_index);
      }
      const std::string after = IndexAtNextStart(files, index_path);
      EXPECT_TRUE(after == old_index || after == new_index);
      if (reported == Reported::kSuccess || pending) {
        EXPECT_TRUE(after == new_index);
      }
    }
  }
  return torn;
}

// The same for an import's update of the host's index (IndexPath), holding stored before:
// import runs the update over the files given, reporting to the messages given.
using ImportUpdate =
    std::function<IndexOutcome(platform::FileSystem& files, platform::MessageBoxes& messages)>;
inline int ExpectOldOrNewAfterEveryInterruptionOfAnImport(const std::string& stored,
                                                          const ImportUpdate& import) {
  return ExpectOldOrNewAfterEveryInterruption(
      IndexPath,
      [&](platform::fake::FakeFileSystem& files) {
        files.AddDirectory("C:\\Winner90\\mod1\\sorg");
        files.Put(IndexPath, stored);
      },
      [&](platform::FileSystem& files) {
        platform::fake::EventLog log;
        platform::fake::FakeMessageBoxes messages(log);
        return import(files, messages) == IndexOutcome::kUpdated;
      });
}

}  // namespace vexa::test
