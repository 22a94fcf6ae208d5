#pragma once
// The host's program index INDICE.PRG: the sorted add-or-replace of one import's record, or of
// a batch's records in one update.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"
#include "index/index_record.h"
#include "index/index_redo.h"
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
  kIoError,  // the index could not be opened, read or written: reported; it is as it was, or,
             // where the report says so, the update is kept beside it and the next program
             // that opens the index finishes it
};

// Writes the record of ProgramId, dated today, with the header facts into the index at
// IndexPath, in name order, replacing an older record of the same name. The whole update holds
// the index's exclusive lock, taken right after the open (waiting a bounded time for another
// holder). An update that an earlier program began and did not finish (it was killed, or the
// power went) is finished first. The update is crash-safe (CommitEdit): whenever the program
// dies, the index is the old file or the new one once the next program has opened it. Failures
// (the index could not be opened, locked, read or written) are reported in a message box.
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
// (PlanMerge). Reports failures as UpdateProgramIndex does, and is as crash-safe.
IndexOutcome UpdateProgramIndex(platform::FileSystem& files, platform::MessageBoxes& messages,
                                const platform::LocalDate& today,
                                std::span<const ScannedProgram> programs);

// Where PlaceRecord puts a record, and what it writes for it.
struct IndexChange {
  enum class Kind {
    kReplaced,  // over the first record with an equal key
    kInserted,  // the records from `slot` on move up one slot to make room
    kAppended,  // every stored key sorts before the new one
    kDamaged,   // the length is not a multiple of the record size; nothing is written
  };
  Kind kind = Kind::kDamaged;
  std::uint64_t slot = 0;         // where the new record goes, counting from 1 (0 when kDamaged)
  std::optional<IndexEdit> edit;  // the bytes that put it there (none when kDamaged)
};

// Finds the place of record in the sorted index file: over the first record whose key equals
// the key of name (both in IndexKey form), else before the first record whose key sorts after
// it, else at the end; and makes the edit that puts it there: the record and, for an insertion,
// every record after it one slot further on. Reads each record at most once; writes nothing.
// Returns the first read failure.
Result<IndexChange> PlaceRecord(platform::RecordFile& file, std::string_view name,
                                const IndexRecordBytes& record);

}  // namespace vexa
