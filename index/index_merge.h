#pragma once
// The records of several programs put into the index in one pass: the file that putting them in
// one after the other (AddOrReplaceRecord, in the order given) would leave, in time linear in
// the index.

#include <cstdint>
#include <span>
#include <string>

#include "base/result.h"
#include "index/index_record.h"
#include "platform/files.h"

namespace vexa {

// One record to put into the index, under the name it is looked up by (as AddOrReplaceRecord
// takes it: a ProgramId).
struct NamedRecord {
  std::string name;
  IndexRecordBytes record{};
};

// What MergeRecords did to the file.
struct IndexMerge {
  bool damaged = false;        // the length is not a multiple of the record size; nothing written
  std::uint64_t replaced = 0;  // stored records overwritten in place
  std::uint64_t inserted = 0;  // new records; the file grew by as many
};

// Puts every record into the index file as AddOrReplaceRecord for each of them in turn would,
// also where the file is not sorted or holds a name twice; of records whose names have one key
// the last one counts. Reads the stored records up to the place of the greatest new key once,
// grows the file by the new records' slots in one write, then fills the slots from the end
// downwards: each run of stored records moves up (RecordFile::MoveUp) by the number of new
// records before it, each new record is written into its slot. A slot is written only once
// the record it held is in its new place, so a failed write at any point (or the program
// killed there) leaves every stored record in the file at least once, or the new record of
// its name in its place. Returns the first read or write failure.
Result<IndexMerge> MergeRecords(platform::RecordFile& file, std::span<const NamedRecord> records);

}  // namespace vexa
