/*
 * Serves the commands of a program index tool. RunIndexTool matches the command word and the
 * number of arguments, then hands over to one function a command, whose return value is the exit
 * status. List, check and the repair without --write go the same way: choose the path and the file
 * system it belongs to, open the index, then read its records and print. Repair with --write
 * leaves the work on the files to WriteIndexRepair and reports the outcome. Scan opens no index:
 * it builds a record in memory from a source file and prints it. Failures that stop a command go
 * to err.
 */
#include "app/index_tool.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <ostream>
#include <vector>

#include "base/ansi_text.h"
#include "base/control_bytes.h"
#include "base/trim.h"
#include "index/index_check.h"
#include "index/index_record.h"
#include "index/index_redo.h"
#include "index/index_repair.h"
#include "index/program_index.h"
#include "scan/header_analysis.h"
#include "scan/line_scanner.h"

namespace vexa {
namespace {

using platform::FileSystem;
using platform::InputFile;
using Args = std::span<const std::string>;

// What check shows of the duplicate names: this many names, this many record numbers a name.
constexpr std::size_t kShownDuplicateNames = 20;
// PrintNumbers uses the same limit for the record numbers of a merged name.
constexpr std::size_t kShownDuplicateNumbers = 10;

constexpr std::string_view kUsage =
    "usage: vexa-index list [FILE]       the records of an index file as a table\n"
    "       vexa-index check [FILE]      record length, name order and duplicate names\n"
    "       vexa-index repair [--write] [FILE]\n"
    "                                    what a repair would do (cut a torn end, put the\n"
    "                                    records in name order, keep the newest record of a\n"
    "                                    name held twice); with --write, do it, keeping the\n"
    "                                    original as FILE.<yyyymmdd-hhmmss>.bak\n"
    "       vexa-index scan SOURCE [ID]  the header facts of a G-code source and the record\n"
    "                                    an import would write for it (ID defaults to the\n"
    "                                    source's file name)\n"
    "FILE defaults to the host's index; only repair --write writes.\n";

// What check and repair tell the operator to run: the command for the index they were given.
std::string RepairCommand(std::string_view options, const std::string& file_argument) {
  // The option comes before the file because RunIndexTool takes --write only as the argument right
  // after "repair". With "--write" and idx the result is "vexa-index repair --write idx"; with
  // both empty it is "vexa-index repair", which means the host's index.
  std::string command = "vexa-index repair";
  if (!options.empty()) command += " " + std::string(options);
  if (!file_argument.empty()) command += " " + file_argument;
  return command;
}

// ---- the index chosen, opened and read (index/index_check.h) ---------------------------

struct IndexSource {
  std::string path;  // as shown in messages
  // Borrowed from the caller and not owned. A path has a meaning only in its own file system, so
  // the two travel together and later steps cannot mix them up.
  FileSystem& files;
};

// FILE from the command line is a path of this machine; without it, the host's fixed index.
IndexSource ChooseIndex(Args args, FileSystem& host_files, FileSystem& native_files) {
  // args[0] is the command word, so FILE, if given, is args[1]. RepairIndex drops one argument
  // beforehand to keep to this layout.
  if (args.size() > 1) return {args[1], native_files};
  return {std::string(IndexPath), host_files};
}

// Opens the chosen index for reading; reports a failure on err (in is then null).
OpenedIndex OpenIndex(const IndexSource& source, std::ostream& err) {
  // A redo record beside the index is looked at as part of opening, so an open can fail on either
  // file, and each failure names the path it concerns. The result is returned in both cases;
  // callers must test its in pointer before they read.
  OpenedIndex index = OpenIndexToLook(source.files, source.path);
  if (index.failure == OpenedIndex::Failure::kOpen) {
    err << "vexa-index: cannot open " << source.path << ": " << index.error.reason << '\n';
  } else if (index.failure == OpenedIndex::Failure::kReadRedo) {
    err << "vexa-index: cannot read " << RedoPath(source.path) << ": " << index.error.reason
        << '\n';
  }
  return index;
}

// What check and list say of an update that was cut.
void ReportPending(const IndexSource& source, PendingUpdate::Kind pending,
                   const std::string& repair_command, std::ostream& out) {
  // With a complete redo record the records shown are those of the finished update, while the file
  // still waits for it, so callers count this as a fault. An incomplete one leaves the index as it
  // was and is only mentioned. For any other kind nothing is printed.
  if (pending == PendingUpdate::Kind::kComplete) {
    out << "Pending: an update was cut before it finished (" << RedoPath(source.path)
        << "); shown as it leaves the index once finished: \"" << repair_command
        << "\" or the next import finishes it\n";
  } else if (pending == PendingUpdate::Kind::kIncomplete) {
    out << "Pending: an update was cut before it wrote the index (" << RedoPath(source.path)
        << "); the index is as it was, and the next import or repair removes what it left\n";
  }
}

// Streams an opened index through visit; reports a failure on err.
std::optional<GridSummary> VisitIndex(const IndexSource& source, InputFile& in,
                                      const RecordVisitor& visit, std::ostream& err) {
  // An empty result means that reading failed. Too many records or stray bytes at the end are not
  // failures here: they come back in the summary, and the caller decides what they mean for its
  // status.
  Result<GridSummary> summary = ForEachRecord(in, visit);
  if (!summary.ok()) {
    err << "vexa-index: cannot read " << source.path << ": " << summary.error().reason << '\n';
    return std::nullopt;
  }
  return summary.value();
}

// ---- the table ----------------------------------------------------------------------------

std::string PadRight(std::string text, std::size_t width) {
  // Text longer than the width is kept whole, so a long value pushes the columns after it to the
  // right instead of losing characters.
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

// Aligns numbers on their right edge: "0.1" at width 10 gets seven spaces in front. Longer text is
// kept whole, as in PadRight.
std::string PadLeft(std::string text, std::size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

// The shortest text that reads back as the same float.
std::string FormatSize(float value) {
  // to_chars without a precision picks the shortest form that reads back unchanged, so 0.1F prints
  // as 0.1 and not as 0.100000001. It writes no terminating zero, which is why the string is built
  // from the range up to end.
  std::array<char, 32> buffer{};
  auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return ec == std::errc() ? std::string(buffer.data(), end) : std::string("?");
}

// The high four bits pick the first digit and the low four the second: 0xA5 gives 10 and 5, so
// "A5". There are always two digits, which keeps the columns of the table and the dump aligned.
std::string Hex2(std::uint8_t value) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  return {kDigits[value >> 4U], kDigits[value & 0x0FU]};
}

// A printable code is shown as its character, so 0x4E prints as N. Space is left out of that range
// because it would make the column look empty; it prints as 0x20, and control codes or bytes from
// 0x7F up print as hex too.
std::string FormatCode(std::uint8_t code) {
  if (code == kCodeNone) return "-";
  if (code > 0x20 && code < 0x7F) return std::string(1, static_cast<char>(code));
  return "0x" + Hex2(code);
}

// Shared by the headings and the rows for the three sizes. It is a minimum: a value such as
// -1.1754944e-38 takes 14 characters and shifts the rest of its row.
constexpr std::size_t kSizeWidth = 10;

std::string TableHeader() {
  // The widths and the gaps must match those in TableRow; a change to one needs the same change in
  // the other, or the headings drift off their columns.
  return PadRight("Name", index_field::kNameSize) + "  " +
         PadRight("Description", index_field::kDescriptionSize) + "  " +
         PadRight("Date", index_field::kDateSize) + "  U  " + PadLeft("X", kSizeWidth) + " " +
         PadLeft("Y", kSizeWidth) + " " + PadLeft("Z", kSizeWidth) + "  Mk  Code";
}

std::string TableRow(const IndexRecord& record) {
  // The order of the steps matters. Trimming first drops the padding spaces at the end of the
  // field but keeps leading ones, which are part of the name; escaping next turns control bytes
  // into visible text; padding last measures the text as shown. The unit is a single character,
  // viewed as a string of length one so that it can be escaped as well: a newline there would
  // otherwise split the row.
  return PadRight(EscapeControlBytes(TrimRight(record.EntryName, kSpaces)),
                  index_field::kNameSize) +
         "  " +
         PadRight(EscapeControlBytes(TrimRight(record.EntryDescription, kSpaces)),
                  index_field::kDescriptionSize) +
         "  " + PadRight(EscapeControlBytes(record.EntryDate), index_field::kDateSize) + "  " +
         EscapeControlBytes(std::string_view(&record.EntryUnits, 1)) + "  " +
         PadLeft(FormatSize(record.EntrySizeX), kSizeWidth) + " " +
         PadLeft(FormatSize(record.EntrySizeY), kSizeWidth) + " " +
         PadLeft(FormatSize(record.EntrySizeZ), kSizeWidth) + "  " + Hex2(record.EntryMarkers) +
         "  " + FormatCode(record.EntryCode);
}

void ReportOverLimit(const IndexSource& source, std::ostream& out) {
  out << "vexa-index: " << source.path << " holds more than " << kMaxIndexRecords
      << " records, more than an index holds; the rest was not read\n";
}

// Both callers of a summary look at the record limit first, since the extra bytes say something
// about the end of the file only when the end was reached.
void ReportExtraBytes(const IndexSource& source, const GridSummary& summary, std::ostream& out) {
  out << source.path << ": " << summary.extra_bytes
      << " bytes at the end do not form a whole record of " << kIndexRecordSize << " bytes\n";
}

int ListIndex(Args args, FileSystem& host_files, FileSystem& native_files, std::ostream& out,
              std::ostream& err) {
  const IndexSource source = ChooseIndex(args, host_files, native_files);
  OpenedIndex index = OpenIndex(source, err);
  if (!index.in) return kToolUsage;
  const std::string file_argument = args.size() > 1 ? args[1] : std::string();
  // The notice goes to err, unlike in check, so that out holds nothing but the table and can be
  // piped to another program.
  ReportPending(source, index.pending, RepairCommand("--write", file_argument), err);
  out << TableHeader() << '\n';
  // Each row is written while the index is being read, so the table is never held in memory as a
  // whole.
  auto summary = VisitIndex(
      source, *index.in,
      [&out](std::uint64_t, RecordView record) {
        out << TableRow(DecodeIndexRecord(record)) << '\n';
      },
      err);
  if (!summary) return kToolUsage;
  // Returns before the extra bytes are looked at, because the rest of the file was not read.
  if (summary->over_limit) {
    ReportOverLimit(source, err);
    return kToolFault;
  }
  if (summary->extra_bytes != 0) ReportExtraBytes(source, *summary, err);
  // An incomplete redo record does not count against the index, as the update behind it had not
  // yet touched the file. Order and duplicate names are not judged here; that is left to check.
  const bool clean = summary->extra_bytes == 0 && index.pending != PendingUpdate::Kind::kComplete;
  return clean ? kToolOk : kToolFault;
}

// ---- check --------------------------------------------------------------------------------

bool ReportLength(const GridSummary& summary, std::ostream& out) {
  // Past the limit the true length is unknown, so the bytes of the records read are given as a
  // lower bound.
  if (summary.over_limit) {
    out << "Length: more than " << summary.records * kIndexRecordSize << " bytes, "
        << summary.records << " records: more than an index holds; the rest was not read\n";
    return false;
  }
  // Rebuilds the file's length from what was read: 2 records and 1 stray byte give 2 * 82 + 1 =
  // 165.
  const std::uint64_t length = summary.records * kIndexRecordSize + summary.extra_bytes;
  out << "Length: " << length << " bytes, " << summary.records << " records: ";
  if (summary.extra_bytes == 0) {
    out << "a multiple of " << kIndexRecordSize << "\n";
    return true;
  }
  out << "not a multiple of " << kIndexRecordSize << " (" << summary.extra_bytes
      << " bytes over)\n";
  return false;
}

bool ReportOrder(const IndexCheck& check, std::ostream& out) {
  if (!check.order_fault()) {
    out << "Order: ascending\n";
    return true;
  }
  // Names one pair of neighbours only. For A100, C300, B200, A050 that is records 2 and 3,
  // although the last two are out of order as well. The keys printed are the forms that are
  // compared, which can differ from the stored names in case and leading spaces.
  const OrderFault& fault = *check.order_fault();
  out << "Order: not ascending: record " << fault.number << " \"" << EscapeControlBytes(fault.key)
      << "\" sorts after record " << fault.number + 1 << " \"" << EscapeControlBytes(fault.next_key)
      << "\"\n";
  return false;
}

// The names held by more than one record, in name order, each with its record numbers; at most
// kShownDuplicateNames names and kShownDuplicateNumbers numbers a name are shown.
bool ReportDuplicates(IndexCheck& check, std::ostream& out) {
  // The limits bound only what is returned for display. The fields count and records still hold
  // the full totals, and comparing them with the sizes of the lists below tells whether something
  // was left out.
  const Duplicates duplicates = check.FindDuplicates(kShownDuplicateNames, kShownDuplicateNumbers);
  for (std::size_t n = 0; n < duplicates.names.size(); ++n) {
    const DuplicateName& name = duplicates.names[n];
    // The blank label is as wide as "Duplicates:", eleven characters, so that the names line up
    // below each other.
    out << (n == 0 ? "Duplicates:" : "           ") << " \"" << EscapeControlBytes(name.key)
        << "\" in records";
    for (std::size_t i = 0; i < name.numbers.size(); ++i) {
      out << (i == 0 ? " " : ", ") << name.numbers[i];
    }
    if (name.numbers.size() < name.records) out << ", ... (" << name.records << " records)";
    out << '\n';
  }
  // With 23 names held twice, 20 are listed and this line adds "(23 names in all)".
  if (duplicates.count > duplicates.names.size()) {
    out << "            ... (" << duplicates.count << " names in all)\n";
  }
  if (duplicates.count == 0) out << "Duplicates: none\n";
  return duplicates.count == 0;
}

int CheckIndex(Args args, FileSystem& host_files, FileSystem& native_files, std::ostream& out,
               std::ostream& err) {
  const IndexSource source = ChooseIndex(args, host_files, native_files);
  OpenedIndex index = OpenIndex(source, err);
  if (!index.in) return kToolUsage;
  IndexCheck check;
  // The whole index has to pass through check.Take before ReportOrder and ReportDuplicates ask for
  // their findings. Nothing is printed until the reading has succeeded, so a failed run leaves out
  // empty.
  auto summary = VisitIndex(
      source, *index.in,
      [&check](std::uint64_t number, RecordView record) { check.Take(number, record); }, err);
  if (!summary) return kToolUsage;
  const std::string file = args.size() > 1 ? args[1] : std::string();
  out << "Index: " << source.path << '\n';
  ReportPending(source, index.pending, RepairCommand("--write", file), out);
  bool clean = index.pending != PendingUpdate::Kind::kComplete;
  // The call stands on the left of && on purpose: with clean on the left, the first fault would
  // short-circuit the later calls and their lines would be missing from the report.
  clean = ReportLength(*summary, out) && clean;
  clean = ReportOrder(check, out) && clean;
  clean = ReportDuplicates(check, out) && clean;
  if (clean) {
    out << "Result: clean\n";
  } else if (summary->over_limit) {
    // No repair command is offered here, because ShowRepair turns such an index down.
    out << "Result: faults found\n";  // more than repair takes on
  } else {
    out << "Result: faults found; \"" << RepairCommand("", file)
        << "\" shows how they would be mended, \"" << RepairCommand("--write", file)
        << "\" mends them\n";
  }
  return clean ? kToolOk : kToolFault;
}

// ---- repair -------------------------------------------------------------------------------

// What repair shows of the names it moved or merged.
constexpr std::size_t kShownRepairNames = 20;

// Prints the first ten numbers and, if there are more, the total: twelve numbers end in ", ... (12
// records)".
void PrintNumbers(const std::vector<std::uint64_t>& numbers, std::ostream& out) {
  const std::size_t shown = std::min(numbers.size(), kShownDuplicateNumbers);
  for (std::size_t i = 0; i < shown; ++i) out << (i == 0 ? "" : ", ") << numbers[i];
  if (shown < numbers.size()) out << ", ... (" << numbers.size() << " records)";
}

// What the plan does, in the past tense when `done`, else as what a repair would do.
void PrintRepairPlan(const RepairPlan& plan, bool done, std::ostream& out) {
  // Each section is left out when it has nothing to tell, so a plan with no changes prints
  // nothing. The record numbers are positions in the index before the repair, counted from 1.
  if (plan.cut_bytes != 0) {
    out << (done ? "Cut" : "Would cut") << ": the " << plan.cut_bytes
        << " bytes at the end, after record " << plan.records << " (not a whole record of "
        << kIndexRecordSize << " bytes)\n";
  }
  if (!plan.moved.empty()) {
    out << (done ? "Moved" : "Would move") << ": " << plan.moved.size()
        << (plan.moved.size() == 1 ? " record" : " records") << " into name order:";
    // The heading has already given the full number of moved records, so a shortened list can end
    // in a bare ellipsis.
    const std::size_t shown = std::min(plan.moved.size(), kShownRepairNames);
    for (std::size_t i = 0; i < shown; ++i) {
      out << (i == 0 ? " " : ", ") << '"' << EscapeControlBytes(plan.moved[i].key) << "\" (record "
          << plan.moved[i].number << ")";
    }
    if (shown < plan.moved.size()) out << ", ...";
    out << '\n';
  }
  if (!plan.merged.empty()) {
    out << (done ? "Merged" : "Would merge") << ": " << plan.merged.size()
        << (plan.merged.size() == 1 ? " name" : " names")
        << " held by more than one record, keeping each one's newest record:\n";
    const std::size_t shown = std::min(plan.merged.size(), kShownRepairNames);
    for (std::size_t i = 0; i < shown; ++i) {
      const MergedName& name = plan.merged[i];
      out << "  \"" << EscapeControlBytes(name.key) << "\" in records ";
      PrintNumbers(name.numbers, out);
      out << (done ? ": kept" : ": keeps") << " record " << name.kept << ", dated \""
          << EscapeControlBytes(name.kept_date) << "\"\n";
    }
    if (shown < plan.merged.size()) out << "  ... (" << plan.merged.size() << " names)\n";
  }
}

void PrintIndexLine(const std::string& path, const RepairPlan& plan, std::ostream& out) {
  // plan.records counts the whole records before the repair, so this line describes the index as
  // it was found, even when it is printed after a repair with --write.
  out << "Index: " << path << " (" << plan.records << (plan.records == 1 ? " record" : " records");
  if (plan.cut_bytes != 0) out << " and " << plan.cut_bytes << " bytes";
  out << ")\n";
}

// The dry run: reads as check does (without writing, and so without the lock) and tells what a
// repair would do.
int ShowRepair(const IndexSource& source, const std::string& file_argument, std::ostream& out,
               std::ostream& err) {
  OpenedIndex index = OpenIndex(source, err);
  if (!index.in) return kToolUsage;
  // Unlike list and check, the plan needs all the records at once, so the content is read into
  // memory; the bound keeps an endless or huge file from filling it.
  Result<platform::BoundedRead> read = ReadIndexContent(*index.in);
  if (!read.ok()) {
    err << "vexa-index: cannot read " << source.path << ": " << read.error().reason << '\n';
    return kToolUsage;
  }
  // Exits with kToolUsage, where list and check return kToolFault for the same file: they could
  // still show the records they read, whereas a plan made from part of an index would be no use.
  if (read->fit == platform::BoundedRead::Fit::kTooLong) {
    err << "vexa-index: " << source.path << " holds more than " << kMaxIndexRecords
        << " records, more than an index holds; it is not repaired\n";
    return kToolUsage;
  }
  const RepairPlan plan = PlanIndexRepair(read->content);
  PrintIndexLine(source.path, plan, out);
  const bool pending = index.pending == PendingUpdate::Kind::kComplete;
  if (pending) {
    out << "Would finish: an update that was cut (" << RedoPath(source.path)
        << "); what follows is of the index it leaves\n";
  }
  // A complete pending update is reason enough to ask for a repair, even if the index it leaves is
  // in order. PrintRepairPlan then adds nothing between the "Would finish" line and the result.
  if (!plan.NeedsRepair() && !pending) {
    out << "Result: clean; nothing to repair\n";
    return kToolOk;
  }
  PrintRepairPlan(plan, false, out);
  out << "Result: needs repair; \"" << RepairCommand("--write", file_argument)
      << "\" makes it, keeping the original as " << source.path << ".<yyyymmdd-hhmmss>.bak\n";
  return kToolFault;
}

// Why a repair with writing failed, on err, and the exit status of it.
int ReportRepairFailure(const IndexSource& source, const RepairRun& run, std::ostream& err) {
  using Step = RepairFailure::Step;
  // Must be called only when run.failure is set, as it is read without a test.
  const std::string& reason = run.failure->error.reason;
  // Failures up to kTooLong give kToolUsage, as the same trouble does without --write; from kLock
  // on the status is kToolWriteFailed. There is no default case, so a compiler can warn when a new
  // step is not handled here.
  switch (run.failure->step) {
    case Step::kOpen:
      err << "vexa-index: cannot open " << source.path << ": " << reason << '\n';
      return kToolUsage;
    case Step::kRead:
      err << "vexa-index: cannot read " << source.path << ": " << reason << '\n';
      return kToolUsage;
    case Step::kTooLong:
      err << "vexa-index: " << source.path << ": " << reason << "; it is not repaired\n";
      return kToolUsage;
    case Step::kLock:
      err << "vexa-index: cannot lock " << source.path << ": " << reason
          << "; nothing was changed\n";
      return kToolWriteFailed;
    // Unlike the messages for lock, backup and replace, this one does not say that the index is
    // unchanged; it points to the redo record instead.
    case Step::kFinish:
      err << "vexa-index: cannot finish the update that was cut of " << source.path << ": "
          << reason << "; it stays in " << RedoPath(source.path) << '\n';
      return kToolWriteFailed;
    case Step::kBackup:
      err << "vexa-index: cannot make the backup of " << source.path << ": " << reason
          << "; nothing was changed\n";
      return kToolWriteFailed;
    case Step::kReplace:
      err << "vexa-index: cannot write " << source.path << ": " << reason
          << "; the index is as it was, and its backup " << run.backup_path << " stays\n";
      return kToolWriteFailed;
  }
  // Reached only if step holds a value outside the cases above; it gives every path a return
  // value.
  return kToolWriteFailed;
}

int WriteRepair(const IndexSource& source, platform::Clock& clock, std::ostream& out,
                std::ostream& err) {
  // The report starts only after the outcome is known, so a repair that fails prints nothing on
  // out.
  const RepairRun run = WriteIndexRepair(source.files, source.path, clock);
  if (run.failure) return ReportRepairFailure(source, run, err);
  PrintIndexLine(source.path, run.plan, out);
  if (run.finished == Finished::kFinished) {
    out << "Finished: an update that was cut (" << RedoPath(source.path) << ")\n";
  } else if (run.finished == Finished::kDropped) {
    out << "Removed: what an update cut before it wrote the index left (" << RedoPath(source.path)
        << "); the index was as it was\n";
  }
  // No backup path means that the records needed no repair. Finishing a cut update alone also ends
  // here, which is why the message depends on run.finished.
  if (run.backup_path.empty()) {
    out << (run.finished == Finished::kFinished
                ? "Result: the update that was cut is finished; nothing else to repair\n"
                : "Result: clean; nothing to repair\n");
    return kToolOk;
  }
  out << "Backup: " << run.backup_path << " (the original " << run.plan.records << " records";
  if (run.plan.cut_bytes != 0) out << " and " << run.plan.cut_bytes << " bytes";
  out << ")\n";
  PrintRepairPlan(run.plan, true, out);
  // Counted from the new content, since merging makes it smaller than plan.records: four records
  // with one name held twice leave three.
  const std::uint64_t records = run.plan.repaired.size() / kIndexRecordSize;
  out << "Result: repaired; " << records << (records == 1 ? " record" : " records")
      << " in name order\n";
  return kToolOk;
}

int RepairIndex(Args args, FileSystem& host_files, FileSystem& native_files, platform::Clock& clock,
                std::ostream& out, std::ostream& err) {
  const bool write = args.size() > 1 && args[1] == "--write";
  // Dropping the first argument moves everything down by one: {"repair", "--write", "idx"} becomes
  // {"--write", "idx"}. The option then stands where ChooseIndex expects the command word, and
  // FILE is again at index 1.
  const Args rest = args.subspan(write ? 1 : 0);  // "repair" [FILE], as list and check take it
  const IndexSource source = ChooseIndex(rest, host_files, native_files);
  const std::string file_argument = rest.size() > 1 ? rest[1] : std::string();
  return write ? WriteRepair(source, clock, out, err) : ShowRepair(source, file_argument, out, err);
}

// ---- scan ---------------------------------------------------------------------------------

// The last component of a path written with "/" or "\".
std::string_view FileNameOf(std::string_view path) {
  // Gives "bracket.nc" for "/cnc/srg/3/bracket.nc", the whole path if it has no separator, and an
  // empty name if it ends in one. The result points into path, so the caller's string must outlive
  // it.
  std::size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

const char* YesNo(bool value) { return value ? "yes" : "no"; }

void PrintHeaderInfo(const HeaderInfo& info, std::ostream& out) {
  out << "HasG81:      " << YesNo(info.HasG81) << '\n'
      << "HasG88:      " << YesNo(info.HasG88) << '\n'
      << "HasG85G86:   " << YesNo(info.HasG85G86) << '\n'
      << "HasPFlag:    " << YesNo(info.HasPFlag) << '\n'
      << "UnitsCode:   \"" << info.UnitsCode << "\"\n"
      << "Description: \"" << info.Description << "\"\n"
      << "PFlags:      " << info.PFlags << '\n'
      << "SizeX:       " << FormatSize(info.SizeX) << '\n'
      << "SizeY:       " << FormatSize(info.SizeY) << '\n'
      << "SizeZ:       " << FormatSize(info.SizeZ) << '\n';
}

// Sixteen bytes a line, each line led by the decimal offset of its first byte.
void PrintHexDump(const IndexRecordBytes& bytes, std::ostream& out) {
  // The 82 bytes of a record make five full lines and one of two bytes, so the inner loop stops at
  // the end of the record. The highest offset is 80, which is why two places are enough.
  constexpr std::size_t kPerLine = 16;
  for (std::size_t start = 0; start < bytes.size(); start += kPerLine) {
    out << PadLeft(std::to_string(start), 2) << ':';
    for (std::size_t i = start; i < std::min(start + kPerLine, bytes.size()); ++i) {
      out << ' ' << Hex2(static_cast<std::uint8_t>(bytes[i]));
    }
    out << '\n';
  }
}

int ScanSource(Args args, FileSystem& native_files, platform::Clock& clock, std::ostream& out,
               std::ostream& err) {
  // RunIndexTool lets through two or three arguments only, so args[1] exists.
  const std::string& source = args[1];
  const std::string id = UpperAnsiText(args.size() > 2 ? args[2] : FileNameOf(source));
  LineScanner scanner(native_files);
  scanner.SetFileName(source);
  HeaderInfo info;
  // The events object fills info while the scanner runs, so info is declared first and read only
  // after Run has returned. Whether the scan failed is asked of the events, but the error number
  // and reason come from the scanner.
  HeaderScanEvents events(info);
  scanner.Run(events);
  if (events.failed()) {
    err << "vexa-index: cannot read " << source << ": (" << scanner.ErrorNumber() << ") "
        << scanner.ErrorReason() << '\n';
    return kToolUsage;
  }
  out << "Source:      " << source << '\n';
  PrintHeaderInfo(info, out);
  // The record is encoded and then decoded again for the table, so the row shows what the stored
  // bytes would read back as, and the dump below shows those same bytes.
  const IndexRecordBytes bytes = EncodeIndexRecord(BuildIndexRecord(id, info, clock.Today()));
  out << "\nRecord for " << id << ":\n" << TableHeader() << '\n';
  out << TableRow(DecodeIndexRecord(bytes)) << "\n\n";
  PrintHexDump(bytes, out);
  return kToolOk;
}

}  // namespace

int RunIndexTool(std::span<const std::string> args, platform::FileSystem& host_files,
                 platform::FileSystem& native_files, platform::Clock& clock, std::ostream& out,
                 std::ostream& err) {
  const std::string command = args.empty() ? std::string() : args[0];
  // An empty command line gives an empty command, which matches nothing and ends at the usage
  // text. So does a known command with the wrong number of arguments.
  if ((command == "list" || command == "check") && args.size() <= 2) {
    return command == "list" ? ListIndex(args, host_files, native_files, out, err)
                             : CheckIndex(args, host_files, native_files, out, err);
  }
  if (command == "repair") {
    const bool write = args.size() > 1 && args[1] == "--write";
    // Counts what is left after the command word and the option. {"repair", "--write", "a", "b"}
    // gives 4 - 1 - 1 = 2, one too many. The subtraction cannot go below zero, as the command is
    // present and write requires a second argument.
    const std::size_t files_given = args.size() - 1 - (write ? 1 : 0);
    // Keeps a mistyped option such as --force from being taken for a file name.
    const bool option_as_file = files_given == 1 && args.back().starts_with("--");
    if (files_given <= 1 && !option_as_file) {
      return RepairIndex(args, host_files, native_files, clock, out, err);
    }
  }
  if (command == "scan" && (args.size() == 2 || args.size() == 3)) {
    return ScanSource(args, native_files, clock, out, err);
  }
  err << kUsage;
  return kToolUsage;
}

}  // namespace vexa
