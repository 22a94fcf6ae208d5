#include "scan/line_scanner.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>

#include "scan/block_reader.h"
#include "scan/line_feeds.h"

namespace vexa {
namespace {

std::int16_t FailureNumber(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::kNotFound:
      return kScanFileNotFound;
    case ErrorKind::kAccessDenied:
      return kScanPermissionDenied;
    case ErrorKind::kIsDirectory:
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
  ClearLine();
  auto opened = files_.OpenInput(file_name_);
  if (!opened) return RaiseError(opened.error(), events);
  if (!offsets_)
    offsets_ = std::make_unique_for_overwrite<std::uint32_t[]>(kSegmentSize + kLineFeedSlack);
  BlockReader reader(**opened, blocks_, kBlockSize, kBlockPadding);
  for (;;) {
    auto block = reader.Next();
    if (!block) return RaiseError(block.error(), events);
    if (block->empty()) break;
    block_data_ = *block;
    hit_valid_ = false;
    SplitBlock(events);
  }
  // A last line without a line end; a CR at its end is an ordinary character.
  if (!carry_.empty()) RaiseLine(carry_, false, events);
  ClearLine();
}

// Raises the lines that end in block_data_. A line that runs on past the end
// is kept in carry_ and completed by the next block; a CR at the end of a block stays there
// until the next block shows whether an LF follows it.
void LineScanner::SplitBlock(LineScannerEvents& events) {
  const char* const data = block_data_.data();
  const std::size_t size = block_data_.size();
  const std::uint32_t* const offsets = offsets_.get();
  std::size_t line_start = carry_.empty() ? 0 : FinishCarriedLine(events);
  // The line ends are looked up one segment at a time, so that their offsets stay in the cache.
  for (std::size_t from = line_start; from < size;) {
    const std::size_t length = std::min(kSegmentSize, size - from);
    const std::size_t count = FindLineFeeds(data + from, length, offsets_.get());
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t lf = from + offsets[i];
      RaiseLine(WithoutCr(std::string_view(data + line_start, lf - line_start)), true, events);
      line_start = lf + 1;
    }
    from += length;
  }
  if (line_start < size) carry_.append(data + line_start, size - line_start);
}

// Completes the line held in carry_ with the start of the block; returns where the next line
// starts, or size when the line goes on past this block too.
std::size_t LineScanner::FinishCarriedLine(LineScannerEvents& events) {
  const char* const data = block_data_.data();
  const std::size_t size = block_data_.size();
  const auto* lf = static_cast<const char*>(std::memchr(data, '\n', size));
  if (lf == nullptr) {
    carry_.append(data, size);
    return size;
  }
  carry_.append(data, static_cast<std::size_t>(lf - data));
  RaiseLine(WithoutCr(carry_), false, events);
  carry_.clear();
  return static_cast<std::size_t>(lf - data) + 1;
}

// No line is current, and nothing is left of the last block.
void LineScanner::ClearLine() {
  carry_.clear();
  block_data_ = {};
  line_ = {};
  line_in_block_ = false;
  hit_valid_ = false;
}

void LineScanner::RaiseError(const Error& error, LineScannerEvents& events) {
  ClearLine();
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

// The slow path of CurrentLineContains: a line gathered in carry_ is searched on its own; for a
// line in the block, the search runs on from the line's start to the block's end and its
// result serves the lines that follow, up to the byte found.
bool LineScanner::SearchCurrentLine(char c) const {
  if (!line_in_block_) return line_.find(c) != std::string_view::npos;
  const char* const begin = line_.data();
  const char* const block_end = block_data_.data() + block_data_.size();
  const auto* hit =
      static_cast<const char*>(std::memchr(begin, c, static_cast<std::size_t>(block_end - begin)));
  next_hit_ = hit != nullptr ? hit : block_end;
  hit_byte_ = c;
  hit_valid_ = true;
  return next_hit_ < begin + line_.size();
}

}  // namespace vexa
