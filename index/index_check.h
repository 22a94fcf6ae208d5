#pragma once
// Reading an index file to look at it, without its lock and without writing: its records
// streamed in large blocks with constant memory, the index as an update that was cut leaves it
// once finished, and what a check finds (the first pair out of order, the names held by more
// than one record). Data only: what is shown of it, and how, is the caller's.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "index/index_record.h"
#include "index/index_redo.h"
#include "platform/files.h"

namespace vexa {

// The records read of an index file.
struct GridSummary {
  std::uint64_t records = 0;
  std::uint64_t extra_bytes = 0;  // bytes after the last whole record
  bool over_limit = false;  // kMaxIndexRecords were read and the file goes on: not read further
};

using RecordVisitor = std::function<void(std::uint64_t number, RecordView record)>;

// Hands every whole record to visit (numbered from 1), reading the file in large blocks with
// constant memory, up to kMaxIndexRecords records.
Result<GridSummary> ForEachRecord(platform::InputFile& in, const RecordVisitor& visit);

// The whole of an index read through `in`, or kTooLong when it is longer than an index holds.
Result<platform::BoundedRead> ReadIndexContent(platform::InputFile& in);

// An index opened to look at it.
struct OpenedIndex {
  // The index as the update that was cut leaves it once finished (kComplete), else as it is;
  // null when it could not be opened.
  std::unique_ptr<platform::InputFile> in;
  PendingUpdate::Kind pending = PendingUpdate::Kind::kNone;
  // Why in is null: the index could not be opened, or its redo record (RedoPath) not read.
  enum class Failure { kNone, kOpen, kReadRedo };
  Failure failure = Failure::kNone;
  Error error;
};

// Opens the index at path for reading, with what is found beside it of an update that was cut.
OpenedIndex OpenIndexToLook(platform::FileSystem& files, const std::string& path);

// Two records next to each other out of the order the import keeps (IndexKeyLess).
struct OrderFault {
  std::uint64_t number = 0;  // the first record of the pair
  std::string key;
  std::string next_key;
};

// A name held by more than one record.
struct DuplicateName {
  std::string key;
  std::vector<std::uint64_t> numbers;  // the first of its records, in file order
  std::uint64_t records = 0;           // how many records hold it
};

// The names held by more than one record.
struct Duplicates {
  std::vector<DuplicateName> names;  // the first of them, in byte order of their keys
  std::size_t count = 0;             // how many names in all
};

// What a check finds in the records handed to it in file order. Keeps 20 bytes a record, so
// that the memory stays small up to kMaxIndexRecords.
class IndexCheck {
 public:
  void Take(std::uint64_t number, RecordView record);

  // The first pair of records out of order, if any.
  const std::optional<OrderFault>& order_fault() const { return order_fault_; }
  // The names held by more than one record: at most most_names of them, each with at most
  // most_numbers record numbers, and how many there are in all.
  Duplicates FindDuplicates(std::size_t most_names, std::size_t most_numbers);

 private:
  struct DuplicateKey {
    std::array<char, index_field::kNameSize> key{};
    std::uint8_t length = 0;
    std::uint32_t number = 0;

    std::string_view Key() const { return {key.data(), length}; }
  };

  std::string previous_key_;
  std::optional<OrderFault> order_fault_;
  std::vector<DuplicateKey> keyed_;
};

}  // namespace vexa
