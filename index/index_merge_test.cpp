#include "index/index_merge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "index/program_index.h"
#include "platform/fake/fake_platform.h"
#include "platform/fake/faulty_files.h"
#include "testing/index_crash.h"

namespace vexa {
namespace {

using platform::fake::EventsOf;
using platform::fake::MessageShown;

using platform::fake::FakePlatform;
using platform::fake::FaultyFileSystem;
using platform::fake::Interruption;

constexpr const char* kIndex = "C:\\INDEX.PRG";

// A record told apart from every other by its name field as stored and a serial number.
std::string Record(const std::string& stored_name, int serial) {
  IndexRecord record;
  record.EntryName = stored_name;
  record.EntryDescription = "#" + std::to_string(serial);
  record.EntryDate = "01/01/01";
  const IndexRecordBytes bytes = EncodeIndexRecord(record);
  return {bytes.begin(), bytes.end()};
}

IndexRecordBytes Bytes(const std::string& record) {
  IndexRecordBytes bytes{};
  std::copy(record.begin(), record.end(), bytes.begin());
  return bytes;
}

// The file that PlaceRecord for each record in turn, its edit written, leaves.
std::string OneByOne(const std::string& stored, const std::vector<NamedRecord>& batch) {
  FakePlatform fake;
  fake.files.Put(kIndex, stored);
  auto file = fake.files.OpenRecordFile(kIndex);
  for (const NamedRecord& named : batch) {
    Result<IndexChange> change = PlaceRecord(**file, named.name, named.record);
    EXPECT_TRUE(change.ok() && change->edit && ApplyEdit(**file, *change->edit).ok());
  }
  (void)(*file)->Close();
  return *fake.files.Get(kIndex);
}

std::string Merged(const std::string& stored, const std::vector<NamedRecord>& batch) {
  FakePlatform fake;
  fake.files.Put(kIndex, stored);
  auto file = fake.files.OpenRecordFile(kIndex);
  Result<IndexMerge> merge = PlanMerge(**file, batch);
  EXPECT_TRUE(merge.ok() && merge->edit && ApplyEdit(**file, *merge->edit).ok());
  (void)(*file)->Close();
  return *fake.files.Get(kIndex);
}

// Random names from a small alphabet, so that keys meet often: equal keys, one key the
// beginning of another, lower case and padding in stored names, long and padded identifiers.
class NameMaker {
 public:
  explicit NameMaker(unsigned seed) : random_(seed) {}
  int Below(int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(random_); }
  std::string Core() {
    static const std::string kLetters = "AB1Z\xC9";
    std::string core;
    const int length = 1 + Below(Below(8) == 0 ? 15 : 4);  // now and then longer than 12
    for (int i = 0; i < length; ++i) core += kLetters[static_cast<std::size_t>(Below(5))];
    return core;
  }
  // A name as the host may have stored it.
  std::string Stored() {
    std::string name = Core();
    if (Below(6) == 0) name = " " + name;
    if (Below(6) == 0) std::transform(name.begin(), name.end(), name.begin(), ToLower);
    if (Below(20) == 0) name.clear();
    return name;
  }
  // An identifier of an import (upper case, as the command line gives it).
  std::string Id() {
    std::string id = Core();
    if (Below(8) == 0) id += "  ";
    if (Below(10) == 0) id = " " + id;
    return id;
  }

 private:
  static char ToLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
  std::mt19937 random_;
};

// Stored files of every shape: sorted, unsorted, with names twice; batches with repeats, with
// the stored names again, and with names before the first and after the last.
TEST(PlanMergeTest, LeavesTheFileThatOneByOneUpdatesLeave) {
  NameMaker make(20240309);
  int serial = 0;
  for (int round = 0; round < 3000; ++round) {
    std::vector<std::string> stored_names;
    const int n = make.Below(4) == 0 ? 0 : make.Below(30);
    stored_names.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) stored_names.push_back(make.Stored());
    if (make.Below(2) == 0) {
      std::sort(stored_names.begin(), stored_names.end(), [](const auto& a, const auto& b) {
        return IndexKeyLess(IndexKey(a), IndexKey(b));
      });
    }
    std::string stored;
    for (const std::string& name : stored_names) stored += Record(name, ++serial);

    std::vector<NamedRecord> batch;
    const int m = 1 + make.Below(make.Below(4) == 0 ? 40 : 6);
    for (int i = 0; i < m; ++i) {
      std::string id = make.Id();
      const int pick = make.Below(6);
      if (pick == 0 && !stored_names.empty()) {
        id = IndexKey(stored_names[static_cast<std::size_t>(make.Below(n))]);
      } else if (pick == 1 && !batch.empty()) {
        id = batch[static_cast<std::size_t>(make.Below(static_cast<int>(batch.size())))].name;
      } else if (pick == 2) {
        id.insert(0, make.Below(2) == 0 ? "0" : "\xFF");  // before the first, after the last
      }
      batch.push_back({id, Bytes(Record(id, ++serial))});
    }
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_EQ(Merged(stored, batch), OneByOne(stored, batch));
  }
}

TEST(PlanMergeTest, SaysWhatItDid) {
  FakePlatform fake;
  fake.files.Put(kIndex, Record("B", 1) + Record("D", 2));
  auto file = fake.files.OpenRecordFile(kIndex);
  const std::vector<NamedRecord> batch = {{"C", Bytes(Record("C", 3))},
                                          {"D", Bytes(Record("D", 4))},
                                          {"A", Bytes(Record("A", 5))},
                                          {"C", Bytes(Record("C", 6))}};
  Result<IndexMerge> merge = PlanMerge(**file, batch);
  ASSERT_TRUE(merge.ok());
  EXPECT_FALSE(merge->damaged);
  EXPECT_EQ(merge->replaced, 1U);
  EXPECT_EQ(merge->inserted, 2U);
  // From the first slot that changes (A goes before B) to the new end.
  ASSERT_TRUE(merge->edit.has_value());
  EXPECT_EQ(merge->edit->offset(), 0U);
  EXPECT_EQ(merge->edit->new_size(), 4 * kIndexRecordSize);
  EXPECT_EQ(std::string(merge->edit->bytes().begin(), merge->edit->bytes().end()),
            Record("A", 5) + Record("B", 1) + Record("C", 6) + Record("D", 4));
  (void)(*file)->Close();
  EXPECT_EQ(fake.files.Get(kIndex), Record("B", 1) + Record("D", 2));  // planned, not written
}

TEST(PlanMergeTest, LeavesADamagedFileUntouched) {
  FakePlatform fake;
  const std::string damaged = Record("B", 1) + "xyz";
  fake.files.Put(kIndex, damaged);
  auto file = fake.files.OpenRecordFile(kIndex);
  Result<IndexMerge> merge = PlanMerge(**file, std::vector<NamedRecord>{{"A", {}}});
  ASSERT_TRUE(merge.ok());
  EXPECT_TRUE(merge->damaged);
  EXPECT_FALSE(merge->edit.has_value());
  (void)(*file)->Close();
  EXPECT_EQ(fake.files.Get(kIndex), damaged);
}

// The batch form of UpdateProgramIndex stopped at any step by a full disk or a crash, its
// writes torn at page boundaries inside records, over an index of 300 records into which the
// batch puts records of every kind of place: the old index or the new one at the next start.
TEST(UpdateProgramIndexBatchTest, AnyInterruptionLeavesTheOldOrTheNewIndexAtTheNextStart) {
  std::string stored;
  for (int i = 0; i < 300; ++i) stored += Record("E" + std::to_string(1000 + i), i);
  // Before the first, among the stored ones, over one in the middle, twice, after the last.
  std::vector<ScannedProgram> programs;
  for (const char* id : {"D", "E1100A", "E1150", "B", "E1200A", "E1150", "Z", "E1299Z"}) {
    programs.push_back({id, {}});
  }
  const int torn = vexa::test::ExpectOldOrNewAfterEveryInterruptionOfAnImport(
      stored, [&](platform::FileSystem& files, platform::MessageBoxes& messages) {
        return UpdateProgramIndex(files, messages, {2024, 3, 9}, programs);
      });
  EXPECT_GT(torn, 0);
}

// The batch form of UpdateProgramIndex: one open, one hold of the lock, one close, and the
// records dated and built as the one-program form builds them.
TEST(UpdateProgramIndexBatchTest, WritesEveryRecordUnderOneLock) {
  FakePlatform fake;
  fake.files.AddDirectory("C:\\Winner90\\mod1\\sorg");
  fake.files.Put(IndexPath, Record("B200", 1));
  HeaderInfo bracket;
  bracket.Description = "BRACKET";
  HeaderInfo gear;
  gear.UnitsCode = "M";
  const std::vector<ScannedProgram> programs = {{"C300", bracket}, {"A100", gear}};
  EXPECT_EQ(UpdateProgramIndex(fake.files, fake.messages, {2024, 3, 9}, programs),
            IndexOutcome::kUpdated);

  auto record = [](const std::string& id, const HeaderInfo& header) {
    const IndexRecordBytes bytes = EncodeIndexRecord(BuildIndexRecord(id, header, {2024, 3, 9}));
    return std::string(bytes.begin(), bytes.end());
  };
  EXPECT_EQ(fake.files.Get(IndexPath),
            record("A100", gear) + Record("B200", 1) + record("C300", bracket));
  const std::string key = platform::fake::FakeFileSystem::Key(IndexPath);
  const platform::fake::Event opened =
      platform::fake::FileCalled{platform::fake::FileCall::kOpenRecord, key};
  const platform::fake::Event locked =
      platform::fake::RecordLocked{key, std::chrono::milliseconds(10000)};
  EXPECT_EQ(std::count(fake.log.begin(), fake.log.end(), opened), 1);
  EXPECT_EQ(std::count(fake.log.begin(), fake.log.end(), locked), 1);
  EXPECT_EQ(fake.log.back(), platform::fake::Event(platform::fake::RecordClosed{key}));
  EXPECT_FALSE(fake.files.IsLocked(IndexPath));
  EXPECT_TRUE(EventsOf<MessageShown>(fake.log).empty());
}

TEST(UpdateProgramIndexBatchTest, ReportsADamagedOrUnwritableIndex) {
  const std::vector<ScannedProgram> programs = {{"A100", {}}, {"C300", {}}};
  {
    FakePlatform fake;
    const std::string damaged = Record("B200", 1) + "x";
    fake.files.Put(IndexPath, damaged);
    EXPECT_EQ(UpdateProgramIndex(fake.files, fake.messages, {2024, 3, 9}, programs),
              IndexOutcome::kDamaged);
    EXPECT_EQ(fake.files.Get(IndexPath), damaged);
    ASSERT_EQ(EventsOf<MessageShown>(fake.log).size(), 1U);
    EXPECT_EQ(EventsOf<MessageShown>(fake.log)[0].text,
              "!!! PROBLEM DETECTED WITH INDICE.PRG FILE !!!");
  }
  {
    FakePlatform fake;
    FaultyFileSystem faulty(fake.files);
    const std::string before = Record("B200", 1);
    fake.files.Put(IndexPath, before);
    faulty.InterruptAt(1, Interruption::kFail);
    EXPECT_EQ(UpdateProgramIndex(faulty, fake.messages, {2024, 3, 9}, programs),
              IndexOutcome::kIoError);
    EXPECT_EQ(fake.files.Get(IndexPath), before);
    ASSERT_EQ(EventsOf<MessageShown>(fake.log).size(), 1U);
    EXPECT_EQ(EventsOf<MessageShown>(fake.log)[0].text,
              "Cannot write the program index C:\\Winner90\\mod1\\sorg\\INDICE.PRG: No space left "
              "on device (injected at step 1)");
    EXPECT_FALSE(fake.files.IsLocked(IndexPath));
  }
}

}  // namespace
}  // namespace vexa
