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

  vexa::testing::ScratchTree tree_;
  std::unique_ptr<FileSystem> files_;
};

TEST_F(InterruptedWritesTest, SettingsFileIsTheOldOrTheNewOneWhereverTheWriteStops) {
  const std::string new_ini = SetProfileValue(kOldIni, "edigraf-exec", "FileIn", "");
  for (bool killed : {false, true}) {
    // Every length the new file can have been written to, and enough for all of it.
    for (rlim_t limit = 0; limit <= new_ini.size(); ++limit) {
      SCOPED_TRACE((killed ? "killed at byte " : "full at byte ") + std::to_string(limit));
      tree_.File(kIniNative, kOldIni);
      const int result = vexa::testing::RunWithFileSizeLimit(limit, killed, [&] {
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

std::vector<std::string> OldRecords() {
  std::vector<std::string> records;
  for (const char* name : {"A100", "B200", "C300", "D400", "E500", "F600", "G700"}) {
    IndexRecord record;
    record.EntryName = name;
    record.EntryDescription = std::string("old ") + name;
    const IndexRecordBytes bytes = EncodeIndexRecord(record);
    records.emplace_back(bytes.begin(), bytes.end());
  }
  return records;
}

TEST_F(InterruptedWritesTest, IndexInsertionKeepsEveryRecordWhereverItStops) {
  const std::vector<std::string> old = OldRecords();
  std::string old_index;
  for (const std::string& record : old) old_index += record;
  IndexRecord fresh;
  fresh.EntryName = "A050";
  const IndexRecordBytes record = EncodeIndexRecord(fresh);
  constexpr int kWrites =
      8;  // the front insertion moves all seven records, then writes the new one

  for (Interruption how : {Interruption::kFail, Interruption::kCrash}) {
    for (int k = 1; k <= kWrites; ++k) {
      SCOPED_TRACE((how == Interruption::kCrash ? "crash at write " : "fail at write ") +
                   std::to_string(k));
      tree_.File(kIndexNative, old_index);
      FaultyFileSystem faulty(*files_);
      faulty.InterruptAt(k, how);
      try {
        auto file = faulty.OpenRecordFile(IndexPath);
        ASSERT_TRUE(file.ok());
        EXPECT_FALSE(AddOrReplaceRecord(**file, "A050", record).ok());
      } catch (const SimulatedCrash&) {
        EXPECT_EQ(how, Interruption::kCrash);
      }
      ASSERT_EQ(faulty.points(), k);
      const std::string after = tree_.Content(kIndexNative);
      std::set<std::string> slots;
      for (std::size_t at = 0; at + kIndexRecordSize <= after.size(); at += kIndexRecordSize) {
        slots.insert(after.substr(at, kIndexRecordSize));
      }
      for (const std::string& r : old) EXPECT_EQ(slots.count(r), 1U) << r.substr(0, 12);
      // A failed growth leaves the length as it was; a crash may leave half of the new slot.
      if (how == Interruption::kFail) {
        EXPECT_EQ(after.size() % kIndexRecordSize, 0U);
      }
    }
  }
}

}  // namespace
}  // namespace vexa::platform::posix
