#include "index/program_index.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "base/program_title.h"
#include "index/index_merge.h"
#include "index/index_redo.h"
#include "platform/message_box.h"

namespace vexa {
namespace {

using platform::RecordFile;

constexpr std::string_view kDamagedText = "!!! PROBLEM DETECTED WITH INDICE.PRG FILE !!!";

std::uint64_t SlotOffset(std::uint64_t slot) { return (slot - 1) * kIndexRecordSize; }

// The edit that puts record at slot `at` of n records, before at_record (already read by the
// search): record, at_record, then the records from at + 1 to n, each one slot further on.
Result<IndexChange> InsertAt(RecordFile& file, std::uint64_t at, std::uint64_t n,
                             const IndexRecordBytes& at_record, const IndexRecordBytes& record) {
  IndexEdit edit(n * kIndexRecordSize, SlotOffset(at),
                 static_cast<std::size_t>((n - at + 2) * kIndexRecordSize));
  const std::span<char> bytes = edit.bytes();
  std::copy(record.begin(), record.end(), bytes.begin());
  std::copy(at_record.begin(), at_record.end(), bytes.begin() + kIndexRecordSize);
  if (at < n) {
    if (Status read = file.Read(SlotOffset(at + 1), bytes.subspan(2 * kIndexRecordSize));
        !read.ok()) {
      return read.error();
    }
  }
  return IndexChange{IndexChange::Kind::kInserted, at, std::move(edit)};
}

// The edit that writes record alone at slot of a file of size bytes.
IndexChange RecordAtSlot(IndexChange::Kind kind, std::uint64_t slot, std::uint64_t size,
                         const IndexRecordBytes& record) {
  IndexEdit edit(size, SlotOffset(slot), kIndexRecordSize);
  std::copy(record.begin(), record.end(), edit.bytes().begin());
  return IndexChange{kind, slot, std::move(edit)};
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
  Status Flush() override { return Watch(file_.Flush(), "write"); }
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
    if (!status.ok()) failed_action_ = action;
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

// What an update makes of the index: the edit to write, or the finding that the index is
// damaged (nothing is written then).
struct UpdatePlan {
  enum class Kind { kEdit, kDamaged };
  Kind kind = Kind::kDamaged;
  std::optional<IndexEdit> edit;  // when kEdit

  // The plan of an edit that a planner gives as none where the index is damaged.
  static UpdatePlan Of(std::optional<IndexEdit> edit) {
    if (!edit) return {};
    return {Kind::kEdit, std::move(edit)};
  }
};
using PlanUpdate = std::function<Result<UpdatePlan>(RecordFile&)>;

// Under the lock of the open index: finishes an update that was cut, plans this one, and writes
// it crash-safely. Reports the first failure.
IndexOutcome UpdateHeldIndex(platform::FileSystem& files, platform::MessageBoxes& messages,
                             WatchedRecordFile& file, const PlanUpdate& plan) {
  if (Result<Finished> finished = FinishPendingUpdate(files, IndexPath, file); !finished.ok()) {
    return ReportIoError(messages, "finish the cut update of", finished.error());
  }
  Result<UpdatePlan> planned = plan(file);
  if (!planned.ok()) return ReportIoError(messages, file.failed_action(), planned.error());
  if (planned->kind == UpdatePlan::Kind::kDamaged) {
    messages.Show(kDamagedText, kProgramTitle, platform::box::kExclamation);
    return IndexOutcome::kDamaged;
  }
  if (std::optional<CommitFailure> failure = CommitEdit(files, IndexPath, file, *planned->edit)) {
    return ReportIoError(messages, "write", failure->error);
  }
  return IndexOutcome::kUpdated;
}

// Opens the index, holds its exclusive lock from the read of its length to the last write of
// the update, and closes it. A failure is reported in a message box: the first one, with what
// was being done.
IndexOutcome UpdateLockedIndex(platform::FileSystem& files, platform::MessageBoxes& messages,
                               const PlanUpdate& plan) {
  auto opened = files.OpenRecordFile(IndexPath);
  if (!opened.ok()) return ReportIoError(messages, "open", opened.error());
  WatchedRecordFile file(**opened);
  // The update is serialised on the index itself, from the read of its length to the last
  // write: two imports at once (other users, other prefixes, one host tree) never interleave.
  if (Status locked = file.LockExclusive(kIndexLockWait); !locked.ok()) {
    (void)file.Close();
    return ReportIoError(messages, "lock", locked.error());
  }
  const IndexOutcome outcome = UpdateHeldIndex(files, messages, file, plan);
  Status closed = file.Close();
  if (outcome == IndexOutcome::kIoError || closed.ok()) return outcome;
  return ReportIoError(messages, "close", closed.error());
}

}  // namespace

Result<IndexChange> PlaceRecord(RecordFile& file, std::string_view name,
                                const IndexRecordBytes& record) {
  const std::uint64_t size = file.Size();
  if (size % kIndexRecordSize != 0) return IndexChange{};
  const std::uint64_t n = size / kIndexRecordSize;
  const std::string key = IndexKey(name);
  IndexRecordBytes current;
  for (std::uint64_t slot = 1; slot <= n; ++slot) {
    if (Status read = file.Read(SlotOffset(slot), current); !read.ok()) return read.error();
    const std::string stored = RecordKey(current);
    if (stored == key) return RecordAtSlot(IndexChange::Kind::kReplaced, slot, size, record);
    if (IndexKeyLess(key, stored)) return InsertAt(file, slot, n, current, record);
  }
  return RecordAtSlot(IndexChange::Kind::kAppended, n + 1, size, record);
}

IndexOutcome UpdateProgramIndex(platform::FileSystem& files, platform::MessageBoxes& messages,
                                const platform::LocalDate& today, std::string_view ProgramId,
                                const HeaderInfo& header) {
  const IndexRecordBytes record = EncodeIndexRecord(BuildIndexRecord(ProgramId, header, today));
  return UpdateLockedIndex(files, messages, [&](RecordFile& file) -> Result<UpdatePlan> {
    Result<IndexChange> change = PlaceRecord(file, ProgramId, record);
    if (!change.ok()) return change.error();
    return UpdatePlan::Of(std::move(change->edit));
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
  return UpdateLockedIndex(files, messages, [&](RecordFile& file) -> Result<UpdatePlan> {
    Result<IndexMerge> merge = PlanMerge(file, records);
    if (!merge.ok()) return merge.error();
    return UpdatePlan::Of(std::move(merge->edit));
  });
}

}  // namespace vexa
