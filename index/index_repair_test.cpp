/*
 * Checks the repair of a damaged index in two layers. The planning tests build file content from
 * Record and Concat, pass it to PlanIndexRepair and compare the resulting plan and bytes with
 * fixed tables or, for random files, with answers worked out here by simpler means. The writing
 * tests run WriteIndexRepair on a fake file system, mostly through WriteFixture, with kDamaged as
 * the input and kRepaired as the one right result. Faults are injected by the number of the change
 * to the files at which they strike, so those tests depend on the exact order of the changes a
 * repair makes. CutUpdate supplies the state a crashed import leaves behind, for the tests of
 * finishing it first.
 */
#include "index/index_repair.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "index/index_record.h"
#include "index/program_index.h"
#include "platform/fake/fake_platform.h"
#include "platform/fake/faulty_files.h"
#include "testing/index_crash.h"

namespace vexa {
namespace {

using platform::fake::EventsOf;
using platform::fake::MessageShown;

using platform::fake::FakePlatform;
using platform::fake::Interruption;
using platform::fake::SimulatedCrash;

// A stored record, told apart from every other by its name, date and tag (its description).
std::string Record(const std::string& name, const std::string& date = "01/01/24",
                   const std::string& tag = "") {
  IndexRecord record;
  record.EntryName = name;
  // Without a tag, two records of one name and date come out with the same bytes. A test that must
  // see which of them was kept has to pass a tag.
  record.EntryDescription = tag.empty() ? "of " + name : tag;
  record.EntryDate = date;
  record.EntrySizeX = 2.5F;
  const IndexRecordBytes bytes = EncodeIndexRecord(record);
  // The iterator pair fixes the length, so a zero byte inside the record does not end the string.
  return {bytes.begin(), bytes.end()};
}

std::string Concat(const std::vector<std::string>& records) {
  std::string out;
  for (const std::string& r : records) out += r;
  return out;
}

// The pairs around the window pin its edges: 80 is read as 1980 while 79 is read as 2079. The
// dates that give nullopt fail either on the calendar (02/29/01, 04/31/24) or on the form (a
// blank, a dash, a letter, a ninth character).
TEST(EntryDateOrderTest, ReadsMonthDayYearWithTheCenturyWindow) {
  const std::pair<const char*, std::optional<int>> cases[] = {
      {"03/14/24", 20240314},      {"12/31/99", 19991231},
      {"01/01/80", 19800101},      {"12/31/79", 20791231},
      {"01/01/00", 20000101},      {"02/29/00", 20000229},  // 2000 is a leap year
      {"02/29/96", 19960229},      {"02/29/01", std::nullopt},
      {"04/31/24", std::nullopt},  {"13/01/24", std::nullopt},
      {"00/10/24", std::nullopt},  {"10/00/24", std::nullopt},
      {"3/14/24 ", std::nullopt},  {"03-14-24", std::nullopt},
      {"03/14/2A", std::nullopt},  {"        ", std::nullopt},
      {"03/14/24x", std::nullopt},
  };
  for (const auto& [text, order] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(EntryDateOrder(text), order);
  }
  // The literal is split because "\04" would be read as one octal escape. Split, it gives a zero
  // byte followed by '4', and the explicit length of 8 carries the string past the zero. The field
  // thus has the right length and fails only on its content.
  EXPECT_EQ(EntryDateOrder(std::string("03/14/\0"
                                       "4",
                                       8)),
            std::nullopt);
}

// Two countings meet here: layout counts input records from 0, while moved and merged use the
// plan's record numbers, which count from 1. Each merged entry maps a name key to the numbers
// holding it and the number kept.
struct PlanCase {
  const char* what;
  std::vector<std::string> records;
  std::string tail;                  // bytes after the last whole record
  std::vector<int> layout;           // input positions (from 0), in the repaired file
  std::vector<std::uint64_t> moved;  // record numbers
  std::map<std::string, std::pair<std::vector<std::uint64_t>, std::uint64_t>> merged;
};

// In the last row, records 2 and 4 share the name B and 2 is newer, so D, B, A, C remain from
// records 1, 2, 3 and 5. Sorted, they are input positions 2, 1, 4, 0. At most two of them are
// already in order, so two must move.
TEST(PlanIndexRepairTest, CutsSortsAndKeepsTheNewestOfEachName) {
  // Where several choices of movers are equally small, the rows pin which one is made: for C, B, A
  // the records 1 and 2 move and the last one stays. A planner that kept the first record instead
  // would move just as few and still fail here.
  const PlanCase cases[] = {
      {"clean", {Record("A100"), Record("B200"), Record("C300")}, "", {0, 1, 2}, {}, {}},
      {"empty", {}, "", {}, {}, {}},
      {"a torn tail", {Record("A100"), Record("B200")}, "xyz", {0, 1}, {}, {}},
      {"only a torn tail", {}, std::string(81, 'x'), {}, {}, {}},
      {"one record out of place",
       {Record("C300"), Record("A100"), Record("B200")},
       "",
       {1, 2, 0},
       {1},
       {}},
      {"reversed", {Record("C"), Record("B"), Record("A")}, "", {2, 1, 0}, {1, 2}, {}},
      {"the import's order: A1 before A10, padding and case ignored, high bytes last",
       {Record("\xC9TAU"), Record("a10"), Record("  A1"), Record("Z")},
       "",
       {2, 1, 3, 0},
       {1, 2},
       {}},
      {"a name twice: the newer later",
       {Record("A", "01/01/24", "old"), Record("B"), Record("A", "02/01/24", "new")},
       "",
       {2, 1},
       {2},
       {{"A", {{1, 3}, 3}}}},
      {"a name twice: the newer first, by case and blanks",
       {Record("a", "02/01/24", "new"), Record(" A ", "01/31/24", "old")},
       "",
       {0},
       {},
       {{"A", {{1, 2}, 1}}}},
      {"a tie: the later in the file",
       {Record("A", "05/05/05", "first"), Record("A", "05/05/05", "second"), Record("B")},
       "",
       {1, 2},
       {},
       {{"A", {{1, 2}, 2}}}},
      {"a date that does not read is the oldest",
       {Record("A", "01/01/80", "dated"), Record("A", "xx/yy/zz", "undated")},
       "",
       {0},
       {},
       {{"A", {{1, 2}, 1}}}},
      {"no date reads: the later in the file",
       {Record("A", "", "one"), Record("A", "99/99/99", "two")},
       "",
       {1},
       {},
       {{"A", {{1, 2}, 2}}}},
      {"the century window: 00 after 99",
       {Record("A", "01/01/00", "2000"), Record("A", "12/31/99", "1999")},
       "",
       {0},
       {},
       {{"A", {{1, 2}, 1}}}},
      {"all three at once",
       {Record("D"), Record("B", "03/01/24", "new"), Record("A"), Record("B", "02/01/24", "old"),
        Record("C")},
       std::string(40, '\0'),
       {2, 1, 4, 0},
       {1, 2},
       {{"B", {{2, 4}, 2}}}},
  };
  for (const PlanCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string content = Concat(c.records) + c.tail;
    const RepairPlan plan = PlanIndexRepair(content);
    EXPECT_EQ(plan.records, c.records.size());
    EXPECT_EQ(plan.cut_bytes, c.tail.size());
    std::vector<std::string> expected;
    // The expected file is put together from the input's own strings, so a record that was decoded
    // and encoded again with any difference would show. A wrong position in a row makes at() throw
    // instead of reading past the vector.
    for (int at : c.layout) expected.push_back(c.records.at(static_cast<std::size_t>(at)));
    EXPECT_EQ(plan.repaired, Concat(expected));
    std::vector<std::uint64_t> moved;
    for (const RepairedRecord& record : plan.moved) moved.push_back(record.number);
    // Compared as a list, not a set, so the file order of the moved records is checked as well.
    EXPECT_EQ(moved, c.moved);
    std::map<std::string, std::pair<std::vector<std::uint64_t>, std::uint64_t>> merged;
    for (const MergedName& name : plan.merged) merged[name.key] = {name.numbers, name.kept};
    EXPECT_EQ(merged, c.merged);
    // The expectation hangs on the labels of the rows: a new row that needs no repair must be
    // named here too, and renaming "clean" or "empty" breaks the check.
    EXPECT_EQ(plan.NeedsRepair(), std::string(c.what) != "clean" && std::string(c.what) != "empty");
  }
}

// The name A100 is held by records 2, 3 and 4. Record 2 is kept because 20240101 is above 20230704
// and 20230601, although "07/04/23" is the greatest of the three as text. That leaves b200 before
// A100, and the earlier of the two moves.
TEST(PlanIndexRepairTest, TellsTheNamesAndTheKeptDate) {
  const RepairPlan plan = PlanIndexRepair(Concat(
      {Record("b200"), Record("A100"), Record("A100", "07/04/23"), Record("A100", "06/01/23")}));
  ASSERT_EQ(plan.moved.size(), 1U);
  // The key is in the compared form, upper case, while the record itself still stores b200.
  EXPECT_EQ(plan.moved[0].key, "B200");
  EXPECT_EQ(plan.moved[0].number, 1U);
  ASSERT_EQ(plan.merged.size(), 1U);
  EXPECT_EQ(plan.merged[0].key, "A100");
  // The date is given as stored, MM/DD/YY, not as the number used for comparing.
  EXPECT_EQ(plan.merged[0].kept_date, "01/01/24");
}

// A record whose bytes look odd (control bytes, no line end, a name of blanks) is neither
// dropped nor changed: only its place is.
TEST(PlanIndexRepairTest, KeepsOddRecordsByteForByte) {
  // Apart from the four bytes set next, the whole record is zero bytes, so it has neither a
  // readable date nor a line end.
  std::string odd(kIndexRecordSize, '\0');
  odd.replace(0, 4, "Q\x01\x02Z");
  // Overwrites the first 12 bytes, the name, with blanks and leaves the rest of a normal record.
  // Its key sorts before "A", which is why it comes first in the repaired content.
  const std::string blank_name = std::string(12, ' ') + Record("X").substr(12);
  const std::string content = Concat({odd, Record("A"), blank_name});
  const RepairPlan plan = PlanIndexRepair(content);
  EXPECT_EQ(plan.repaired, blank_name + Record("A") + odd);
  EXPECT_TRUE(plan.merged.empty());
}

// The names of a record: its key in the import's form.
std::vector<std::string> KeysOf(const std::string& content) {
  std::vector<std::string> keys;
  // A tail shorter than a record fails the condition and gives no key, so for a damaged file the
  // keys still line up one to one with its whole records.
  for (std::size_t at = 0; at + kIndexRecordSize <= content.size(); at += kIndexRecordSize) {
    IndexRecordBytes bytes;
    std::copy_n(content.begin() + static_cast<std::ptrdiff_t>(at), kIndexRecordSize, bytes.begin());
    keys.push_back(RecordKey(bytes));
  }
  return keys;
}

// Random damaged files: the repair keeps exactly one record of each name (the newest, the later
// on a tie), each byte for byte, in strictly ascending name order, cuts the tail, moves no
// more records than it must, and finds nothing to do in its own result.
TEST(PlanIndexRepairTest, RandomFilesComeOutInOrderWithOneNewestRecordAName) {
  // A fixed seed, and plain remainders in place of the library's distributions, give the same 200
  // files with every standard library, so a failing round can be run again.
  std::mt19937 random(20240309);
  // Two of these do not read as dates ("13/13/13" and the empty one), and "06/15/79" is the newest
  // of all, being 2079. With so few dates, ties within a name are common.
  const std::vector<std::string> dates = {"01/01/24", "12/31/99", "02/29/00", "13/13/13",
                                          "01/01/80", "06/15/79", ""};
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    const int count = static_cast<int>(random() % 40);
    std::vector<std::string> records;
    for (int i = 0; i < count; ++i) {
      // Eight letters for up to 39 records make shared names frequent. The blank and the lower
      // case below change the stored bytes but not the key, so records merge across different
      // spellings.
      std::string name(1, static_cast<char>('A' + random() % 8));
      if (random() % 3 == 0) name.insert(0, 1, ' ');
      // The letter is the last character whether or not a blank was put before it; adding 32 makes
      // an ASCII capital lower case.
      if (random() % 4 == 0) name[name.size() - 1] = static_cast<char>(name.back() + 32);
      // The running number in the tag makes each record's bytes unique within its file. The checks
      // below rely on that to recognise a kept record by its bytes alone.
      records.push_back(Record(name, dates[random() % dates.size()], "#" + std::to_string(i)));
    }
    // At most 81 bytes. The tail has to stay shorter than a record, or its front would count as a
    // whole record and cut_bytes would no longer equal its length.
    const std::string tail(random() % 3 == 0 ? random() % 82 : 0, 't');
    const std::string content = Concat(records) + tail;
    const RepairPlan plan = PlanIndexRepair(content);

    ASSERT_EQ(plan.repaired.size() % kIndexRecordSize, 0U);
    EXPECT_EQ(plan.cut_bytes, tail.size());
    const std::vector<std::string> keys = KeysOf(plan.repaired);
    // Looks for neighbours that are not strictly ascending, so two equal keys side by side fail as
    // well. Reaching the end proves both the order and that no name is left twice.
    EXPECT_TRUE(std::adjacent_find(keys.begin(), keys.end(), [](const auto& a, const auto& b) {
                  return !IndexKeyLess(a, b);
                }) == keys.end());
    const std::vector<std::string> input_keys = KeysOf(content);
    // Equal sets mean that no name was lost and none was made up. With the strict order above,
    // this leaves exactly one record for each name of the input.
    EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()),
              std::set<std::string>(input_keys.begin(), input_keys.end()));
    for (std::size_t k = 0; k < keys.size(); ++k) {
      const std::string kept = plan.repaired.substr(k * kIndexRecordSize, kIndexRecordSize);
      // The newest of the name, the last one in the file of those as new.
      std::optional<std::size_t> best;
      // A date that does not read becomes -1 below, and since the comparison is >=, such a record
      // can still be chosen when nothing better has come. The same >= lets the later of two equal
      // dates win.
      int best_date = -1;
      for (std::size_t i = 0; i < records.size(); ++i) {
        if (input_keys[i] != keys[k]) continue;
        // The date takes the 8 bytes from offset 38 of the stored record, so this line has to
        // follow any change of the record's layout.
        const int date = EntryDateOrder(records[i].substr(38, 8)).value_or(-1);
        if (date >= best_date) {
          best = i;
          best_date = date;
        }
      }
      ASSERT_TRUE(best.has_value());
      EXPECT_EQ(kept, records[*best]);
    }
    const std::size_t merged_away = records.size() - keys.size();
    std::size_t merged_records = 0;
    // A name held by three records adds two here, as one of them stays.
    for (const MergedName& name : plan.merged) merged_records += name.numbers.size() - 1;
    EXPECT_EQ(merged_records, merged_away);
    // The records that stay keep their order, and no fewer records could move: the rest is a
    // longest run of the kept records, in file order, that is already in name order.
    std::set<std::uint64_t> moved;
    for (const RepairedRecord& record : plan.moved) moved.insert(record.number);
    std::vector<std::string> kept_in_file_order;  // keys of the kept records, by file position
    std::set<std::string> kept_bytes;
    for (std::size_t k = 0; k < keys.size(); ++k) {
      kept_bytes.insert(plan.repaired.substr(k * kIndexRecordSize, kIndexRecordSize));
    }
    std::vector<std::string> staying;
    for (std::size_t i = 0; i < records.size(); ++i) {
      // Passes over the records merged away; they are neither moved nor staying and must not enter
      // the count of the longest run.
      if (kept_bytes.count(records[i]) == 0) continue;
      kept_in_file_order.push_back(input_keys[i]);
      // Record numbers count from 1 and i from 0.
      if (moved.count(i + 1) == 0) staying.push_back(input_keys[i]);
    }
    EXPECT_TRUE(std::is_sorted(staying.begin(), staying.end(),
                               [](const auto& a, const auto& b) { return IndexKeyLess(a, b); }));
    // The plain quadratic search for the longest ascending run, as an independent measure of how
    // few records can move. For the kept keys C, A, B the runs are 1, 1, 2, so the longest is 2
    // and 3 - 2 = 1 record has to move.
    std::vector<std::size_t> run(kept_in_file_order.size(), 1);  // longest run ending at i
    std::size_t longest = 0;
    for (std::size_t i = 0; i < run.size(); ++i) {
      for (std::size_t j = 0; j < i; ++j) {
        if (IndexKeyLess(kept_in_file_order[j], kept_in_file_order[i])) {
          run[i] = std::max(run[i], run[j] + 1);
        }
      }
      longest = std::max(longest, run[i]);
    }
    // Checks the number moved, not which ones, as several longest runs may exist. The sorted check
    // on the staying records shows that the choice made is a valid one.
    EXPECT_EQ(plan.moved.size(), kept_in_file_order.size() - longest);
    EXPECT_FALSE(PlanIndexRepair(plan.repaired).NeedsRepair());
  }
}

TEST(IndexBackupPathTest, DatesTheNameBesideTheFile) {
  // 3723 seconds are 01:02:03, and the single-digit month, day, hour, minute and second must each
  // be padded to two digits.
  EXPECT_EQ(
      IndexBackupPath("C:\\Winner90\\mod1\\sorg\\INDICE.PRG", {2024, 3, 9}, 3600 + 2 * 60 + 3),
      "C:\\Winner90\\mod1\\sorg\\INDICE.PRG.20240309-010203.bak");
  // 86399 is the last second of a day, 23:59:59.
  EXPECT_EQ(IndexBackupPath("idx", {1999, 12, 31}, 86399), "idx.19991231-235959.bak");
}

// ---- the repair with writing ------------------------------------------------------------------

constexpr const char* kPath = "C:\\Shop\\INDICE.PRG";
constexpr const char* kBackup = "C:\\Shop\\INDICE.PRG.20020807-120000.bak";  // the fake clock

// The repair goes through the fault-injecting wrapper, while Index and Backup look at the fake
// files directly, so looking is neither interrupted nor counted as a step of the repair. files
// refers to fake.files and so must be declared after fake.
struct WriteFixture {
  FakePlatform fake;
  platform::fake::FaultyFileSystem files{fake.files};

  WriteFixture() { fake.files.AddDirectory("C:\\Shop"); }
  RepairRun Repair() { return WriteIndexRepair(files, kPath, fake.clock); }
  std::optional<std::string> Index() const { return fake.files.Get(kPath); }
  std::optional<std::string> Backup() const { return fake.files.Get(kBackup); }
};

// Holds all three kinds of damage: C300 stands before A100, A100 is there twice with the newer one
// last, and four bytes follow the last whole record.
const std::string kDamaged = Concat({Record("C300"), Record("A100", "01/02/24"), Record("B200"),
                                     Record("A100", "01/03/24")}) +
                             "torn";
const std::string kRepaired = Concat({Record("A100", "01/03/24"), Record("B200"), Record("C300")});

TEST(WriteIndexRepairTest, BacksUpUnderTheLockThenReplacesTheFileWhole) {
  WriteFixture f;
  f.fake.files.Put(kPath, kDamaged);
  const RepairRun run = f.Repair();
  // The reason is streamed only when the assertion fails, and then failure holds a value, so
  // reading it here is never done on an empty optional.
  ASSERT_FALSE(run.failure.has_value()) << run.failure->error.reason;
  EXPECT_EQ(run.backup_path, kBackup);
  EXPECT_EQ(f.Backup(), kDamaged);
  EXPECT_EQ(f.Index(), kRepaired);
  using platform::fake::ChangePoint;
  using platform::fake::FileChange;
  // The list is compared whole: the backup comes first, the replacement second, and there is no
  // third change to the files.
  EXPECT_EQ(
      EventsOf<ChangePoint>(f.files.log()),
      (std::vector<ChangePoint>{{FileChange::kCreate, kBackup}, {FileChange::kReplace, kPath}}));
  // The lock is taken right after the open, and held until the replacement closes the file.
  const std::string key = platform::fake::FakeFileSystem::Key(kPath);
  std::vector<platform::fake::Event> index_steps;
  // Keeps only creations and the writes, locks, replacements and closes of record files. Writes
  // are let through on purpose: a repair that patched the index in place would add an event and
  // fail the comparison.
  for (const platform::fake::Event& event : f.fake.log) {
    const auto* file = std::get_if<platform::fake::FileCalled>(&event);
    const bool created = file != nullptr && file->call == platform::fake::FileCall::kCreate;
    if (created || platform::fake::Is<platform::fake::RecordWritten>(event) ||
        platform::fake::Is<platform::fake::RecordLocked>(event) ||
        platform::fake::Is<platform::fake::RecordReplaced>(event) ||
        platform::fake::Is<platform::fake::RecordClosed>(event)) {
      index_steps.push_back(event);
    }
  }
  EXPECT_EQ(index_steps,
            (std::vector<platform::fake::Event>{
                platform::fake::RecordLocked{key, std::chrono::milliseconds(10000)},
                platform::fake::FileCalled{platform::fake::FileCall::kCreate,
                                           platform::fake::FakeFileSystem::Key(kBackup)},
                platform::fake::RecordReplaced{key, kRepaired.size()},
                platform::fake::RecordClosed{key}}));
  EXPECT_FALSE(f.fake.files.IsLocked(kPath));
}

TEST(WriteIndexRepairTest, LeavesACleanFileAsItIsWithoutABackup) {
  WriteFixture f;
  f.fake.files.Put(kPath, kRepaired);
  const RepairRun run = f.Repair();
  EXPECT_FALSE(run.failure.has_value());
  EXPECT_TRUE(run.backup_path.empty());
  EXPECT_FALSE(run.plan.NeedsRepair());
  EXPECT_EQ(f.Index(), kRepaired);
  // Not one change was even attempted, which is stronger than finding the content equal
  // afterwards.
  EXPECT_EQ(f.files.points(), 0);
  EXPECT_FALSE(f.Backup().has_value());
  EXPECT_FALSE(f.fake.files.IsLocked(kPath));
}

// Each case stops the repair at a different step before the replacement, so the index must still
// be what it was: the damaged content or, where there was no file, none.
TEST(WriteIndexRepairTest, ChangesNothingWhenItCannotOpenLockOrBackUp) {
  struct Case {
    const char* what;
    RepairFailure::Step step;
    ErrorKind kind;
  };
  const Case cases[] = {
      {"missing", RepairFailure::Step::kOpen, ErrorKind::kNotFound},
      {"locked", RepairFailure::Step::kLock, ErrorKind::kAccessDenied},
      {"backup there", RepairFailure::Step::kBackup, ErrorKind::kExists},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFixture f;
    // Declared after the fixture, so it is destroyed before the fake file system it came from. It
    // must live through the repair, because the lock is held by this open file.
    std::unique_ptr<platform::RecordFile> holder;
    if (c.step != RepairFailure::Step::kOpen) f.fake.files.Put(kPath, kDamaged);
    if (c.step == RepairFailure::Step::kLock) {
      holder = std::move(f.fake.files.OpenRecordFile(kPath).value());
      ASSERT_TRUE(holder->LockExclusive(std::chrono::milliseconds(0)).ok());
    }
    // A file already bearing the backup's name must make the repair stop, not be overwritten: its
    // content is checked below.
    if (c.step == RepairFailure::Step::kBackup) f.fake.files.Put(kBackup, "earlier");
    const RepairRun run = f.Repair();
    ASSERT_TRUE(run.failure.has_value());
    EXPECT_EQ(run.failure->step, c.step);
    EXPECT_EQ(run.failure->error.kind, c.kind);
    // Empty also where a file of that name exists, because this run did not make it.
    EXPECT_TRUE(run.backup_path.empty());
    EXPECT_EQ(f.Index(),
              c.step == RepairFailure::Step::kOpen ? std::nullopt : std::optional(kDamaged));
    EXPECT_EQ(f.Backup(), c.step == RepairFailure::Step::kBackup
                              ? std::optional<std::string>("earlier")
                              : std::nullopt);
    // In the locked case the lock still belongs to holder, so finding it held says nothing about
    // the repair.
    if (c.step != RepairFailure::Step::kLock) {
      EXPECT_FALSE(f.fake.files.IsLocked(kPath));
    }
  }
}

// A fault at each write (a full disk, a torn write, a crash there): the index holds the old
// content or the repaired one, never anything between; a backup, when there is one, holds the
// original bytes whole; and the index is replaced only once the backup is there.
TEST(WriteIndexRepairTest, EveryInterruptionLeavesTheOldOrTheNewIndex) {
  constexpr int kPoints = 2;  // the backup, the replacement
  for (Interruption how : {Interruption::kFail, Interruption::kTornFail, Interruption::kCrash}) {
    // The round past kPoints is never interrupted. It shows that a repair has no further change at
    // which it could be stopped, and that it then ends with the repaired content.
    for (int point = 1; point <= kPoints + 1; ++point) {
      SCOPED_TRACE("interruption " + std::to_string(static_cast<int>(how)) + " at " +
                   std::to_string(point));
      WriteFixture f;
      f.fake.files.Put(kPath, kDamaged);
      f.files.InterruptAt(point, how);
      // Stays empty after a simulated crash, since the exception leaves Repair before it can
      // return. The checks on the result are therefore made only when there is one.
      std::optional<RepairRun> run;
      try {
        run = f.Repair();
      } catch (const SimulatedCrash& crash) {
        EXPECT_EQ(crash.point, point);
      }
      const bool interrupted = point <= kPoints;
      EXPECT_EQ(f.files.crashed(), interrupted && how == Interruption::kCrash);
      if (run) {
        EXPECT_EQ(run->failure.has_value(), interrupted);
      }
      const std::optional<std::string> index = f.Index();
      ASSERT_TRUE(index.has_value());
      EXPECT_TRUE(*index == kDamaged || *index == kRepaired);
      EXPECT_EQ(*index == kRepaired, !interrupted);
      const std::optional<std::string> backup = f.Backup();
      // A backup cut off while being made, even by a torn write, must leave no file at all. From
      // the second point on it is there whole.
      EXPECT_EQ(backup.has_value(), point > 1);
      if (backup) {
        EXPECT_EQ(*backup, kDamaged);
      }
      if (run && run->failure) {
        EXPECT_EQ(run->failure->step,
                  point == 1 ? RepairFailure::Step::kBackup : RepairFailure::Step::kReplace);
        // When the replacement fails, the result still names the backup, since that was already
        // made.
        EXPECT_EQ(run->backup_path, point == 1 ? "" : kBackup);
      }
      EXPECT_FALSE(f.fake.files.IsLocked(kPath));  // closed on every path (by the system too)
    }
  }
}

IndexRecordBytes Bytes(const std::string& record) {
  // record must be at least one record long, as Record makes it, for the copy takes a fixed number
  // of bytes.
  IndexRecordBytes bytes{};
  std::copy_n(record.begin(), bytes.size(), bytes.begin());
  return bytes;
}

// An index left by an update that a crash cut in the middle of its write into the index (a
// record made of two), with its redo record beside it, and holding a name twice from before.
std::pair<std::string, std::string> CutUpdate() {
  std::string stored;
  for (int i = 0; i < 100; ++i) stored += Record("B" + std::to_string(1000 + i));
  // Breaks the order and repeats a name, but at the far end. PlaceRecord stops at the first slot
  // whose key is greater than A050, which is slot 1, and so plans its insertion without regard to
  // this record.
  stored += Record("B1050", "01/05/24", "twice");
  FakePlatform fake;
  fake.files.AddDirectory("C:\\Shop");
  fake.files.Put(kPath, stored);
  platform::fake::FaultyFileSystem files(fake.files);
  files.InterruptAt(3, Interruption::kCrash);  // the redo record, the growth, then the rest
  auto file = files.OpenRecordFile(kPath);
  EXPECT_TRUE(file.ok());
  // Inserting before the first of 101 records rewrites the file from its start, with each old
  // record one slot further on. A crash within that write leaves new bytes in front of old ones.
  Result<IndexChange> change = PlaceRecord(**file, "A050", Bytes(Record("A050")));
  EXPECT_TRUE(change.ok() && change->edit.has_value());
  try {
    (void)CommitEdit(files, kPath, **file, *change->edit);
  } catch (const SimulatedCrash&) {
  }
  // Both files are read after the crash: the half-written index and the redo record from which the
  // update can be finished.
  return {*fake.files.Get(kPath), *fake.files.Get(RedoPath(kPath))};
}

// A repair finishes an update that was cut before it plans anything, so that it never keeps a
// record made of two; stopped at any step, the finishing writes torn too, the index is the
// finished update or its repair once the next program has opened it.
TEST(WriteIndexRepairTest, FinishesACutUpdateFirstWhereverItStops) {
  const std::pair<std::string, std::string> cut_update = CutUpdate();
  const std::string& cut = cut_update.first;
  const std::string& redo = cut_update.second;
  {
    WriteFixture f;
    f.fake.files.Put(kPath, cut);
    f.fake.files.Put(RedoPath(kPath), redo);
    const RepairRun run = f.Repair();
    ASSERT_FALSE(run.failure.has_value());
    EXPECT_EQ(run.finished, Finished::kFinished);
    // Once A050 is in, B1050 stands at slots 52 and 102. The planning must have run on the
    // finished content to find this name and no other merged.
    ASSERT_EQ(run.plan.merged.size(), 1U);  // B1050, held twice before the update
    EXPECT_EQ(KeysOf(*f.Index()).front(), "A050");
    EXPECT_FALSE(f.fake.files.Get(RedoPath(kPath)).has_value());
  }
  vexa::test::ExpectOldOrNewAfterEveryInterruption(
      kPath,
      [&](platform::fake::FakeFileSystem& files) {
        files.AddDirectory("C:\\Shop");
        files.Put(kPath, cut);
        files.Put(RedoPath(kPath), redo);
      },
      [&](platform::FileSystem& files) {
        // A new log and clock for each run, so no time or event carries over from one interruption
        // to the next. The clock writes to the log and is declared after it.
        platform::fake::EventLog log;
        platform::fake::FakeClock clock(log);
        return !WriteIndexRepair(files, kPath, clock).failure.has_value();
      });
}

// After a repair, the index passes as an import keeps it, and an import updates it as usual.
TEST(WriteIndexRepairTest, AnImportThenUpdatesTheRepairedIndexAsUsual) {
  FakePlatform fake;
  fake.files.AddDirectory("C:\\Winner90\\mod1\\sorg");
  // With the four extra bytes still there, PlaceRecord would return no edit and the import would
  // report the index as damaged. The repair has to cut them for the updates below to go through.
  fake.files.Put(IndexPath, kDamaged);
  ASSERT_FALSE(WriteIndexRepair(fake.files, IndexPath, fake.clock).failure.has_value());
  HeaderInfo header;
  header.Description = "NEW";
  // B100 is new and goes in between A100 and B200, whereas the A100 of the next call takes the
  // place of the record already there. Hence four names at the end, not five.
  EXPECT_EQ(UpdateProgramIndex(fake.files, fake.messages, {2024, 3, 9}, "B100", header),
            IndexOutcome::kUpdated);
  EXPECT_EQ(UpdateProgramIndex(fake.files, fake.messages, {2024, 3, 9}, "A100", header),
            IndexOutcome::kUpdated);
  const std::vector<std::string> keys = KeysOf(*fake.files.Get(IndexPath));
  EXPECT_EQ(keys, (std::vector<std::string>{"A100", "B100", "B200", "C300"}));
  // UpdateProgramIndex shows a message for a damaged index and for a failed read or write, so an
  // empty list rules out both.
  EXPECT_TRUE(EventsOf<MessageShown>(fake.log).empty());
}

}  // namespace
}  // namespace vexa
