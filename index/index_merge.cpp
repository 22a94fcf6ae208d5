#include "index/index_merge.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "base/ansi_text.h"

namespace vexa {
namespace {

using platform::RecordFile;

std::uint64_t SlotOffset(std::uint64_t slot) { return (slot - 1) * kIndexRecordSize; }

// A new record under its key.
struct MergeKey {
  std::string key;
  const IndexRecordBytes* record = nullptr;
};

// The new records in key order; of those with one key only the last one given, which a put
// one after the other would leave.
std::vector<MergeKey> SortedByKey(std::span<const NamedRecord> records) {
  std::vector<MergeKey> keyed;
  keyed.reserve(records.size());
  for (const NamedRecord& named : records) keyed.push_back({IndexKey(named.name), &named.record});
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const MergeKey& a, const MergeKey& b) { return IndexKeyLess(a.key, b.key); });
  std::vector<MergeKey> last_of_each;
  last_of_each.reserve(keyed.size());
  for (std::size_t i = 0; i < keyed.size(); ++i) {
    if (i + 1 < keyed.size() && keyed[i + 1].key == keyed[i].key) continue;
    last_of_each.push_back(std::move(keyed[i]));
  }
  return last_of_each;
}

// Where a new record goes: before the stored record of slot `at` (n + 1: after the last one),
// or over it.
struct Placement {
  std::uint64_t at = 0;
  bool replaces = false;
  const IndexRecordBytes* record = nullptr;
};

// The key of the stored record at `record`, as RecordKey gives it, made in `buffer`: the search
// reads every record up to the last place, so it makes no string for each.
std::string_view StoredKey(const char* record, std::array<char, index_field::kNameSize>& buffer) {
  static const std::array<char, 256> kUpper = [] {
    std::array<char, 256> upper{};
    for (std::size_t byte = 0; byte < upper.size(); ++byte) {
      upper[byte] = UpperAnsi(static_cast<char>(byte));
    }
    return upper;
  }();
  std::size_t begin = buffer.size();
  std::size_t end = 0;
  for (std::size_t i = 0; i < buffer.size(); ++i) {
    buffer[i] = kUpper[static_cast<unsigned char>(record[index_field::kNameOffset + i])];
    if (buffer[i] == ' ') continue;
    begin = std::min(begin, i);
    end = i + 1;
  }
  return begin < end ? std::string_view(buffer.data() + begin, end - begin) : std::string_view();
}

// The stored records are read this many at a time.
constexpr std::uint64_t kRecordsPerRead = 1024;

// Each new record's place, as AddOrReplaceRecord finds it: the first stored record whose key
// does not sort before the new key, replaced when the keys are equal. That record is the first
// whose key reaches the greatest key read so far, so the places of ascending keys ascend and
// one walk through the file finds them all; a new record put in before never changes the place
// of a later key (it sorts before it), and one with an equal key is put over. Reads the stored
// records up to the place of the greatest key.
Result<std::vector<Placement>> FindPlaces(RecordFile& file, std::uint64_t n,
                                          const std::vector<MergeKey>& keyed) {
  std::vector<Placement> places;
  places.reserve(keyed.size());
  std::size_t next = 0;
  std::vector<char> block;
  std::array<char, index_field::kNameSize> key_buffer{};
  for (std::uint64_t first = 1; first <= n && next < keyed.size(); first += kRecordsPerRead) {
    const std::uint64_t count = std::min(kRecordsPerRead, n + 1 - first);
    block.resize(static_cast<std::size_t>(count * kIndexRecordSize));
    if (Status read = file.Read(SlotOffset(first), block); !read.ok()) return read.error();
    for (std::uint64_t i = 0; i < count && next < keyed.size(); ++i) {
      const std::string_view stored = StoredKey(block.data() + i * kIndexRecordSize, key_buffer);
      for (; next < keyed.size() && !IndexKeyLess(stored, keyed[next].key); ++next) {
        places.push_back({first + i, stored == keyed[next].key, keyed[next].record});
      }
    }
  }
  for (; next < keyed.size(); ++next) places.push_back({n + 1, false, keyed[next].record});
  return places;
}

// A stretch of the merged file: stored records that were at slots from `source` on, or one new
// record (source 0).
struct Piece {
  std::uint64_t slot = 0;  // its first slot in the merged file
  std::uint64_t count = 0;
  std::uint64_t source = 0;
  const IndexRecordBytes* record = nullptr;
};

// The merged file as pieces in slot order.
std::vector<Piece> Layout(const std::vector<Placement>& places, std::uint64_t n) {
  std::vector<Piece> pieces;
  std::uint64_t next_stored = 1;
  std::uint64_t shift = 0;  // new records put in before next_stored so far
  for (const Placement& place : places) {
    if (place.at > next_stored) {
      pieces.push_back({next_stored + shift, place.at - next_stored, next_stored, nullptr});
      next_stored = place.at;
    }
    pieces.push_back({place.at + shift, 1, 0, place.record});
    if (place.replaces) {
      next_stored = place.at + 1;
    } else {
      ++shift;
    }
  }
  if (next_stored <= n) {
    pieces.push_back({next_stored + shift, n + 1 - next_stored, next_stored, nullptr});
  }
  return pieces;
}

// The edit that makes the merged file of `total` records out of the n stored ones: from the
// first slot whose record changes (the first piece that is not a run of stored records staying
// where they are) to the end, each stored run read into its new slots, each new record copied
// into its own.
Result<IndexEdit> MergedTail(RecordFile& file, const std::vector<Piece>& pieces, std::uint64_t n,
                             std::uint64_t total) {
  auto first = pieces.begin();
  while (first != pieces.end() && first->source != 0 && first->slot == first->source) ++first;
  const std::uint64_t from = first == pieces.end() ? total + 1 : first->slot;
  IndexEdit edit(n * kIndexRecordSize, SlotOffset(from),
                 static_cast<std::size_t>((total + 1 - from) * kIndexRecordSize));
  for (auto piece = first; piece != pieces.end(); ++piece) {
    const std::span<char> out =
        edit.bytes().subspan(static_cast<std::size_t>((piece->slot - from) * kIndexRecordSize),
                             static_cast<std::size_t>(piece->count * kIndexRecordSize));
    if (piece->source == 0) {
      std::memcpy(out.data(), piece->record->data(), kIndexRecordSize);
    } else if (Status read = file.Read(SlotOffset(piece->source), out); !read.ok()) {
      return read.error();
    }
  }
  return edit;
}

}  // namespace

Result<IndexMerge> PlanMerge(RecordFile& file, std::span<const NamedRecord> records) {
  const std::uint64_t size = file.Size();
  if (size % kIndexRecordSize != 0) return IndexMerge{true, 0, 0, std::nullopt};
  const std::uint64_t n = size / kIndexRecordSize;
  const std::vector<MergeKey> keyed = SortedByKey(records);
  Result<std::vector<Placement>> places = FindPlaces(file, n, keyed);
  if (!places.ok()) return places.error();
  IndexMerge merge;
  for (const Placement& place : *places) ++(place.replaces ? merge.replaced : merge.inserted);
  Result<IndexEdit> edit = MergedTail(file, Layout(*places, n), n, n + merge.inserted);
  if (!edit.ok()) return edit.error();
  merge.edit = std::move(edit.value());
  return merge;
}

}  // namespace vexa
