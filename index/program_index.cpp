#include "index/program_index.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "base/program_title.h"
#include "index/index_merge.h"
#include "platform/message_box.h"

namespace vexa {
namespace {

using platform::RecordFile;

constexpr std::string_view kDamagedText = "!!! PROBLEM DETECTED WITH INDICE.PRG FILE !!!";

std::uint64_t SlotOffset(std::uint64_t slot) { return (slot - 1) * kIndexRecordSize; }

Status ReadSlot(RecordFile& file, std::uint64_t slot, IndexRecordBytes& out) {
  return file.Read(SlotOffset(slot), out);
}

Status WriteSlot(RecordFile& file, std::uint64_t slot, const IndexRecordBytes& record) {
  return file.Write(SlotOffset(slot), record);
}

// Makes room at slot `at` of n records and writes record there. The old last record is
// written into slot n + 1 first (the only write that grows the file), then the records from
// at + 1 to n - 1 move up one slot, from the end downwards, then record `at` (already read by
// the search, as at_record), so every old record is in the file at least once whenever a write
// fails, and no record is read twice.
Result<IndexChange> InsertAt(RecordFile& file, std::uint64_t at, std::uint64_t n,
                             const IndexRecordBytes& at_record, const IndexRecordBytes& record) {
  IndexRecordBytes last = at_record;
  if (at != n) {
    if (Status read = ReadSlot(file, n, last); !read) return read.error();
  }
  if (Status written = WriteSlot(file, n + 1, last); !written) return written.error();
  if (at != n) {
    const std::uint64_t moving = n - 1 - at;
    if (Status moved = file.MoveUp(SlotOffset(at + 1), moving * kIndexRecordSize, kIndexRecordSize);
        !moved) {
      return moved.error();
    }
    if (Status written = WriteSlot(file, at + 1, at_record); !written) return written.error();
  }
  if (Status written = WriteSlot(file, at, record); !written) return written.error();
  return IndexChange{IndexChange::Kind::kInserted, at};
}

// Forwards to a record file and remembers which kind of operation failed last, so that the
// report can say whether the index could not be read or written.
class WatchedRecordFile : public RecordFile {
 public:
  explicit WatchedRecordFile(RecordFile& file) : file_(file) {}
  std::uint64_t Size() const override { return file_.Size(); }
  Status Read(std::uint64_t offset, std::span<char> out) override {
    return Watch(file_.Read(offset, out), "read");
  }
  Status Write(std::uint64_t offset, std::span<const char> data) override {
    return Watch(file_.Write(offset, data), "write");
  }
  Status MoveUp(std::uint64_t from, std::uint64_t length, std::uint64_t by) override {
    return Watch(file_.MoveUp(from, length, by), "write");
  }
  Status LockExclusive(std::chrono::milliseconds wait) override {
    return Watch(file_.LockExclusive(wait), "lock");
  }
  Status ReplaceAndClose(std::string_view content) override {
    return Watch(file_.ReplaceAndClose(content), "write");
  }
  Status Close() override { return Watch(file_.Close(), "close"); }
  std::string_view failed_action() const { return failed_action_; }

 private:
  Status Watch(Status status, std::string_view action) {
    if (!status) failed_action_ = action;
    return status;
  }
  RecordFile& file_;
  std::string_view failed_action_ = "open";
};

IndexOutcome ReportIoError(platform::MessageBoxes& messages, std::string_view action,
                           const Error& error) {
  std::string text = "Cannot " + std::string(action) + " the program index " +
                     std::string(IndexPath) + ": " + error.reason;
  messages.Show(text, kProgramTitle, platform::box::kCritical);
  return IndexOutcome::kIoError;
}

// Opens the index, holds its exclusive lock from the read of its length to the last write of
// update (which says whether it found the file damaged), and closes it. A failure is reported
// in a message box: the first one, with what was being done.
IndexOutcome UpdateLockedIndex(platform::FileSystem& files, platform::MessageBoxes& messages,
                               const std::function<Result<bool>(RecordFile&)>& update) {
  auto opened = files.OpenRecordFile(IndexPath);
  if (!opened) return ReportIoError(messages, "open", opened.error());
  WatchedRecordFile file(**opened);
  // The update is serialised on the index itself, from the read of its length to the last
  // write: two imports at once (other users, other prefixes, one host tree) never interleave.
  if (Status locked = file.LockExclusive(kIndexLockWait); !locked) {
    (void)file.Close();
    return ReportIoError(messages, "lock", locked.error());
  }
  Result<bool> damaged = update(file);
  if (!damaged) {
    const std::string action(file.failed_action());
    (void)file.Close();  // the first failure is the one to report
    return ReportIoError(messages, action, damaged.error());
  }
  IndexOutcome outcome = IndexOutcome::kUpdated;
  if (*damaged) {
    messages.Show(kDamagedText, kProgramTitle, platform::box::kExclamation);
    outcome = IndexOutcome::kDamaged;
  }
  if (Status closed = file.Close(); !closed)
    return ReportIoError(messages, "close", closed.error());
  return outcome;
}

}  // namespace

Result<IndexChange> AddOrReplaceRecord(RecordFile& file, std::string_view name,
                                       const IndexRecordBytes& record) {
  const std::uint64_t size = file.Size();
  if (size % kIndexRecordSize != 0) return IndexChange{IndexChange::Kind::kDamaged, 0};
  const std::uint64_t n = size / kIndexRecordSize;
  const std::string key = IndexKey(name);
  IndexRecordBytes current;
  for (std::uint64_t slot = 1; slot <= n; ++slot) {
    if (Status read = ReadSlot(file, slot, current); !read) return read.error();
    const std::string stored = RecordKey(current);
    if (stored == key) {
      if (Status written = WriteSlot(file, slot, record); !written) return written.error();
      return IndexChange{IndexChange::Kind::kReplaced, slot};
    }
    if (IndexKeyLess(key, stored)) return InsertAt(file, slot, n, current, record);
  }
  if (Status written = WriteSlot(file, n + 1, record); !written) return written.error();
  return IndexChange{IndexChange::Kind::kAppended, n + 1};
}

IndexOutcome UpdateProgramIndex(platform::FileSystem& files, platform::MessageBoxes& messages,
                                const platform::LocalDate& today, std::string_view ProgramId,
                                const HeaderInfo& header) {
  const IndexRecordBytes record = EncodeIndexRecord(BuildIndexRecord(ProgramId, header, today));
  return UpdateLockedIndex(files, messages, [&](RecordFile& file) -> Result<bool> {
    Result<IndexChange> change = AddOrReplaceRecord(file, ProgramId, record);
    if (!change) return change.error();
    return change->kind == IndexChange::Kind::kDamaged;
  });
}

IndexOutcome UpdateProgramIndex(platform::FileSystem& files, platform::MessageBoxes& messages,
                                const platform::LocalDate& today,
                                std::span<const ScannedProgram> programs) {
  std::vector<NamedRecord> records;
  records.reserve(programs.size());
  for (const ScannedProgram& program : programs) {
    records.push_back({program.ProgramId, EncodeIndexRecord(BuildIndexRecord(
                                              program.ProgramId, program.header, today))});
  }
  return UpdateLockedIndex(files, messages, [&](RecordFile& file) -> Result<bool> {
    Result<IndexMerge> merge = MergeRecords(file, records);
    if (!merge) return merge.error();
    return merge->damaged;
  });
}

}  // namespace vexa
