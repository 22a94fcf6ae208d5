// The merge of a batch's records over any file bytes: no crash, and the file it leaves is the one
// that the one-record update for each record in turn leaves, byte for byte (a damaged file
// untouched by both).

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "index/index_merge.h"
#include "index/index_record.h"
#include "index/program_index.h"
#include "platform/fake/fake_platform.h"

namespace {

using vexa::fuzz::Check;

// The file after put, which runs over the open record file of before.
template <typename Put>
std::string After(const std::string& before, Put put) {
  vexa::platform::fake::EventLog log;
  vexa::platform::fake::FakeFileSystem files(log);
  files.Put("INDEX", before);
  auto opened = files.OpenRecordFile("INDEX");
  Check(opened.ok(), "the index did not open in memory");
  put(**opened);
  return *files.Get("INDEX");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first byte gives the number of names (1 to 8); each name is a length byte (0 to 15) and
  // its bytes; the rest is the file.
  if (size < 1) return 0;
  const auto* bytes = reinterpret_cast<const char*>(data);
  std::size_t at = 1;
  std::vector<vexa::NamedRecord> batch;
  for (int i = 0; i <= data[0] % 8 && at < size; ++i) {
    const std::size_t length = std::min<std::size_t>(data[at] % 16, size - at - 1);
    vexa::NamedRecord named;
    named.name.assign(bytes + at + 1, length);
    at += 1 + length;
    vexa::HeaderInfo info;
    info.Description = "FUZZ " + std::to_string(i);
    named.record = vexa::EncodeIndexRecord(vexa::BuildIndexRecord(named.name, info, {2024, 3, 9}));
    batch.push_back(named);
  }
  const std::string before(bytes + at, size - at);

  const std::string merged = After(before, [&](vexa::platform::RecordFile& file) {
    vexa::Result<vexa::IndexMerge> merge = vexa::PlanMerge(file, batch);
    Check(merge.ok(), "the merge failed on memory");
    if (merge->edit) Check(vexa::ApplyEdit(file, *merge->edit).ok(), "the edit failed on memory");
  });
  const std::string one_by_one = After(before, [&](vexa::platform::RecordFile& file) {
    for (const vexa::NamedRecord& named : batch) {
      vexa::Result<vexa::IndexChange> change = vexa::PlaceRecord(file, named.name, named.record);
      Check(change.ok(), "the update failed on memory");
      if (change->edit) {
        Check(vexa::ApplyEdit(file, *change->edit).ok(), "the edit failed on memory");
      }
    }
  });
  Check(merged == one_by_one, "the merge left another file than the updates one by one");
  return 0;
}
