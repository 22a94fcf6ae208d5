#pragma once
// Crash-safe updates of the program index, in place. An update's new bytes are first kept whole
// beside the index, in a redo record flushed to the disk, and only then written into the index,
// which is flushed before the record is removed. The system may stop a write between any two
// pages, and records of 82 bytes straddle pages, so a write into the index that is cut can
// leave a record made of two; the redo record lets whoever next takes the index's lock write
// the same bytes again and so finish the update. The index is then the old file or the new one,
// byte for byte, whenever the program dies. The file stays the same file throughout (the host
// may hold it open): it is never renamed over.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"
#include "platform/files.h"

namespace vexa {

// The change one update makes to a file of old_size() bytes: bytes() written at offset() (at
// most old_size()), after which the file has new_size() bytes, the larger of old_size() and the
// end of the bytes. Held as its redo record, so that writing it out copies nothing.
class IndexEdit {
 public:
  // An edit of length bytes at offset, all zero until the caller fills bytes().
  IndexEdit(std::uint64_t old_size, std::uint64_t offset, std::size_t length);

  std::uint64_t old_size() const;
  std::uint64_t offset() const;
  std::uint64_t new_size() const;
  std::span<char> bytes();
  std::span<const char> bytes() const;

  // The redo record: a header with the sizes, the bytes, and a checksum over both.
  std::string_view Sealed();
  // The edit a redo record holds, or nullopt when it is not a whole one (cut short, damaged,
  // or not a redo record at all).
  static std::optional<IndexEdit> FromRecord(std::string record);

 private:
  IndexEdit() = default;
  std::string record_;
};

// Where the redo record of the index at index_path is kept: beside it, hidden, as
// "." + its name + ".redo" ("C:\...\sorg\.INDICE.PRG.redo", "/x/.INDICE.PRG.redo").
std::string RedoPath(std::string_view index_path);

// An update that was cut, as found beside an index.
struct PendingUpdate {
  enum class Kind {
    kNone,        // no redo record: no update was cut
    kComplete,    // a whole redo record: the update was cut and can be finished
    kIncomplete,  // a redo record that is not whole: cut before the index was written
  };
  Kind kind = Kind::kNone;
  std::optional<IndexEdit> edit;  // when kComplete
};

// Reads the redo record beside the index at index_path, without changing anything.
Result<PendingUpdate> ReadPendingUpdate(platform::FileSystem& files, std::string_view index_path);

// Writes the edit into the file without a redo record: what lies past the file's present end
// first (a growth that fails is cut back by the file, so nothing changed), then the rest.
Status ApplyEdit(platform::RecordFile& file, const IndexEdit& edit);

// What FinishPendingUpdate found and did.
enum class Finished {
  kNothing,   // no update was cut
  kFinished,  // a cut update was written again whole, flushed, and its redo record removed
  kDropped,   // a redo record that was not whole (or did not fit the file) was removed: the
              // update it began never touched the index
};

// Under the index's lock (file, open on index_path): finishes an update that was cut, if any.
Result<Finished> FinishPendingUpdate(platform::FileSystem& files, std::string_view index_path,
                                     platform::RecordFile& file);

// How CommitEdit failed.
struct CommitFailure {
  Error error;
  // The index may hold part of the update: its redo record stays beside it, and the next
  // program to open the index finishes it. False: the index is as it was.
  bool pending = false;
};

// Under the index's lock (file, open on index_path): writes the edit crash-safely. The redo
// record is made whole and flushed beside the index first (a failure there changes nothing),
// then the edit is written into the index and flushed, then the record is removed. A write
// into the index that fails is tried once more from the record.
std::optional<CommitFailure> CommitEdit(platform::FileSystem& files, std::string_view index_path,
                                        platform::RecordFile& file, IndexEdit& edit);

}  // namespace vexa
