#include "index/program_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/fake/fake_platform.h"
#include "platform/fake/faulty_files.h"
#include "testing/index_crash.h"

namespace vexa {
namespace {

using platform::fake::EventsOf;
using platform::fake::MessageShown;

using platform::fake::FakePlatform;

// A stored record, told apart from every other by its name and description.
std::string OldRecord(const std::string& name) {
  IndexRecord record;
  record.EntryName = name;
  record.EntryDescription = "old " + name;
  record.EntryDate = "01/01/01";
  record.EntrySizeX = 1.5F;
  const IndexRecordBytes bytes = EncodeIndexRecord(record);
  return {bytes.begin(), bytes.end()};
}

std::string Concat(const std::vector<std::string>& records) {
  std::string out;
  for (const std::string& r : records) out += r;
  return out;
}

// The slots written to the index, in the order of the writes, counting from 1.
std::vector<std::uint64_t> WrittenSlots(const platform::fake::EventLog& log) {
  const std::string key = platform::fake::FakeFileSystem::Key(IndexPath);
  std::vector<std::uint64_t> slots;
  for (const platform::fake::Event& event : log) {
    const auto* write = std::get_if<platform::fake::RecordWritten>(&event);
    if (write != nullptr && write->path == key)
      slots.push_back(write->offset / kIndexRecordSize + 1);
  }
  return slots;
}

struct Fixture {
  FakePlatform fake;
  platform::fake::FaultyFileSystem files{fake.files};
  std::string program_id;
  HeaderInfo header;

  explicit Fixture(std::string id) : program_id(std::move(id)) {
    fake.files.AddDirectory("C:\\Winner90\\mod1\\sorg");
    header.Description = "NEW";
  }
  IndexOutcome Update() {
    return UpdateProgramIndex(files, fake.messages, {2024, 3, 9}, program_id, header);
  }
  std::string NewRecord() const {
    const IndexRecordBytes bytes =
        EncodeIndexRecord(BuildIndexRecord(program_id, header, {2024, 3, 9}));
    return {bytes.begin(), bytes.end()};
  }
  std::optional<std::string> Index() const { return fake.files.Get(IndexPath); }
};

constexpr int kNew = -1;  // the new record in an expected layout

struct UpdateCase {
  const char* what;
  std::optional<std::vector<std::string>> stored;  // nullopt: no index file
  std::string program_id;
  std::vector<int> layout;  // old record numbers (from 0) or kNew, slot by slot
  // The first slot of each write: the growth past the old end first, then the rest from the
  // place of the new record on; nothing before it.
  std::vector<std::uint64_t> writes;
};

const UpdateCase kUpdateCases[] = {
    {"no file", std::nullopt, "A100", {kNew}, {1}},
    {"empty file", std::vector<std::string>{}, "A100", {kNew}, {1}},
    {"replace in the middle", {{"A100", "B200", "C300"}}, "B200", {0, kNew, 2}, {2}},
    {"insert at the front", {{"A100", "B200", "C300"}}, "A050", {kNew, 0, 1, 2}, {4, 1}},
    {"insert in the middle", {{"A100", "B200", "C300"}}, "B150", {0, kNew, 1, 2}, {4, 2}},
    {"insert before the last", {{"A100", "B200", "C300"}}, "C000", {0, 1, kNew, 2}, {4, 3}},
    {"append", {{"A100", "B200", "C300"}}, "Z999", {0, 1, 2, kNew}, {4}},
    {"lower-case stored name", {{"a100", "B200"}}, "A100", {kNew, 1}, {1}},
    {"padded stored name", {{"  A100", "B200"}}, "A100", {kNew, 1}, {1}},
    {"blank name sorts first", {{"", "B200"}}, "A100", {0, kNew, 1}, {3, 2}},
    {"A1 before A10", {{"A10"}}, "A1", {kNew, 0}, {2, 1}},
    {"A10 after A1", {{"A1", "A2"}}, "A10", {0, kNew, 1}, {3, 2}},
    {"bytes above 0x7F sort last", {{"Z", "\xC9TAU"}}, "\xC0", {0, kNew, 1}, {3, 2}},
    {"unsorted file", {{"C300", "A100", "B200"}}, "B200", {kNew, 0, 1, 2}, {4, 1}},
    {"duplicates: first replaced",
     {{"A100", "B200", "B200", "C300"}},
     "B200",
     {0, kNew, 2, 3},
     {2}},
    {"long id refreshed in place",
     {{"A", "ABCDEFGHIJKL", "B"}},
     "ABCDEFGHIJKLMNO",
     {0, kNew, 2},
     {2}},
    {"id with blanks refreshed", {{"A100", "B200"}}, " B200  ", {0, kNew}, {2}},
};

TEST(UpdateProgramIndexTest, AddsOrReplacesInNameOrder) {
  for (const UpdateCase& c : kUpdateCases) {
    SCOPED_TRACE(c.what);
    Fixture f(c.program_id);
    std::vector<std::string> old;
    if (c.stored) {
      for (const std::string& name : *c.stored) old.push_back(OldRecord(name));
      f.fake.files.Put(IndexPath, Concat(old));
    }
    EXPECT_EQ(f.Update(), IndexOutcome::kUpdated);

    std::vector<std::string> expected;
    for (int slot : c.layout) expected.push_back(slot == kNew ? f.NewRecord() : old.at(slot));
    EXPECT_EQ(f.Index(), Concat(expected));
    EXPECT_EQ(WrittenSlots(f.fake.log), c.writes);
    // The whole update runs under the index's lock, taken right after the open.
    const std::string key = platform::fake::FakeFileSystem::Key(IndexPath);
    auto opened = std::find(f.fake.log.begin(), f.fake.log.end(),
                            platform::fake::Event(platform::fake::FileCalled{
                                platform::fake::FileCall::kOpenRecord, key}));
    ASSERT_NE(opened, f.fake.log.end());
    ASSERT_NE(opened + 1, f.fake.log.end());
    EXPECT_EQ(*(opened + 1), platform::fake::Event(platform::fake::RecordLocked{
                                 key, std::chrono::milliseconds(10000)}));
    EXPECT_FALSE(f.fake.files.IsLocked(IndexPath));  // released at the close
    EXPECT_EQ(f.fake.log.back(), platform::fake::Event(platform::fake::RecordClosed{key}));
    EXPECT_TRUE(EventsOf<MessageShown>(f.fake.log).empty());
  }
}

TEST(UpdateProgramIndexTest, StoresTheIdAsGivenCutToTheNameField) {
  Fixture f("3BRACKET  ");
  EXPECT_EQ(f.Update(), IndexOutcome::kUpdated);
  EXPECT_EQ(f.Index()->substr(0, 12), "3BRACKET    ");
}

TEST(UpdateProgramIndexTest, LeavesADamagedFileUntouched) {
  Fixture f("A100");
  const std::string damaged = OldRecord("B200") + "x";
  f.fake.files.Put(IndexPath, damaged);
  EXPECT_EQ(f.Update(), IndexOutcome::kDamaged);
  EXPECT_EQ(f.Index(), damaged);
  EXPECT_TRUE(WrittenSlots(f.fake.log).empty());
  ASSERT_EQ(EventsOf<MessageShown>(f.fake.log).size(), 1U);
  EXPECT_EQ(EventsOf<MessageShown>(f.fake.log)[0].text,
            "!!! PROBLEM DETECTED WITH INDICE.PRG FILE !!!");
  EXPECT_EQ(EventsOf<MessageShown>(f.fake.log)[0].caption, "Vexa");
  EXPECT_EQ(EventsOf<MessageShown>(f.fake.log)[0].style, platform::box::kExclamation);
}

struct IoFailureCase {
  const char* what;
  bool fail_open;
  bool fail_lock;  // another program holds the index's lock past the wait
  bool fail_write;
  std::string text;
};

TEST(UpdateProgramIndexTest, ReportsAFileThatCannotBeOpenedOrWritten) {
  const IoFailureCase cases[] = {
      {"open", true, false, false,
       "Cannot open the program index C:\\Winner90\\mod1\\sorg\\INDICE.PRG: Permission denied"},
      {"lock", false, true, false,
       "Cannot lock the program index C:\\Winner90\\mod1\\sorg\\INDICE.PRG: another program "
       "holds a lock on it"},
      {"write", false, false, true,
       "Cannot write the program index C:\\Winner90\\mod1\\sorg\\INDICE.PRG: No space left on "
       "device (injected at step 1)"},
  };
  for (const IoFailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f("A050");
    const std::string before = OldRecord("A100") + OldRecord("B200");
    f.fake.files.Put(IndexPath, before);
    if (c.fail_open) f.files.FailPath(IndexPath, {ErrorKind::kAccessDenied, "Permission denied"});
    // Another open of the index holds its lock all along.
    auto holder = f.fake.files.OpenRecordFile(IndexPath);
    ASSERT_TRUE(holder.ok());
    if (c.fail_lock) {
      ASSERT_TRUE((*holder)->LockExclusive(std::chrono::milliseconds(0)).ok());
    }
    if (c.fail_write) f.files.InterruptAt(1, platform::fake::Interruption::kFail);
    EXPECT_EQ(f.Update(), IndexOutcome::kIoError);
    ASSERT_EQ(EventsOf<MessageShown>(f.fake.log).size(), 1U);
    EXPECT_EQ(EventsOf<MessageShown>(f.fake.log)[0].text, c.text);
    EXPECT_EQ(EventsOf<MessageShown>(f.fake.log)[0].caption, "Vexa");
    EXPECT_EQ(EventsOf<MessageShown>(f.fake.log)[0].style, platform::box::kCritical);
    EXPECT_EQ(f.Index(), before);
  }
}

// Stopped at any step (the redo record, the growth, the rest, the removal of the record) by a
// full disk or a crash, its writes torn at page boundaries inside records, an insertion at the
// front of 200 records leaves the old index or the new one once the next program has opened it.
TEST(UpdateProgramIndexTest, AnyInterruptionLeavesTheOldOrTheNewIndexAtTheNextStart) {
  std::string old;
  for (int i = 0; i < 200; ++i) old += OldRecord("B" + std::to_string(1000 + i));
  HeaderInfo header;
  header.Description = "NEW";
  const int torn = vexa::test::ExpectOldOrNewAfterEveryInterruptionOfAnImport(
      old, [&](platform::FileSystem& files, platform::MessageBoxes& messages) {
        return UpdateProgramIndex(files, messages, {2024, 3, 9}, "A050", header);
      });
  EXPECT_GT(torn, 0);  // the tears did leave records made of two until the next start
}

// Counts the reads of each record, over a file of the fakes.
class ReadCountingFile : public platform::RecordFile {
 public:
  explicit ReadCountingFile(platform::RecordFile& file) : file_(file) {}
  std::uint64_t Size() const override { return file_.Size(); }
  Status Read(std::uint64_t offset, std::span<char> out) override {
    ++reads[offset];
    return file_.Read(offset, out);
  }
  Status Write(std::uint64_t offset, std::span<const char> data) override {
    return file_.Write(offset, data);
  }
  Status ReplaceAndClose(std::string_view content) override {
    return file_.ReplaceAndClose(content);
  }
  Status Close() override { return file_.Close(); }
  std::map<std::uint64_t, int> reads;

 private:
  platform::RecordFile& file_;
};

TEST(PlaceRecordTest, ReadsEachRecordAtMostOnce) {
  const std::pair<std::string, IndexChange::Kind> cases[] = {
      {"A050", IndexChange::Kind::kInserted},
      {"C000", IndexChange::Kind::kInserted},
      {"Z999", IndexChange::Kind::kAppended},
      {"D400", IndexChange::Kind::kReplaced},
  };
  for (const auto& [name, kind] : cases) {
    SCOPED_TRACE(name);
    FakePlatform fake;
    fake.files.Put("INDEX", OldRecord("A100") + OldRecord("B200") + OldRecord("C300") +
                                OldRecord("D400") + OldRecord("E500"));
    auto opened = fake.files.OpenRecordFile("INDEX");
    ASSERT_TRUE(opened.ok());
    ReadCountingFile file(**opened);
    IndexRecordBytes record{};
    auto change = PlaceRecord(file, name, record);
    ASSERT_TRUE(change.ok());
    EXPECT_EQ(change->kind, kind);
    for (const auto& [offset, count] : file.reads) EXPECT_EQ(count, 1) << "offset " << offset;
  }
}

}  // namespace
}  // namespace vexa
