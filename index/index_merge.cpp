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
struct KeyedRecord {
  std::string key;
  const IndexRecordBytes* record = nullptr;
};

// The new records in key order; of those with one key only the last one given, which a put
// one after the other would leave.
std::vector<KeyedRecord> SortedByKey(std::span<const NamedRecord> records) {
  std::vector<KeyedRecord> keyed;
  keyed.reserve(records.size());
  for (const NamedRecord& named : records) keyed.push_back({IndexKey(named.name), &named.record});
  std::stable_sort(keyed.begin(), keyed.end(), [](const KeyedRecord& a, const KeyedRecord& b) {
    return IndexKeyLess(a.key, b.key);
  });
  std::vector<KeyedRecord> last_of_each;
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
                                          const std::vector<KeyedRecord>& keyed) {
  std::vector<Placement> places;
  places.reserve(keyed.size());
  std::size_t next = 0;
  std::vector<char> block;
  std::array<char, index_field::kNameSize> key_buffer{};
  for (std::uint64_t first = 1; first <= n && next < keyed.size(); first += kRecordsPerRead) {
    const std::uint64_t count = std::min(kRecordsPerRead, n + 1 - first);
    block.resize(static_cast<std::size_t>(count * kIndexRecordSize));
    if (Status read = file.Read(SlotOffset(first), block); !read) return read.error();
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

// Grows the file of n records to `total` with the slots past its old end, in one write: they
// hold no stored record yet, so nothing is overwritten.
Status Grow(RecordFile& file, const std::vector<Piece>& pieces, std::uint64_t n,
            std::uint64_t total) {
  if (total == n) return {};
  std::vector<char> tail(static_cast<std::size_t>((total - n) * kIndexRecordSize));
  for (const Piece& piece : pieces) {
    const std::uint64_t end = piece.slot + piece.count;
    if (end <= n + 1) continue;
    const std::uint64_t first = std::max(piece.slot, n + 1);
    char* out = tail.data() + (first - n - 1) * kIndexRecordSize;
    if (piece.source == 0) {
      std::memcpy(out, piece.record->data(), kIndexRecordSize);
      continue;
    }
    const std::span<char> stored(out, static_cast<std::size_t>((end - first) * kIndexRecordSize));
    if (Status read = file.Read(SlotOffset(piece.source + (first - piece.slot)), stored); !read) {
      return read;
    }
  }
  return file.Write(SlotOffset(n + 1), tail);
}

// Fills the slots up to n from the end downwards: each run of stored records moves up to its
// slots, each new record is written into its own. A slot is written only after the record it
// held has moved higher (it moves up by the new records before it, and those slots come
// first), so no stored record is ever only half in the file.
Status FillDownwards(RecordFile& file, const std::vector<Piece>& pieces, std::uint64_t n) {
  for (auto piece = pieces.rbegin(); piece != pieces.rend(); ++piece) {
    if (piece->slot > n) continue;  // written by Grow
    if (piece->source == 0) {
      if (Status written = file.Write(SlotOffset(piece->slot), *piece->record); !written) {
        return written;
      }
      continue;
    }
    if (piece->slot == piece->source) continue;  // before every new record: stays
    const std::uint64_t count = std::min(piece->count, n + 1 - piece->slot);
    if (Status moved = file.MoveUp(SlotOffset(piece->source), count * kIndexRecordSize,
                                   (piece->slot - piece->source) * kIndexRecordSize);
        !moved) {
      return moved;
    }
  }
  return {};
}

}  // namespace

Result<IndexMerge> MergeRecords(RecordFile& file, std::span<const NamedRecord> records) {
  const std::uint64_t size = file.Size();
  if (size % kIndexRecordSize != 0) return IndexMerge{true, 0, 0};
  const std::uint64_t n = size / kIndexRecordSize;
  const std::vector<KeyedRecord> keyed = SortedByKey(records);
  Result<std::vector<Placement>> places = FindPlaces(file, n, keyed);
  if (!places) return places.error();
  IndexMerge merge;
  for (const Placement& place : *places) ++(place.replaces ? merge.replaced : merge.inserted);
  const std::vector<Piece> pieces = Layout(*places, n);
  if (Status grown = Grow(file, pieces, n, n + merge.inserted); !grown) return grown.error();
  if (Status filled = FillDownwards(file, pieces, n); !filled) return filled.error();
  return merge;
}

}  // namespace vexa
