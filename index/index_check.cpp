/*
 * Turns a byte source, whose reads may end anywhere, into whole index records and looks for order
 * faults and repeated keys among them. OpenIndexToLook chooses the source, either the plain file
 * or an EditedInput laying a pending edit over it, and ForEachRecord reads both alike. The numbers
 * it gives, rising from 1, are what IndexCheck::Take expects. FindDuplicates works on what Take
 * has gathered, so it comes after the last record.
 */
#include "index/index_check.h"

#include <algorithm>
#include <utility>

namespace vexa {
namespace {

using platform::InputFile;

constexpr std::size_t kRecordsPerBlock = 800;  // about 64 KiB per read

// The index as an update that was cut leaves it once it is finished: the file's bytes with the
// edit's over them, up to the edit's new size. Reads the file in step with what it gives.
class EditedInput : public InputFile {
 public:
  EditedInput(std::unique_ptr<InputFile> in, IndexEdit edit)
      : in_(std::move(in)), edit_(std::move(edit)) {}

  Result<std::size_t> Read(std::span<char> out) override {
    const std::uint64_t edit_end = edit_.offset() + edit_.bytes().size();
    // No read passes new_size, so position_ never exceeds it and the unsigned subtraction cannot
    // wrap. File bytes beyond new_size are dropped.
    const auto want =
        static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), edit_.new_size() - position_));
    if (want == 0) return std::size_t{0};
    std::size_t got = 0;
    if (!in_done_) {
      Result<std::size_t> read = in_->Read(out.first(want));
      if (!read.ok()) return read.error();
      got = *read;
      in_done_ = got == 0;
    }
    if (got == 0) {
      // Past the file's end only the edit's own bytes follow.
      if (position_ < edit_.offset()) return std::size_t{0};
      got = want;
    }
    // Overlays the part of the edit inside this read: with position_ 100, got 50 and an edit over
    // 120 to 199, the edit's first 30 bytes go to out from index 20.
    const std::uint64_t begin = std::max(position_, edit_.offset());
    const std::uint64_t end = std::min(position_ + got, edit_end);
    if (begin < end) {
      std::copy_n(edit_.bytes().data() + static_cast<std::size_t>(begin - edit_.offset()),
                  static_cast<std::size_t>(end - begin),
                  out.data() + static_cast<std::size_t>(begin - position_));
    }
    position_ += got;
    return got;
  }

 private:
  std::unique_ptr<InputFile> in_;
  IndexEdit edit_;
  std::uint64_t position_ = 0;
  bool in_done_ = false;
};

}  // namespace

Result<GridSummary> ForEachRecord(InputFile& in, const RecordVisitor& visit) {
  std::vector<char> block(kIndexRecordSize * kRecordsPerBlock);
  // Carries a record split between two reads, with filled counting its bytes so far.
  IndexRecordBytes pending{};
  std::size_t filled = 0;
  GridSummary summary;
  for (;;) {
    Result<std::size_t> got = in.Read(block);
    if (!got.ok()) return got.error();
    if (*got == 0) break;
    // Reached when the last allowed record ended exactly with a block; the check inside the loop
    // covers one ending earlier.
    if (summary.records == kMaxIndexRecords) {
      summary.over_limit = true;
      return summary;
    }
    for (std::size_t i = 0; i < *got;) {
      const std::size_t take = std::min(kIndexRecordSize - filled, *got - i);
      std::copy_n(block.data() + i, take, pending.data() + filled);
      filled += take;
      i += take;
      if (filled == kIndexRecordSize) {
        // The same buffer is refilled for the next record, so a visitor must copy what it keeps.
        visit(++summary.records, pending);
        filled = 0;
        if (summary.records == kMaxIndexRecords && i < *got) {
          summary.over_limit = true;
          return summary;
        }
      }
    }
  }
  summary.extra_bytes = filled;
  return summary;
}

Result<platform::BoundedRead> ReadIndexContent(InputFile& in) {
  // Leaves room for a full index plus an incomplete record; one more whole record is too long.
  return platform::ReadAtMost(
      in, static_cast<std::size_t>(kMaxIndexRecords * kIndexRecordSize + kIndexRecordSize - 1));
}

OpenedIndex OpenIndexToLook(platform::FileSystem& files, const std::string& path) {
  OpenedIndex index;
  auto opened = files.OpenInput(path);
  if (!opened.ok()) {
    index.failure = OpenedIndex::Failure::kOpen;
    index.error = opened.error();
    return index;
  }
  Result<PendingUpdate> pending = ReadPendingUpdate(files, path);
  if (!pending.ok()) {
    index.failure = OpenedIndex::Failure::kReadRedo;
    index.error = pending.error();
    return index;
  }
  index.pending = pending->kind;
  if (pending->kind != PendingUpdate::Kind::kComplete) {
    index.in = std::move(opened.value());
  } else {
    // Relies on a kComplete update carrying an edit.
    index.in = std::make_unique<EditedInput>(std::move(opened.value()), std::move(*pending->edit));
  }
  return index;
}

void IndexCheck::Take(std::uint64_t number, RecordView record) {
  std::string key = RecordKey(record);
  // Compares neighbours only and keeps the first fault; equal keys are no fault.
  if (number > 1 && !order_fault_ && IndexKeyLess(key, previous_key_)) {
    order_fault_ = OrderFault{number - 1, previous_key_, key};
  }
  DuplicateKey entry;
  entry.length = static_cast<std::uint8_t>(std::min(key.size(), entry.key.size()));
  std::copy_n(key.begin(), entry.length, entry.key.begin());
  entry.number = static_cast<std::uint32_t>(number);
  keyed_.push_back(entry);
  previous_key_ = std::move(key);
}

// Sorts keyed_ in place, which brings equal keys together.
Duplicates IndexCheck::FindDuplicates(std::size_t most_names, std::size_t most_numbers) {
  // Plain byte order of the keys (as IndexKeyLess: std::string_view compares bytes unsigned),
  // record numbers in file order within one key.
  std::sort(keyed_.begin(), keyed_.end(), [](const DuplicateKey& a, const DuplicateKey& b) {
    const int order = a.Key().compare(b.Key());
    return order != 0 ? order < 0 : a.number < b.number;
  });
  Duplicates duplicates;
  // Each pass takes one run of equal keys: A A B C C C gives runs of 2, 1 and 3, so two names
  // count.
  for (std::size_t first = 0, end = 0; first < keyed_.size(); first = end) {
    end = first + 1;
    while (end < keyed_.size() && keyed_[end].Key() == keyed_[first].Key()) ++end;
    if (end - first < 2) continue;
    if (duplicates.count++ >= most_names) continue;  // counted only
    DuplicateName name{std::string(keyed_[first].Key()), {}, end - first};
    // With 5 records and most_numbers 3, three numbers are listed while records still says 5.
    for (std::size_t i = first; i < std::min(end, first + most_numbers); ++i) {
      name.numbers.push_back(keyed_[i].number);
    }
    duplicates.names.push_back(std::move(name));
  }
  return duplicates;
}

}  // namespace vexa
