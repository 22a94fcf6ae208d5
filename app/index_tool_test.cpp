/*
 * Runs the tool's commands against fake file systems and a fake clock, and compares exit status,
 * both output streams and the files left behind. Tool bundles the fakes: its Run captures one call
 * of RunIndexTool, and WroteAnything searches the event logs of both file systems for signs of
 * writing. Index contents are strings of encoded 82-byte records, put in the wrong order, repeated
 * or followed by stray bytes to make the damaged ones. A cut update is a partly written index with
 * its redo record beside it. The tests build their own fakes, so no state passes from one to the
 * next.
 */
#include "app/index_tool.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "index/index_record.h"
#include "index/index_redo.h"
#include "index/program_index.h"
#include "platform/fake/fake_platform.h"

namespace vexa {
namespace {

using platform::fake::FakeFileSystem;
using platform::fake::FakePlatform;
using ::testing::HasSubstr;
using ::testing::Not;

std::string StoredRecord(const std::string& name, const std::string& description = "") {
  // The result is the raw bytes of one record, so joining several calls with + gives the content
  // of an index file. The date is the same for all of them; units, sizes, markers and code keep
  // the defaults of IndexRecord.
  IndexRecord record;
  record.EntryName = name;
  record.EntryDescription = description;
  record.EntryDate = "08/07/02";
  const IndexRecordBytes bytes = EncodeIndexRecord(record);
  return {bytes.begin(), bytes.end()};
}

struct ToolRun {
  // Holds one run's exit status and its two streams, kept apart so that a test can tell the report
  // from the complaints.
  int status = 0;
  std::string out;
  std::string err;
};

// The host's files are the fake platform's; the machine's own files a second fake.
struct Tool {
  FakePlatform host;
  // Must stay above native: members are built in the order they are declared, and native is given
  // this log when it is built.
  platform::fake::EventLog native_log;
  FakeFileSystem native{native_log};

  // Each call gets new streams, but files and logs live on in the Tool. A later run sees what an
  // earlier one wrote, and WroteAnything covers all runs so far.
  ToolRun Run(std::vector<std::string> args) {
    std::ostringstream out;
    std::ostringstream err;
    ToolRun run;
    run.status = RunIndexTool(args, host.files, native, host.clock, out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
  }
  // Whether anything asked to write or to open for writing.
  bool WroteAnything() const {
    for (const auto* log : {&host.log, &native_log}) {
      for (const platform::fake::Event& event : *log) {
        // get_if gives null for an event of another kind, hence the test before file is used.
        const auto* file = std::get_if<platform::fake::FileCalled>(&event);
        // Locking or closing a record file counts as well as writing, since the commands that only
        // look have no reason to open one. Creating a file is not counted; the test of the repair
        // without --write looks for that itself.
        if ((file != nullptr && file->call == platform::fake::FileCall::kReplace) ||
            platform::fake::Is<platform::fake::RecordWritten>(event) ||
            platform::fake::Is<platform::fake::RecordLocked>(event) ||
            platform::fake::Is<platform::fake::RecordReplaced>(event) ||
            platform::fake::Is<platform::fake::RecordClosed>(event)) {
          return true;
        }
      }
    }
    return false;
  }
};

// One record has every field set, the other only a name and a date, so the table shows given
// values as well as defaults. The sizes cover a whole number, a fraction with no exact binary form
// (0.1) and a negative; the second name starts with spaces, which must survive.
std::string Fixture() {
  IndexRecord flange;
  flange.EntryName = "1flange";
  flange.EntryDescription = "FLANGE 120";
  flange.EntryDate = "03/14/02";
  flange.EntryUnits = 'M';
  flange.EntrySizeX = 120.0F;
  flange.EntrySizeY = 0.1F;
  flange.EntrySizeZ = -2.5F;
  flange.EntryMarkers = 0xA5;
  flange.EntryCode = 'N';
  IndexRecord housing;
  housing.EntryName = "  5HOUSING";
  housing.EntryDate = "11/20/02";
  const IndexRecordBytes a = EncodeIndexRecord(flange);
  const IndexRecordBytes b = EncodeIndexRecord(housing);
  return std::string(a.begin(), a.end()) + std::string(b.begin(), b.end());
}

// The columns are 12 wide for the name and 25 for the description, with two spaces after each. The
// second row shows the defaults: a blank unit, zero sizes, markers A0 and "-" for no code.
const std::string kFixtureTable =
    "Name          Description                Date      U           X          Y          Z  Mk  "
    "Code\n"
    "1flange       FLANGE 120                 03/14/02  M         120        0.1       -2.5  A5  "
    "N\n"
    "  5HOUSING                               11/20/02              0          0          0  A0  "
    "-\n";

TEST(IndexToolTest, ListPrintsOneRowPerRecordWhateverTheReadBlocks) {
  // Blocks of 1, 81 and 83 bytes do not line up with records of 82 bytes, so a record is spread
  // over several reads and has to be put together again.
  for (std::size_t block_limit : {0, 1, 81, 83}) {
    SCOPED_TRACE(block_limit);
    Tool tool;
    tool.native.Put("/tmp/INDICE.PRG", Fixture());
    tool.native.SetInputBlockLimit(block_limit);
    const ToolRun run = tool.Run({"list", "/tmp/INDICE.PRG"});
    EXPECT_EQ(run.status, kToolOk);
    EXPECT_EQ(run.out, kFixtureTable);
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(tool.WroteAnything());
  }
}

TEST(IndexToolTest, FileOnTheCommandLineIsOfThisMachineElseTheHostsIndex) {
  Tool tool;
  // Each file system holds a different program name, so the output tells which of the two was
  // read. The newline in the expected text ties the name to the start of a row.
  tool.host.files.Put(IndexPath, StoredRecord("HOSTPROG"));
  tool.native.Put("/srv/copy.prg", StoredRecord("COPYPROG"));
  EXPECT_THAT(tool.Run({"list"}).out, HasSubstr("\nHOSTPROG "));
  EXPECT_THAT(tool.Run({"list", "/srv/copy.prg"}).out, HasSubstr("\nCOPYPROG "));
  EXPECT_THAT(tool.Run({"check"}).out, HasSubstr(std::string(IndexPath)));
  EXPECT_FALSE(tool.WroteAnything());
}

// check's last line on a damaged file named idx: what to run.
const std::string kFaultsFound =
    "Result: faults found; \"vexa-index repair idx\" shows how they would be mended, "
    "\"vexa-index repair --write idx\" mends them";

// The lines are looked for one by one, so a case lists only those that matter to it, and their
// order in the output is not checked.
struct CheckCase {
  const char* what;
  std::string content;
  int status;
  std::vector<std::string> lines;
};

TEST(IndexToolTest, CheckReportsLengthOrderAndDuplicates) {
  const std::string a = StoredRecord("A100");
  const std::string b = StoredRecord("B200");
  const std::string c = StoredRecord("C300");
  // In "out of order" both C300 before B200 and B200 before A050 are wrong, but only the first
  // pair is reported. In "duplicates by key" the names " a100" and "A100" count as one, so neither
  // case nor a leading space makes a name different. Two equal neighbours still count as
  // ascending.
  const CheckCase cases[] = {
      {"clean",
       a + b + c,
       kToolOk,
       {"Length: 246 bytes, 3 records: a multiple of 82", "Order: ascending", "Duplicates: none",
        "Result: clean"}},
      {"empty", "", kToolOk, {"Length: 0 bytes, 0 records: a multiple of 82", "Result: clean"}},
      {"one byte over",
       a + b + "x",
       kToolFault,
       {"Length: 165 bytes, 2 records: not a multiple of 82 (1 bytes over)", "Order: ascending",
        kFaultsFound}},
      {"out of order",
       a + c + b + StoredRecord("A050"),
       kToolFault,
       {"Order: not ascending: record 2 \"C300\" sorts after record 3 \"B200\"", "Duplicates: none",
        kFaultsFound}},
      {"duplicates by key",
       StoredRecord(" a100") + a + b + StoredRecord("b200") + c,
       kToolFault,
       {"Order: ascending", "Duplicates: \"A100\" in records 1, 2",
        "            \"B200\" in records 3, 4", kFaultsFound}},
      {"duplicates apart",
       b + a + b,
       kToolFault,
       {"Order: not ascending: record 1 \"B200\" sorts after record 2 \"A100\"",
        "Duplicates: \"B200\" in records 1, 3"}},
  };
  for (const CheckCase& cc : cases) {
    SCOPED_TRACE(cc.what);
    Tool tool;
    tool.native.Put("idx", cc.content);
    const ToolRun run = tool.Run({"check", "idx"});
    EXPECT_EQ(run.status, cc.status);
    // The added newline makes the match reach the end of the line, so "Result: clean" cannot match
    // a longer text that starts the same way.
    for (const std::string& line : cc.lines) EXPECT_THAT(run.out, HasSubstr(line + "\n"));
  }
}

TEST(IndexToolTest, CheckShowsTwentyNamesHeldTwiceAndCountsTheRest) {
  std::string content;
  // Name number i lands in records 2i + 1 and 2i + 2, so N19, the twentieth and last one shown, is
  // in 39 and 40. The leading zero keeps the names in text order, so that the only faults are the
  // duplicates.
  for (int i = 0; i < 23; ++i) {
    const std::string name = (i < 10 ? "N0" : "N") + std::to_string(i);
    content += StoredRecord(name) + StoredRecord(name);
  }
  Tool tool;
  tool.native.Put("idx", content);
  const ToolRun run = tool.Run({"check", "idx"});
  EXPECT_EQ(run.status, kToolFault);
  EXPECT_THAT(run.out, HasSubstr("Duplicates: \"N00\" in records 1, 2\n"));
  EXPECT_THAT(run.out, HasSubstr("            \"N19\" in records 39, 40\n"
                                 "            ... (23 names in all)\n"));
  for (const char* unshown : {"\"N20\"", "\"N21\"", "\"N22\""}) {
    EXPECT_THAT(run.out, Not(HasSubstr(unshown)));
  }
}

TEST(IndexToolTest, ListMarksBytesBeyondTheLastRecord) {
  Tool tool;
  // The whole record is still listed on out; the three bytes after it appear only in the message
  // on err and in the exit status.
  tool.native.Put("idx", StoredRecord("A100") + "xyz");
  const ToolRun run = tool.Run({"list", "idx"});
  EXPECT_EQ(run.status, kToolFault);
  EXPECT_THAT(run.out, HasSubstr("\nA100 "));
  EXPECT_THAT(run.err, HasSubstr("3 bytes at the end do not form a whole record"));
}

// Control bytes in the text fields are shown as "\xHH": each record stays one row.
TEST(IndexToolTest, ListShowsControlBytesOfTheFieldsEscaped) {
  IndexRecord odd;
  // The length is given because the text contains a zero byte, at which a plain string literal
  // would end.
  odd.EntryName = std::string("A\0\rB", 4);
  odd.EntryDescription = "TAB\tEND";
  odd.EntryDate = "08/07/02";
  odd.EntryUnits = '\n';
  const IndexRecordBytes bytes = EncodeIndexRecord(odd);
  Tool tool;
  // The second record consists of zero bytes only. It is a whole record, so list shows it escaped
  // and does not call it a fault.
  tool.native.Put("idx", std::string(bytes.begin(), bytes.end()) + std::string(82, '\0'));
  const ToolRun run = tool.Run({"list", "idx"});
  EXPECT_EQ(run.status, kToolOk);
  EXPECT_THAT(run.out, HasSubstr("\nA\\x00\\x0DB    TAB\\x09END"));
  EXPECT_THAT(run.out, HasSubstr("08/07/02  \\x0A  "));
  EXPECT_THAT(run.out, HasSubstr("\n" + std::string("\\x00") + "\\x00"));
  EXPECT_EQ(run.out.find('\0'), std::string::npos);
  // Three line ends are the heading and two rows: neither the carriage return in the name nor the
  // newline in the units field has broken a row.
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 3);
}

// A file system whose every input is endless zeros, like /dev/zero.
class EndlessZeros : public FakeFileSystem {
 public:
  explicit EndlessZeros(platform::fake::EventLog& log) : FakeFileSystem(log) {}
  // The path is ignored: whichever file is asked for, the caller gets a new endless input.
  Result<std::unique_ptr<platform::InputFile>> OpenInput(std::string_view) override {
    struct Zeros : platform::InputFile {
      // Fills the whole buffer every time and so never reports the end of the file. Only a bound
      // on the reading side can stop a loop over it.
      Result<std::size_t> Read(std::span<char> out) override {
        std::fill(out.begin(), out.end(), '\0');
        return out.size();
      }
    };
    return std::unique_ptr<platform::InputFile>(std::make_unique<Zeros>());
  }
};

// An endless file (or a huge one of zeros) is read up to a bound, reported as a fault, and its
// report stays short: no line of millions of record numbers.
TEST(IndexToolTest, AnEndlessFileIsReadUpToABoundAndReportedBriefly) {
  // The default status fits check and list, which report a fault after reading up to the bound.
  // Repair sets its own, as it declines the file altogether.
  struct EndlessCase {
    std::string command;
    std::string where;  // out or err
    std::string text;
    int status = kToolFault;
  };
  const EndlessCase cases[] = {
      {"check", "out", "records: more than an index holds; the rest was not read"},
      {"list", "err", "records, more than an index holds; the rest was not read"},
      {"repair", "err", "records, more than an index holds; it is not repaired", kToolUsage},
  };
  for (const EndlessCase& c : cases) {
    SCOPED_TRACE(c.command);
    // The fakes are built by hand here, because Tool has a plain FakeFileSystem as its native one
    // and EndlessZeros has to take that place.
    FakePlatform host;
    platform::fake::EventLog log;
    EndlessZeros zeros(log);
    std::ostringstream out;
    std::ostringstream err;
    const int status =
        RunIndexTool({{c.command, "/dev/zero"}}, host.files, zeros, host.clock, out, err);
    EXPECT_EQ(status, c.status);
    EXPECT_THAT(c.where == "out" ? out.str() : err.str(), HasSubstr(c.text));
    // All the records have the same name of twelve zero bytes, so there is one duplicate name held
    // by 1048576 records. Ten numbers are shown, then the total; the size limit proves that the
    // others were not printed.
    if (c.command == "check") {
      EXPECT_THAT(out.str(), HasSubstr("Duplicates: \"\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00"
                                       "\\x00\\x00\\x00\\x00\" in records 1, 2, 3"));
      EXPECT_THAT(out.str(), HasSubstr(", 10, ... (1048576 records)\n"));
      EXPECT_LT(out.str().size(), 1000U);
    }
  }
}

// err is a part of the expected message, not the whole of it.
struct ErrorCase {
  std::vector<std::string> args;
  std::string err;
};

TEST(IndexToolTest, UsageErrorsAndUnreadableFilesExitWithTwo) {
  // The usage cases cover a missing, unknown or surplus argument. In {"repair", "a", "--write"}
  // the option is not right after the command, so it counts as a second file, and "--force" is
  // refused as a file name. The other cases name files that do not exist; the bare "list" fails
  // because the host has no index either.
  const ErrorCase cases[] = {
      {{}, "usage: vexa-index list [FILE]"},
      {{"show"}, "usage:"},
      {{"list", "a", "b"}, "usage:"},
      {{"check", "a", "b"}, "usage:"},
      {{"scan"}, "usage:"},
      {{"scan", "s", "ID", "more"}, "usage:"},
      {{"repair", "a", "b"}, "usage:"},
      {{"repair", "--write", "a", "b"}, "usage:"},
      {{"repair", "a", "--write"}, "usage:"},
      {{"repair", "--force"}, "usage:"},
      {{"repair", "/missing"}, "vexa-index: cannot open /missing: No such file or directory"},
      {{"repair", "--write", "/missing"},
       "vexa-index: cannot open /missing: No such file or directory"},
      {{"list", "/missing"}, "vexa-index: cannot open /missing: No such file or directory"},
      {{"check", "/missing"}, "vexa-index: cannot open /missing: No such file or directory"},
      {{"list"}, "cannot open C:\\Winner90\\mod1\\sorg\\INDICE.PRG"},
      {{"scan", "/missing.nc"}, "vexa-index: cannot read /missing.nc: (53)"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    // A new Tool holds no files, so every path in the cases is missing. The empty out checked
    // below shows that no heading or partial report comes before the error.
    Tool tool;
    const ToolRun run = tool.Run(c.args);
    EXPECT_EQ(run.status, kToolUsage);
    EXPECT_EQ(run.out, "");
    EXPECT_THAT(run.err, HasSubstr(c.err));
  }
}

TEST(IndexToolTest, CheckOfTheHostsIndexNamesRepairWithoutAFile) {
  Tool tool;
  // B before A is the fault that makes check suggest a repair. The suggested commands must carry
  // no path, as leaving FILE out is what selects the host's index.
  tool.host.files.Put(IndexPath, StoredRecord("B") + StoredRecord("A"));
  const ToolRun run = tool.Run({"check"});
  EXPECT_EQ(run.status, kToolFault);
  EXPECT_THAT(run.out, ::testing::EndsWith("\"vexa-index repair\" shows how they would be "
                                           "mended, \"vexa-index repair --write\" mends them\n"));
}

// A damaged index: out of order, a name twice, a torn end.
std::string Damaged() {
  // Has the same key as A100 despite its lower case, and a later date: 03/01/24 against 08/07/02,
  // which compared as plain text would come out the other way round. The merge is expected to keep
  // this one, record 4.
  IndexRecord newer;
  newer.EntryName = "a100";
  newer.EntryDate = "03/01/24";
  const IndexRecordBytes bytes = EncodeIndexRecord(newer);
  return StoredRecord("C300") + StoredRecord("A100") + StoredRecord("B200") +
         std::string(bytes.begin(), bytes.end()) + "xyz";
}

TEST(IndexToolTest, RepairWithoutWriteTellsWhatItWouldDoAndChangesNothing) {
  Tool tool;
  // The four keys are C300, A100, B200, A100. The two A100 records keep their order and come to
  // the front, so the plan names C300 and B200 as the ones moved. The exact comparison below also
  // fixes the order of the sections: cut, move, merge, result.
  tool.native.Put("idx", Damaged());
  const ToolRun run = tool.Run({"repair", "idx"});
  EXPECT_EQ(run.status, kToolFault);
  EXPECT_EQ(run.out,
            "Index: idx (4 records and 3 bytes)\n"
            "Would cut: the 3 bytes at the end, after record 4 (not a whole record of 82 bytes)\n"
            "Would move: 2 records into name order: \"C300\" (record 1), \"B200\" (record 3)\n"
            "Would merge: 1 name held by more than one record, keeping each one's newest "
            "record:\n"
            "  \"A100\" in records 2, 4: keeps record 4, dated \"03/01/24\"\n"
            "Result: needs repair; \"vexa-index repair --write idx\" makes it, keeping the "
            "original as idx.<yyyymmdd-hhmmss>.bak\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(tool.native.Get("idx"), Damaged());
  EXPECT_FALSE(tool.WroteAnything());
  // WroteAnything does not count the creation of a file, so this loop makes sure that not even a
  // backup was begun.
  for (const platform::fake::Event& event : tool.native_log) {
    const auto* file = std::get_if<platform::fake::FileCalled>(&event);
    EXPECT_FALSE(file != nullptr && file->call == platform::fake::FileCall::kCreate)
        << platform::fake::Describe(event);
  }
}

TEST(IndexToolTest, RepairWithWriteMendsTheFileKeepsABackupAndCheckThenPasses) {
  Tool tool;
  tool.native.AddDirectory("/shop");
  tool.native.Put("/shop/INDICE.PRG", Damaged());
  const ToolRun run = tool.Run({"repair", "--write", "/shop/INDICE.PRG"});
  EXPECT_EQ(run.status, kToolOk);
  // The first two lines describe the index before the repair. The backup's name comes from the
  // fake clock, which stands at noon on 7 August 2002. Four records less the one merged away leave
  // the three of the last line.
  EXPECT_EQ(run.out,
            "Index: /shop/INDICE.PRG (4 records and 3 bytes)\n"
            "Backup: /shop/INDICE.PRG.20020807-120000.bak (the original 4 records and 3 bytes)\n"
            "Cut: the 3 bytes at the end, after record 4 (not a whole record of 82 bytes)\n"
            "Moved: 2 records into name order: \"C300\" (record 1), \"B200\" (record 3)\n"
            "Merged: 1 name held by more than one record, keeping each one's newest record:\n"
            "  \"A100\" in records 2, 4: kept record 4, dated \"03/01/24\"\n"
            "Result: repaired; 3 records in name order\n");
  // The backup equals the damaged content byte for byte, including the three stray bytes at its
  // end.
  EXPECT_EQ(tool.native.Get("/shop/INDICE.PRG.20020807-120000.bak"), Damaged());
  const ToolRun check = tool.Run({"check", "/shop/INDICE.PRG"});
  EXPECT_EQ(check.status, kToolOk);
  EXPECT_THAT(check.out, HasSubstr("Result: clean\n"));

  // Once clean, a repair leaves it be, and makes no second backup.
  const std::string repaired = *tool.native.Get("/shop/INDICE.PRG");
  const ToolRun again = tool.Run({"repair", "--write", "/shop/INDICE.PRG"});
  EXPECT_EQ(again.status, kToolOk);
  EXPECT_EQ(again.out, "Index: /shop/INDICE.PRG (3 records)\nResult: clean; nothing to repair\n");
  EXPECT_EQ(tool.native.Get("/shop/INDICE.PRG"), repaired);
  // On an index with nothing to repair, the runs with and without --write must print the same
  // text.
  const ToolRun dry = tool.Run({"repair", "/shop/INDICE.PRG"});
  EXPECT_EQ(dry.status, kToolOk);
  EXPECT_EQ(dry.out, again.out);
}

// An update cut in the middle of its write into the index: the second record torn (its first
// half the new record's, its second half the old one's), the redo record beside it.
struct CutUpdate {
  // torn is the file as the cut left it, redo the record beside it, and finished the content the
  // index must have once the update is through.
  std::string torn;
  std::string redo;
  std::string finished;
};

CutUpdate MakeCutUpdate() {
  // The update puts A100 in front of B200 and C300, so every old record moves back by one place
  // and the whole file is rewritten, from 164 to 246 bytes.
  const std::string old = StoredRecord("B200", "OLD B") + StoredRecord("C300", "OLD C");
  const std::string fresh = StoredRecord("A100", "NEW A");
  // The edit starts at offset 0 and reaches to the new length, so its bytes have room for the
  // entire finished content copied in below.
  IndexEdit edit(old.size(), 0, old.size() + fresh.size());
  const std::string finished = fresh + old;
  std::copy(finished.begin(), finished.end(), edit.bytes().begin());
  CutUpdate cut;
  cut.finished = finished;
  // 120 new bytes, 44 old ones and the 82 of fresh make 246, the finished length. The switch from
  // new to old at byte 120 falls inside the second record (82 to 163), and the third place holds
  // A100 again instead of C300. Read as it stands, this index would have a name twice and out of
  // order.
  cut.torn = finished.substr(0, 120) + old.substr(120) + fresh;
  cut.redo = std::string(edit.Sealed());
  return cut;
}

TEST(IndexToolTest, ACutUpdateIsReportedShownFinishedAndFinishedByRepair) {
  const CutUpdate cut = MakeCutUpdate();
  Tool tool;
  tool.native.AddDirectory("/shop");
  tool.native.Put("/shop/INDICE.PRG", cut.torn);
  tool.native.Put("/shop/.INDICE.PRG.redo", cut.redo);
  const std::string pending =
      "Pending: an update was cut before it finished (/shop/.INDICE.PRG.redo); shown as it "
      "leaves the index once finished: \"vexa-index repair --write /shop/INDICE.PRG\" or the "
      "next import finishes it\n";

  // Ascending order and no duplicates, although the torn file has A100 twice: check must be
  // reading the index with the redo record applied. The status is still a fault, because the file
  // itself has not been finished.
  const ToolRun check = tool.Run({"check", "/shop/INDICE.PRG"});
  EXPECT_EQ(check.status, kToolFault);
  EXPECT_THAT(check.out, HasSubstr(pending));
  EXPECT_THAT(check.out, HasSubstr("Length: 246 bytes, 3 records: a multiple of 82\n"
                                   "Order: ascending\nDuplicates: none\n"));
  const ToolRun list = tool.Run({"list", "/shop/INDICE.PRG"});
  EXPECT_EQ(list.status, kToolFault);
  EXPECT_EQ(list.err, pending);
  EXPECT_THAT(list.out, HasSubstr("A100          NEW A"));
  EXPECT_THAT(list.out, HasSubstr("B200          OLD B"));
  const ToolRun dry = tool.Run({"repair", "/shop/INDICE.PRG"});
  EXPECT_EQ(dry.status, kToolFault);
  EXPECT_THAT(dry.out, HasSubstr("Would finish: an update that was cut"));
  // The log keeps the events of all three runs above, so this one test covers check, list and the
  // repair without --write. It has to come before the run that does write.
  EXPECT_FALSE(tool.WroteAnything());

  const ToolRun repair = tool.Run({"repair", "--write", "/shop/INDICE.PRG"});
  EXPECT_EQ(repair.status, kToolOk);
  // There is no backup line: finishing the update left an index in order, so no further repair was
  // made.
  EXPECT_EQ(repair.out,
            "Index: /shop/INDICE.PRG (3 records)\n"
            "Finished: an update that was cut (/shop/.INDICE.PRG.redo)\n"
            "Result: the update that was cut is finished; nothing else to repair\n");
  EXPECT_EQ(tool.native.Get("/shop/INDICE.PRG"), cut.finished);
  EXPECT_FALSE(tool.native.Get("/shop/.INDICE.PRG.redo").has_value());
  EXPECT_EQ(tool.Run({"check", "/shop/INDICE.PRG"}).status, kToolOk);
}

// A redo record that is not whole was made before the index was touched: told, not a fault.
TEST(IndexToolTest, ARedoRecordThatIsNotWholeLeavesTheIndexAsItWas) {
  const CutUpdate cut = MakeCutUpdate();
  Tool tool;
  tool.native.AddDirectory("/shop");
  tool.native.Put("/shop/INDICE.PRG", cut.finished);
  // The first 60 bytes alone do not form a whole redo record, so it must not be applied to the
  // index.
  tool.native.Put("/shop/.INDICE.PRG.redo", cut.redo.substr(0, 60));
  const ToolRun check = tool.Run({"check", "/shop/INDICE.PRG"});
  EXPECT_EQ(check.status, kToolOk);
  EXPECT_THAT(check.out, HasSubstr("Pending: an update was cut before it wrote the index"));
  // Repair has nothing to change in the index here, but it does clear away the leftover redo
  // record; the last two checks confirm both.
  const ToolRun repair = tool.Run({"repair", "--write", "/shop/INDICE.PRG"});
  EXPECT_EQ(repair.status, kToolOk);
  EXPECT_THAT(repair.out, HasSubstr("Removed: what an update cut before it wrote the index left"));
  EXPECT_EQ(tool.native.Get("/shop/INDICE.PRG"), cut.finished);
  EXPECT_FALSE(tool.native.Get("/shop/.INDICE.PRG.redo").has_value());
}

TEST(IndexToolTest, RepairWithoutAFileTakesTheHostsIndex) {
  Tool tool;
  tool.host.files.AddDirectory("C:\\Winner90\\mod1\\sorg");
  tool.host.files.Put(IndexPath, Damaged());
  const ToolRun dry = tool.Run({"repair"});
  EXPECT_EQ(dry.status, kToolFault);
  EXPECT_THAT(dry.out, HasSubstr("\"vexa-index repair --write\" makes it"));
  const ToolRun run = tool.Run({"repair", "--write"});
  EXPECT_EQ(run.status, kToolOk);
  // The backup lies next to the host's index in the host's own file system, under the same naming
  // scheme as for a file given by path.
  EXPECT_EQ(tool.host.files.Get(std::string(IndexPath) + ".20020807-120000.bak"), Damaged());
  EXPECT_EQ(tool.host.files.Get(IndexPath)->size(), 3 * kIndexRecordSize);
}

TEST(IndexToolTest, RepairThatCannotWriteExitsWithThreeAndChangesNothing) {
  struct Case {
    const char* what;
    std::string err;
  };
  const Case cases[] = {
      {"locked",
       "vexa-index: cannot lock idx: another program holds a lock on it; nothing was "
       "changed\n"},
      {"backup there",
       "vexa-index: cannot make the backup of idx: File exists; nothing was "
       "changed\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tool tool;
    tool.native.Put("idx", Damaged());
    // Declared outside the if so that the lock is still held while the tool runs. It is released
    // at the end of the round, before tool and its file system go, as objects are destroyed in
    // reverse order of declaration.
    std::unique_ptr<platform::RecordFile> holder;
    if (std::string(c.what) == "locked") {
      holder = std::move(tool.native.OpenRecordFile("idx").value());
      ASSERT_TRUE(holder->LockExclusive(std::chrono::milliseconds(0)).ok());
    } else {
      // The clock is fixed, so the repair will ask for exactly this backup name. It must give up
      // then and not overwrite the earlier backup.
      tool.native.Put("idx.20020807-120000.bak", "earlier");
    }
    const ToolRun run = tool.Run({"repair", "--write", "idx"});
    EXPECT_EQ(run.status, kToolWriteFailed);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
    // In both cases the failure comes before the index is replaced, so the damaged content must
    // still be there unchanged.
    EXPECT_EQ(tool.native.Get("idx"), Damaged());
  }
}

TEST(IndexToolTest, ScanShowsTheHeaderFactsAndTheRecordWithoutWriting) {
  Tool tool;
  // Gives the scan a unit, three sizes with a fraction and a sign, a comment that becomes the
  // description, and a G81 line with two P words. The ID is passed in lower case and is expected
  // in upper case in the record.
  tool.native.Put("/cnc/srg/3/bracket",
                  "G71 X100.5 Y0.1 Z-2.5\r\nG150 (BRACKET FOR PUMP)\r\nG81 X1 P1 P3\r\n");
  const ToolRun run = tool.Run({"scan", "/cnc/srg/3/bracket", "3bracket"});
  EXPECT_EQ(run.status, kToolOk);
  // Only some lines of the output are checked, each up to its end. The row and the dump describe
  // the same record; the dump's last line starts at 80 and has two bytes, as 82 is five times 16
  // plus 2.
  for (const std::string line : {
           "HasG81:      yes",
           "HasPFlag:    yes",
           "UnitsCode:   \"M\"",
           "Description: \"BRACKET FOR PUMP\"",
           "PFlags:      5",
           "SizeX:       100.5",
           // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one row, written in two parts
           "3BRACKET      BRACKET FOR PUMP           08/07/02  M       100.5        0.1       "
           "-2.5  A5  N",
           " 0: 33 42 52 41 43 4B 45 54 20 20 20 20 20 42 52 41",
           "48: 00 00 00 00 00 4D 00 00 C9 42 CD CC CC 3D 00 00",
           "64: 20 C0 00 00 00 00 01 00 A5 00 4E 00 00 A0 00 4E",
           "80: 0D 0A",
       }) {
    EXPECT_THAT(run.out, HasSubstr(line + "\n"));
  }
  EXPECT_FALSE(tool.WroteAnything());
}

TEST(IndexToolTest, ScanNamesTheRecordAfterTheSourceFileByDefault) {
  Tool tool;
  // With no ID given, the last part of the path is used with its extension and in upper case.
  // BRACKET.NC has ten characters, so two spaces of padding and two of column gap make the four
  // expected below.
  tool.native.Put("/cnc/srg/3/bracket.nc", "G70 X1\n");
  const ToolRun run = tool.Run({"scan", "/cnc/srg/3/bracket.nc"});
  EXPECT_EQ(run.status, kToolOk);
  EXPECT_THAT(run.out, HasSubstr("\nBRACKET.NC    "));
}

}  // namespace
}  // namespace vexa
