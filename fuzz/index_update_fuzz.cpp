// The index update over any file bytes: no crash; a file whose length is not a whole number of
// records is left as it was; otherwise the file grows by 0 or 82 bytes, the new record stands
// where the update says, and every old record is still in the file: all of them, one slot up
// from the insertion point on, or all but the one replaced.

#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "index/index_record.h"
#include "index/program_index.h"
#include "platform/fake/fake_platform.h"

namespace {

using vexa::kIndexRecordSize;
using vexa::fuzz::Check;

std::string Slot(const std::string& file, std::uint64_t slot) {
  return file.substr((slot - 1) * kIndexRecordSize, kIndexRecordSize);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first byte gives the length of the name, the bytes after it the name, the rest the file.
  if (size < 1) return 0;
  const std::size_t name_size = std::min<std::size_t>(data[0] % 16, size - 1);
  const std::string name(reinterpret_cast<const char*>(data) + 1, name_size);
  const std::string before(reinterpret_cast<const char*>(data) + 1 + name_size,
                           size - 1 - name_size);
  vexa::HeaderInfo info;
  info.Description = "FUZZ";
  const vexa::IndexRecordBytes record =
      vexa::EncodeIndexRecord(vexa::BuildIndexRecord(name, info, {2024, 3, 9}));
  const std::string fresh(record.begin(), record.end());

  vexa::platform::fake::EventLog log;
  vexa::platform::fake::FakeFileSystem files(log);
  files.Put("INDEX", before);
  auto opened = files.OpenRecordFile("INDEX");
  Check(opened.ok(), "the index did not open in memory");
  auto change = vexa::PlaceRecord(**opened, name, record);
  Check(change.ok(), "the update failed on memory");
  if (change->edit) Check(vexa::ApplyEdit(**opened, *change->edit).ok(), "the edit failed");
  const std::string after = *files.Get("INDEX");
  const std::uint64_t n = before.size() / kIndexRecordSize;
  using Kind = vexa::IndexChange::Kind;
  if (before.size() % kIndexRecordSize != 0) {
    Check(change->kind == Kind::kDamaged && after == before, "a damaged file was changed");
    return 0;
  }
  const std::uint64_t at = change->slot;
  Check(at >= 1 && at <= n + 1, "the new record's slot is outside the file");
  Check(Slot(after, at) == fresh, "the new record is not where the update says");
  Check(after.compare(0, (at - 1) * kIndexRecordSize, before, 0, (at - 1) * kIndexRecordSize) == 0,
        "a record before the update's slot changed");
  if (change->kind == Kind::kReplaced) {
    Check(after.size() == before.size(), "a replacement changed the length");
    Check(vexa::RecordKey(vexa::RecordView(before.data() + (at - 1) * kIndexRecordSize,
                                           kIndexRecordSize)) == vexa::IndexKey(name),
          "a record with another name was replaced");
    Check(
        after.compare(at * kIndexRecordSize, std::string::npos, before, at * kIndexRecordSize) == 0,
        "a record after the replaced one changed");
  } else {
    Check(after.size() == before.size() + kIndexRecordSize, "an insertion did not grow by 82");
    Check(after.compare(at * kIndexRecordSize, std::string::npos, before,
                        (at - 1) * kIndexRecordSize) == 0,
          "the records from the insertion point on did not move up one slot");
  }
  return 0;
}
