#pragma once
// Mending a damaged program index: the bytes past the last whole record cut, the records put in
// the order the import keeps, and a name held by more than one record merged into its newest
// record. Every record kept is written back byte for byte; nothing else is changed or guessed.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "index/index_redo.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace vexa {

// The date of an EntryDate "MM/DD/YY" as a number that orders dates (yyyymmdd): years 80 to
// 99 are 1980 to 1999, 00 to 79 are 2000 to 2079. nullopt when the field is not a date of the
// calendar in that form (such a date counts as older than every date that reads).
std::optional<int> EntryDateOrder(std::string_view entry_date);

// One record of the damaged file: its number there (counting from 1) and its name key.
struct RepairedRecord {
  std::uint64_t number = 0;
  std::string key;
};

// A name held by more than one record.
struct MergedName {
  std::string key;
  std::vector<std::uint64_t> numbers;  // the records holding it, in file order
  std::uint64_t kept = 0;              // the one kept: the newest; on a tie the later in the file
  std::string kept_date;               // its EntryDate as stored
};

// What a repair does to an index file of the given content.
struct RepairPlan {
  std::uint64_t records = 0;    // whole records in the file
  std::uint64_t cut_bytes = 0;  // bytes past the last whole record, cut
  // The records kept that change places to restore the order: the fewest there are (every
  // other record kept stays in the order it had), in file order.
  std::vector<RepairedRecord> moved;
  std::vector<MergedName> merged;  // in name order
  std::string repaired;            // the content afterwards

  bool NeedsRepair() const { return cut_bytes != 0 || !moved.empty() || !merged.empty(); }
};

// Plans the repair of an index file holding content. Names are compared as the import compares
// them (RecordKey, IndexKeyLess), so that the repaired file is in the order the import keeps and
// check finds no fault in it.
RepairPlan PlanIndexRepair(std::string_view content);

// The backup of path made at the given local time: path + ".yyyymmdd-hhmmss.bak".
std::string IndexBackupPath(std::string_view path, const platform::LocalDate& date,
                            int seconds_since_midnight);

// Why a repair with writing did not end in a repaired or clean file.
struct RepairFailure {
  enum class Step {
    kOpen,     // the file could not be opened: nothing was read
    kLock,     // another program held the lock past the wait
    kFinish,   // an update that was cut could not be finished: nothing else was changed
    kRead,     // the file could not be read
    kTooLong,  // longer than an index holds (kMaxIndexRecords records): not repaired
    kBackup,   // the backup could not be made: nothing was changed
    kReplace,  // the repaired file could not replace the index: it is as it was
  };
  Step step = Step::kOpen;
  Error error;
};

// How a repair with writing ended.
struct RepairRun {
  // An update cut before it finished, finished (or its unfinished redo record dropped) under
  // the lock before anything else.
  Finished finished = Finished::kNothing;
  RepairPlan plan;          // what the file needed (empty when it could not be read)
  std::string backup_path;  // the backup made: empty when the file needed nothing or none was
  std::optional<RepairFailure> failure;
};

// Repairs the index file at path: opens it and takes its lock (as an import does, waiting up to
// kIndexLockWait), finishes an update that was cut (FinishPendingUpdate), reads it, and, when it
// needs repair, first makes the backup beside it, the original bytes as a new file
// (IndexBackupPath, dated by clock), then replaces the file whole with the repaired content, which
// an open waiting for the lock meanwhile finds in its place. The file holds the old content or the
// repaired one at every point. A file that needs nothing is left as it was, with no backup. A
// missing file is not made.
RepairRun WriteIndexRepair(platform::FileSystem& files, std::string_view path,
                           platform::Clock& clock);

}  // namespace vexa
