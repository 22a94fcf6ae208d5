// The repair plan over any file bytes: no crash; the repaired file is whole records, every one
// of them a record of the file byte for byte, one a name, each name of the file there, in
// strictly ascending name order; only the bytes past the last whole record are cut; the names
// merged account for every record dropped; and the repaired file needs no repair.

#include <cstdint>
#include <set>
#include <string>

#include "fuzz/fuzz_support.h"
#include "index/index_record.h"
#include "index/index_repair.h"

namespace {

using vexa::kIndexRecordSize;
using vexa::fuzz::Check;

std::string KeyAt(const std::string& file, std::size_t at) {
  return vexa::RecordKey(vexa::RecordView(file.data() + at, kIndexRecordSize));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string before(reinterpret_cast<const char*>(data), size);
  const vexa::RepairPlan plan = vexa::PlanIndexRepair(before);
  const std::string& after = plan.repaired;
  Check(plan.cut_bytes == before.size() % kIndexRecordSize, "not the torn end was cut");
  Check(plan.records == before.size() / kIndexRecordSize, "the records were miscounted");
  Check(after.size() % kIndexRecordSize == 0, "the repaired file is not whole records");

  std::set<std::string> records_before;
  std::set<std::string> keys_before;
  for (std::size_t at = 0; at + kIndexRecordSize <= before.size(); at += kIndexRecordSize) {
    records_before.insert(before.substr(at, kIndexRecordSize));
    keys_before.insert(KeyAt(before, at));
  }
  std::set<std::string> keys_after;
  std::string previous;
  for (std::size_t at = 0; at < after.size(); at += kIndexRecordSize) {
    Check(records_before.count(after.substr(at, kIndexRecordSize)) == 1,
          "a repaired record is not a record of the file");
    const std::string key = KeyAt(after, at);
    Check(at == 0 || vexa::IndexKeyLess(previous, key), "the names are not strictly ascending");
    keys_after.insert(key);
    previous = key;
  }
  Check(keys_after == keys_before, "a name was lost or made up");
  std::uint64_t dropped = 0;
  for (const vexa::MergedName& name : plan.merged) dropped += name.numbers.size() - 1;
  Check(plan.records - dropped == after.size() / kIndexRecordSize,
        "the merged names do not account for the records dropped");
  Check(!vexa::PlanIndexRepair(after).NeedsRepair(), "the repaired file needs repair");
  Check(plan.NeedsRepair() == (after != before), "the plan and the change disagree");
  return 0;
}
