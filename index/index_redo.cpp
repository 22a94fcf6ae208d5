#include "index/index_redo.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "index/index_record.h"

namespace vexa {
namespace {

// The redo record: kMagic, then old size, offset, length, new size and the checksum, each 8
// bytes little-endian, then the bytes.
constexpr std::string_view kMagic = "VXREDO01";
constexpr std::size_t kOldSizeAt = 8;
constexpr std::size_t kOffsetAt = 16;
constexpr std::size_t kLengthAt = 24;
constexpr std::size_t kNewSizeAt = 32;
constexpr std::size_t kChecksumAt = 40;
constexpr std::size_t kHeaderSize = 48;

// The largest edit a redo record holds: twice the largest index, more than any update of an
// index makes. A larger file beside the index is not a redo record of ours.
constexpr std::uint64_t kMaxEditBytes = 2 * kMaxIndexRecords * kIndexRecordSize;

void PutLittle64(char* out, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) out[i] = static_cast<char>(value >> (8 * i));
}

std::uint64_t GetLittle64(const char* in) {
  std::uint64_t value = 0;
  std::memcpy(&value, in, sizeof value);
  if constexpr (std::endian::native == std::endian::big) {
    std::uint64_t swapped = 0;
    for (int i = 0; i < 8; ++i) swapped = (swapped << 8) | ((value >> (8 * i)) & 0xFF);
    value = swapped;
  }
  return value;
}

// A fast 64-bit checksum: four lanes of multiply-rotate rounds over 32-byte stripes, then the
// rest a word and a byte at a time, then a final mix. It only has to tell a whole record from
// one cut short or damaged, at the speed of reading memory.
constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ULL;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4FULL;

std::uint64_t RotateLeft(std::uint64_t value, int bits) {
  return (value << bits) | (value >> (64 - bits));
}

std::uint64_t Round(std::uint64_t lane, std::uint64_t word) {
  return RotateLeft(lane + word * kPrime2, 31) * kPrime1;
}

std::uint64_t Checksum(std::span<const char> data) {
  const char* at = data.data();
  const char* const end = at + data.size();
  std::array<std::uint64_t, 4> lanes = {kPrime1 + kPrime2, kPrime2, 0, 0 - kPrime1};
  for (; end - at >= 32; at += 32) {
    for (std::size_t lane = 0; lane < lanes.size(); ++lane) {
      lanes[lane] = Round(lanes[lane], GetLittle64(at + 8 * lane));
    }
  }
  std::uint64_t hash = RotateLeft(lanes[0], 1) + RotateLeft(lanes[1], 7) +
                       RotateLeft(lanes[2], 12) + RotateLeft(lanes[3], 18);
  for (; end - at >= 8; at += 8) hash = Round(hash, GetLittle64(at));
  for (; at < end; ++at) hash = (hash ^ static_cast<unsigned char>(*at)) * kPrime1;
  hash ^= data.size();
  hash ^= hash >> 33;
  hash *= kPrime2;
  hash ^= hash >> 29;
  hash *= kPrime1;
  return hash ^ (hash >> 32);
}

// The checksum of a record: over all of it but the checksum's own place.
std::uint64_t RecordChecksum(std::string_view record) {
  const std::uint64_t header = Checksum(std::span<const char>(record.data(), kChecksumAt));
  const std::uint64_t rest =
      Checksum(std::span<const char>(record.data() + kHeaderSize, record.size() - kHeaderSize));
  return Round(header, rest);
}

// The redo record beside an index as found: none there, one longer than any redo record (not
// one of ours), or its bytes, read whole.
struct FoundRecord {
  enum class Kind { kNone, kTooLong, kRead };
  Kind kind = Kind::kNone;
  std::string bytes;  // when kRead
};

Result<FoundRecord> ReadRecord(platform::FileSystem& files, const std::string& path) {
  auto opened = files.OpenInput(path);
  if (!opened.ok()) {
    if (opened.error().kind == ErrorKind::kNotFound) return FoundRecord{};
    return opened.error();
  }
  Result<platform::BoundedRead> read =
      platform::ReadAtMost(**opened, static_cast<std::size_t>(kHeaderSize + kMaxEditBytes));
  if (!read.ok()) return read.error();
  if (read->fit == platform::BoundedRead::Fit::kTooLong) {
    return FoundRecord{FoundRecord::Kind::kTooLong, {}};
  }
  return FoundRecord{FoundRecord::Kind::kRead, std::move(read->content)};
}

// Removes the redo record; one that is gone already counts as removed.
Status RemoveRecord(platform::FileSystem& files, const std::string& path) {
  Status removed = files.RemoveFile(path);
  if (!removed.ok() && removed.error().kind == ErrorKind::kNotFound) return {};
  return removed;
}

// Writes the edit again from its record, flushes the file and removes the record.
Status Finish(platform::FileSystem& files, const std::string& redo_path, platform::RecordFile& file,
              const IndexEdit& edit) {
  if (Status applied = ApplyEdit(file, edit); !applied.ok()) return applied;
  if (Status flushed = file.Flush(); !flushed.ok()) return flushed;
  return RemoveRecord(files, redo_path);
}

// The failure of a commit that leaves its redo record to finish it.
CommitFailure Pending(Error error, const std::string& redo_path) {
  error.reason += "; the update is kept in " + redo_path +
                  " and finished by the next program that opens the index";
  return CommitFailure{std::move(error), true};
}

}  // namespace

IndexEdit::IndexEdit(std::uint64_t old_size, std::uint64_t offset, std::size_t length)
    : record_(kHeaderSize + length, '\0') {
  std::memcpy(record_.data(), kMagic.data(), kMagic.size());
  PutLittle64(record_.data() + kOldSizeAt, old_size);
  PutLittle64(record_.data() + kOffsetAt, offset);
  PutLittle64(record_.data() + kLengthAt, length);
  PutLittle64(record_.data() + kNewSizeAt, std::max<std::uint64_t>(old_size, offset + length));
}

std::uint64_t IndexEdit::old_size() const { return GetLittle64(record_.data() + kOldSizeAt); }
std::uint64_t IndexEdit::offset() const { return GetLittle64(record_.data() + kOffsetAt); }
std::uint64_t IndexEdit::new_size() const { return GetLittle64(record_.data() + kNewSizeAt); }

std::span<char> IndexEdit::bytes() {
  return std::span<char>(record_.data() + kHeaderSize, record_.size() - kHeaderSize);
}

std::span<const char> IndexEdit::bytes() const {
  return std::span<const char>(record_.data() + kHeaderSize, record_.size() - kHeaderSize);
}

std::string_view IndexEdit::Sealed() {
  PutLittle64(record_.data() + kChecksumAt, RecordChecksum(record_));
  return record_;
}

std::optional<IndexEdit> IndexEdit::FromRecord(std::string record) {
  if (record.size() < kHeaderSize || std::string_view(record).substr(0, kMagic.size()) != kMagic) {
    return std::nullopt;
  }
  const std::uint64_t old_size = GetLittle64(record.data() + kOldSizeAt);
  const std::uint64_t offset = GetLittle64(record.data() + kOffsetAt);
  const std::uint64_t length = GetLittle64(record.data() + kLengthAt);
  if (length != record.size() - kHeaderSize || offset > old_size ||
      GetLittle64(record.data() + kNewSizeAt) != std::max(old_size, offset + length) ||
      GetLittle64(record.data() + kChecksumAt) != RecordChecksum(record)) {
    return std::nullopt;
  }
  IndexEdit edit;
  edit.record_ = std::move(record);
  return edit;
}

std::string RedoPath(std::string_view index_path) {
  const std::size_t name_start = index_path.find_last_of("\\/:") + 1;  // npos + 1 == 0
  return std::string(index_path.substr(0, name_start)) + "." +
         std::string(index_path.substr(name_start)) + ".redo";
}

Result<PendingUpdate> ReadPendingUpdate(platform::FileSystem& files, std::string_view index_path) {
  Result<FoundRecord> record = ReadRecord(files, RedoPath(index_path));
  if (!record.ok()) return record.error();
  if (record->kind == FoundRecord::Kind::kNone) return PendingUpdate{};
  // A record too long to be one of ours counts as one that was cut short.
  std::optional<IndexEdit> edit = record->kind == FoundRecord::Kind::kRead
                                      ? IndexEdit::FromRecord(std::move(record->bytes))
                                      : std::nullopt;
  if (!edit) return PendingUpdate{PendingUpdate::Kind::kIncomplete, std::nullopt};
  return PendingUpdate{PendingUpdate::Kind::kComplete, std::move(edit)};
}

Status ApplyEdit(platform::RecordFile& file, const IndexEdit& edit) {
  const std::span<const char> bytes = edit.bytes();
  const std::uint64_t size = file.Size();
  if (size < edit.offset()) return Error{ErrorKind::kInvalid, "an edit past the end of the file"};
  const auto within = static_cast<std::size_t>(std::min<std::uint64_t>(
      bytes.size(), size - edit.offset()));  // the bytes up to the present end
  if (within < bytes.size()) {
    if (Status grown = file.Write(size, bytes.subspan(within)); !grown.ok()) return grown;
  }
  if (within == 0) return {};
  return file.Write(edit.offset(), bytes.first(within));
}

Result<Finished> FinishPendingUpdate(platform::FileSystem& files, std::string_view index_path,
                                     platform::RecordFile& file) {
  Result<PendingUpdate> pending = ReadPendingUpdate(files, index_path);
  if (!pending.ok()) return pending.error();
  const std::string redo_path = RedoPath(index_path);
  switch (pending->kind) {
    case PendingUpdate::Kind::kNone:
      return Finished::kNothing;
    case PendingUpdate::Kind::kIncomplete:
      break;
    case PendingUpdate::Kind::kComplete: {
      // An update only grows the file, from its old size towards its new one: a file outside
      // that span was changed since by another program, and the record is not for it.
      const IndexEdit& edit = *pending->edit;
      if (file.Size() < edit.old_size() || file.Size() > edit.new_size()) break;
      if (Status finished = Finish(files, redo_path, file, edit); !finished.ok()) {
        return finished.error();
      }
      return Finished::kFinished;
    }
  }
  if (Status removed = RemoveRecord(files, redo_path); !removed.ok()) return removed.error();
  return Finished::kDropped;
}

std::optional<CommitFailure> CommitEdit(platform::FileSystem& files, std::string_view index_path,
                                        platform::RecordFile& file, IndexEdit& edit) {
  if (edit.bytes().size() > kMaxEditBytes) {
    return CommitFailure{
        Error{ErrorKind::kInvalid, "the update is larger than an index update can be"}, false};
  }
  const std::string redo_path = RedoPath(index_path);
  if (Status kept = files.ReplaceWhole(redo_path, edit.Sealed()); !kept.ok()) {
    return CommitFailure{kept.error(), false};
  }
  if (Status applied = ApplyEdit(file, edit); !applied.ok()) {
    // A growth that failed was cut back: nothing of the edit reached the index.
    if (file.Size() == edit.old_size() && edit.new_size() > edit.old_size()) {
      if (RemoveRecord(files, redo_path).ok()) return CommitFailure{applied.error(), false};
    }
    if (Finish(files, redo_path, file, edit).ok()) return std::nullopt;
    return Pending(applied.error(), redo_path);
  }
  if (Status flushed = file.Flush(); !flushed.ok()) return Pending(flushed.error(), redo_path);
  // The update is whole on the disk; a record left behind would only write it again.
  (void)RemoveRecord(files, redo_path);
  return std::nullopt;
}

}  // namespace vexa
