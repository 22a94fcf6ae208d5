#include "platform/files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace vexa::platform {
namespace {

// Records of 10 bytes moved up one slot in steps of up to 64 bytes (a "page" that ends on a
// multiple of 64 of the file), stopped after each number of writes in turn: whatever the point,
// every record is whole at its old slot or at the next one; run to the end, the move is done.
TEST(MoveUpInStepsTest, EveryRecordIsWholeSomewhereWhereverTheMoveStops) {
  constexpr std::size_t kRecord = 10;
  struct Case {
    std::size_t records, first, step, origin;
  };
  const Case cases[] = {
      {30, 0, 64, 0},             // steps cut records
      {30, 7, 64, 0},             // from the middle
      {13, 2, 128, 0},            // a few large steps
      {30, 0, kRecord, kRecord},  // one record a step, as RecordFile::MoveUp does
  };
  for (const Case& c : cases) {
    std::string old_file;
    for (std::size_t r = 0; r < c.records; ++r)
      old_file += std::string(kRecord, static_cast<char>('A' + r));
    old_file += old_file.substr(old_file.size() - kRecord);  // the last record, already copied up
    const std::size_t from = c.first * kRecord;
    const std::size_t length = (c.records - 1 - c.first) * kRecord;
    for (int stop_after = 0;; ++stop_after) {
      SCOPED_TRACE("first " + std::to_string(c.first) + ", step " + std::to_string(c.step) +
                   ", stopped after " + std::to_string(stop_after) + " writes");
      std::string file = old_file;
      int writes = 0;
      std::string buffer(c.step, '\0');
      Status status = MoveUpInSteps(
          from, length, kRecord, c.origin, c.step, buffer,
          [&](std::uint64_t offset, std::span<char> out) {
            std::memcpy(out.data(), file.data() + offset, out.size());
            return Status();
          },
          [&](std::uint64_t offset, std::span<const char> data) {
            if (writes++ == stop_after) return Status(Error{ErrorKind::kIo, "stopped"});
            std::memcpy(file.data() + offset, data.data(), data.size());
            return Status();
          });
      for (std::size_t r = c.first; r < c.records; ++r) {
        const std::string record(kRecord, static_cast<char>('A' + r));
        EXPECT_TRUE(file.substr(r * kRecord, kRecord) == record ||
                    file.substr((r + 1) * kRecord, kRecord) == record)
            << "record " << r << " lost";
      }
      if (status.ok()) {
        std::string moved = old_file;
        moved.replace(from + kRecord, length, old_file.substr(from, length));
        EXPECT_EQ(file, moved);
        break;
      }
    }
  }
}

}  // namespace
}  // namespace vexa::platform
