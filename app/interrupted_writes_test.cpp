// The host's two files on this machine's own file system, written by a process that fails or
// dies part way: TPA.INI replaced with a file size limit at every byte (a full disk, or the
// process killed by the limit's signal there), and an index insertion into the record
// file failed or crashed at every record it writes.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <set>

#include "index/index_record.h"
#include "index/program_index.h"
#include "platform/fake/faulty_files.h"
#include "platform/posix/posix_files.h"
#include "platform/profile.h"
#include "testing/child_process.h"
#include "testing/index_crash.h"
#include "testing/scratch_tree.h"

namespace vexa::platform::posix {
namespace {

using fake::FaultyFileSystem;
using fake::Interruption;
using fake::SimulatedCrash;

constexpr const char* kIniHost = "C:\\Winner90\\TPA.INI";
constexpr const char* kIniNative = "wine/drive_c/Winner90/TPA.INI";
constexpr const char* kIndexNative = "wine/drive_c/Winner90/mod1/sorg/INDICE.PRG";

class InterruptedWritesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.Drive("wine", 'c', "../drive_c");
    tree_.File(kIniNative, kOldIni);
    tree_.Folder("wine/drive_c/Winner90/mod1/sorg");
    files_ = MakeHostFileSystem(WinePaths(tree_.Path("wine"), tree_.root()));
  }

  static constexpr const char* kOldIni =
      "; host\r\n[CNC90]\r\nDIRSOR=D:\\CNC\\\r\n\r\n[edigraf-exec]\r\nFileIn=C:\\A LONG "
      "PATH\\TO\\THE\\LAST\\INPUT.TXT\r\nFileOut=C:\\OUT.TXT\r\n[VEXA]\r\nHideW90= 1\r\n";

  vexa::test::ScratchTree tree_;
  std::unique_ptr<FileSystem> files_;
};

TEST_F(InterruptedWritesTest, SettingsFileIsTheOldOrTheNewOneWhereverTheWriteStops) {
  const std::string new_ini = SetProfileValue(kOldIni, "edigraf-exec", "FileIn", "");
  for (bool killed : {false, true}) {
    // Every length the new file can have been written to, and enough for all of it.
    for (rlim_t limit = 0; limit <= new_ini.size(); ++limit) {
      SCOPED_TRACE((killed ? "killed at byte " : "full at byte ") + std::to_string(limit));
      tree_.File(kIniNative, kOldIni);
      const int result = vexa::test::RunWithFileSizeLimit(limit, killed, [&] {
        return WriteProfileValue(*files_, kIniHost, "edigraf-exec", "FileIn", "").ok() ? 0 : 1;
      });
      const bool complete = limit == new_ini.size();
      EXPECT_EQ(result, complete ? 0 : (killed ? 100 + SIGXFSZ : 1));
      EXPECT_EQ(tree_.Content(kIniNative), complete ? new_ini : std::string(kOldIni));
      // A failed write cleans up after itself; a killed one can only leave its hidden
      // temporary file beside the old one.
      for (const std::string& name : tree_.Names("wine/drive_c/Winner90")) {
        if (name == "TPA.INI" || name == "mod1") continue;
        EXPECT_TRUE(killed && name.starts_with(".TPA.INI.")) << name;
        std::filesystem::remove(tree_.Path("wine/drive_c/Winner90/" + name));
      }
    }
  }
}

std::string Bytes(const IndexRecordBytes& record) { return {record.begin(), record.end()}; }

// An insertion at the front of 150 records stopped at each of its steps, on this machine's own
// files: after the next start the index is the old file or the new one, byte for byte.
TEST_F(InterruptedWritesTest, IndexInsertionIsTheOldOrTheNewIndexWhereverItStops) {
  std::string old_index;
  for (int i = 0; i < 150; ++i) {
    IndexRecord stored;
    stored.EntryName = "B" + std::to_string(1000 + i);
    old_index += Bytes(EncodeIndexRecord(stored));
  }
  IndexRecord fresh;
  fresh.EntryName = "A050";
  const IndexRecordBytes record = EncodeIndexRecord(fresh);
  const std::string new_index = Bytes(record) + old_index;
  auto insert = [&](FileSystem& files) {
    auto file = files.OpenRecordFile(IndexPath);
    EXPECT_TRUE(file.ok());
    EXPECT_TRUE((*file)->LockExclusive(std::chrono::milliseconds(0)).ok());
    Result<IndexChange> change = PlaceRecord(**file, "A050", record);
    EXPECT_TRUE(change.ok() && change->edit.has_value());
    return !CommitEdit(files, IndexPath, **file, *change->edit).has_value();
  };
  tree_.File(kIndexNative, old_index);
  FaultyFileSystem counting(*files_);
  ASSERT_TRUE(insert(counting));
  ASSERT_EQ(tree_.Content(kIndexNative), new_index);
  int torn = 0;
  for (Interruption how : {Interruption::kFail, Interruption::kTornFail, Interruption::kCrash}) {
    for (int k = 1; k <= counting.points(); ++k) {
      SCOPED_TRACE("interruption " + std::to_string(static_cast<int>(how)) + " at step " +
                   std::to_string(k));
      tree_.File(kIndexNative, old_index);
      FaultyFileSystem faulty(*files_);
      faulty.InterruptAt(k, how);
      try {
        (void)insert(faulty);
      } catch (const SimulatedCrash&) {
        EXPECT_EQ(how, Interruption::kCrash);
      }
      const std::string cut = tree_.Content(kIndexNative);
      if (cut != old_index && cut != new_index) ++torn;
      const std::string after = vexa::test::IndexAtNextStart(*files_, IndexPath);
      EXPECT_TRUE(after == old_index || after == new_index);
    }
  }
  EXPECT_GT(torn, 0);  // a crash did leave a record made of two until the next start
}

}  // namespace
}  // namespace vexa::platform::posix
