#include "platform/files.h"

#include <vector>

namespace vexa::platform {

Status RecordFile::LockExclusive(std::chrono::milliseconds /*wait*/) { return {}; }

Status RecordFile::Flush() { return {}; }

Result<BoundedRead> ReadAtMost(InputFile& in, std::size_t limit) {
  std::string content;
  std::vector<char> block(std::size_t{64} << 10);
  for (;;) {
    Result<std::size_t> got = in.Read(block);
    if (!got.ok()) return got.error();
    if (*got == 0) return BoundedRead{BoundedRead::Fit::kWhole, std::move(content)};
    if (*got > limit - content.size()) return BoundedRead{BoundedRead::Fit::kTooLong, {}};
    content.append(block.data(), *got);
  }
}

}  // namespace vexa::platform
