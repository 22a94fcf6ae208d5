#pragma once
// The records of several programs put into the index in one pass: the file that putting them in
// one after the other (PlaceRecord, in the order given) would leave, in time linear in the
// index.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "base/result.h"
#include "index/index_record.h"
#include "index/index_redo.h"
#include "platform/files.h"

namespace vexa {

// One record to put into the index, under the name it is looked up by (as PlaceRecord
// takes it: a ProgramId).
struct NamedRecord {
  std::string name;
  IndexRecordBytes record{};
};

// What PlanMerge makes of the file.
struct IndexMerge {
  bool damaged = false;           // the length is not a multiple of the record size; no edit
  std::uint64_t replaced = 0;     // stored records overwritten in place
  std::uint64_t inserted = 0;     // new records; the file grows by as many
  std::optional<IndexEdit> edit;  // the bytes that put them in (none when damaged)
};

// Makes the edit that puts every record into the index file as PlaceRecord for each of them in
// turn, writing its edit, would, also where the file is not sorted or holds a name twice; of
// records whose names have one key the last one counts. Reads the stored records up to the
// place of the greatest new key once, then those from the first place that changes to the end,
// which the edit holds in their new slots with the new records between them. Writes nothing.
// Returns the first read failure.
Result<IndexMerge> PlanMerge(platform::RecordFile& file, std::span<const NamedRecord> records);

}  // namespace vexa
