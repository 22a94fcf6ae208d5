#include "scan/line_scanner.h"

#include <cstring>
#include <span>

namespace vexa {
namespace {

std::int16_t FailureNumber(platform::ErrorKind kind) {
  switch (kind) {
    case platform::ErrorKind::kNotFound:
      return kScanFileNotFound;
    case platform::ErrorKind::kAccessDenied:
      return kScanPermissionDenied;
    case platform::ErrorKind::kIsDirectory:
      return kScanPathAccessError;
    default:
      return kScanDeviceError;
  }
}

// A line that ended in CRLF, without its CR.
std::string_view WithoutCr(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace

void LineScanner::Run(LineScannerEvents& events) {
  error_number_ = 0;
  error_reason_.clear();
  carry_.clear();
  line_ = {};
  auto opened = files_.OpenInput(file_name_);
  if (!opened) return RaiseError(opened.error(), events);
  if (!block_) block_ = std::make_unique<char[]>(kBlockSize);
  platform::InputFile& file = **opened;
  for (;;) {
    auto got = file.Read(std::span<char>(block_.get(), kBlockSize));
    if (!got) return RaiseError(got.error(), events);
    if (*got == 0) break;
    SplitBlock(std::string_view(block_.get(), *got), events);
  }
  // A last line without a line end; a CR at its end is an ordinary character.
  if (!carry_.empty()) RaiseLine(carry_, events);
  line_ = {};
}

// Raises the lines that end in this block. A line that runs on past its end is kept in carry_
// and completed by the next block; a CR at the end of a block stays there until the next
// block shows whether an LF follows it.
void LineScanner::SplitBlock(std::string_view block, LineScannerEvents& events) {
  const char* const end = block.data() + block.size();
  const char* start = block.data();
  while (start < end) {
    const auto* lf =
        static_cast<const char*>(std::memchr(start, '\n', static_cast<std::size_t>(end - start)));
    if (lf == nullptr) {
      carry_.append(start, end);
      return;
    }
    std::string_view piece(start, static_cast<std::size_t>(lf - start));
    if (carry_.empty()) {
      RaiseLine(WithoutCr(piece), events);
    } else {
      carry_.append(piece);
      RaiseLine(WithoutCr(carry_), events);
      carry_.clear();
    }
    start = lf + 1;
  }
}

void LineScanner::RaiseLine(std::string_view line, LineScannerEvents& events) {
  line_ = line;
  events.OnLine(*this);
}

void LineScanner::RaiseError(const platform::Error& error, LineScannerEvents& events) {
  carry_.clear();
  line_ = {};
  error_number_ = FailureNumber(error.kind);
  error_reason_ = error.reason;
  events.OnError(*this);
}

std::string_view LineScanner::Field(int number) const {
  if (number < 1) return {};
  std::string_view rest = line_;
  for (int field = 1;; ++field) {
    const std::size_t at = rest.find(separator_);
    if (field == number) return rest.substr(0, at);
    if (at == std::string_view::npos) return {};
    rest.remove_prefix(at + 1);
  }
}

}  // namespace vexa
