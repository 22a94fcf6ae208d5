#pragma once
// The host's program index INDICE.PRG: the sorted add-or-replace of one import's record, or of
// a batch's records in one update.

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"
#include "index/index_record.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "scan/header_info.h"

namespace vexa {

// The index's fixed place, wherever the host is installed.
inline constexpr std::string_view IndexPath = "C:\\Winner90\\mod1\\sorg\\INDICE.PRG";

// How long a writer of the index (an import, a repair) waits for another program (another
// import, the host) to finish with it before it gives up and reports it.
inline constexpr std::chrono::milliseconds kIndexLockWait{10000};

// How an index update ended.
enum class IndexOutcome {
  kUpdated,  // the record is in the index
  kDamaged,  // the index's length is not a multiple of the record size: reported, untouched
  kIoError,  // the index could not be opened, read, written or closed: reported, no record lost
};

// Writes the record of ProgramId, dated today, with the header facts into the index at
// IndexPath, in name order, replacing an older record of the same name. The whole update holds
// the index's exclusive lock, taken right after the open (waiting a bounded time for another
// holder). Failures (the index could not be opened, locked, read or written) are reported in a
// message box.
IndexOutcome UpdateProgramIndex(platform::FileSystem& files, platform::MessageBoxes& messages,
                                const platform::LocalDate& today, std::string_view ProgramId,
                                const HeaderInfo& header);

// One program of a batch import: its identifier and the header facts of its source.
struct ScannedProgram {
  std::string ProgramId;
  HeaderInfo header;
};

// Writes the records of every program, dated today, into the index at IndexPath in one update
// under one hold of its lock: the file that UpdateProgramIndex for each program in turn would
// leave (of programs whose names have one key, the last one counts), made by one merge
// (MergeRecords). Reports failures as UpdateProgramIndex does; on a failure no stored record
// is lost.
IndexOutcome UpdateProgramIndex(platform::FileSystem& files, platform::MessageBoxes& messages,
                                const platform::LocalDate& today,
                                std::span<const ScannedProgram> programs);

// What AddOrReplaceRecord did to the file.
struct IndexChange {
  enum class Kind {
    kReplaced,  // the first record with an equal key was overwritten
    kInserted,  // the records from `slot` on moved up one slot to make room
    kAppended,  // every stored key sorts before the new one
    kDamaged,   // the length is not a multiple of the record size; nothing was written
  };
  Kind kind = Kind::kDamaged;
  std::uint64_t slot = 0;  // where the new record now is, counting from 1 (0 when kDamaged)
};

// Puts record into the sorted index file: over the first record whose key equals the key of
// name (both in IndexKey form), else before the first record whose key sorts after it, else
// at the end. Reads
// each record once. An insertion first grows the file by the old last record and then moves
// the others up one slot from the end downwards, so a failed write at any point leaves every
// old record in the file at least once. Returns the first read or write failure.
Result<IndexChange> AddOrReplaceRecord(platform::RecordFile& file, std::string_view name,
                                       const IndexRecordBytes& record);

}  // namespace vexa
