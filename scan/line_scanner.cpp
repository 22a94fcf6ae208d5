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

void LineScannerEvents::OnLines(LineScanner& scanner, const LineRun& run) {
  for (std::size_t i = 0; i < run.count; ++i) {
    scanner.MakeCurrent(run, i);
    OnLine(scanner);
  }
}

void LineScanner::Run(LineScannerEvents& events) {
  error_number_ = 0;
  error_reason_.clear();
  ClearLine();
  auto opened = files_.OpenInput(file_name_);
  if (!opened.ok()) return RaiseError(opened.error(), events);
  if (!offsets_)
    offsets_ = std::make_unique_for_overwrite<std::uint32_t[]>(kSegmentSize + kLineFeedSlack);
  BlockReader reader(**opened, blocks_, kBlockSize, kBlockPadding);
  for (;;) {
    auto block = reader.Next();
    if (!block.ok()) return RaiseError(block.error(), events);
    if (block->empty()) break;
    block_data_ = *block;
    hit_valid_ = false;
    SplitBlock(events);
  }
  // A last line without a line end; a CR at its end is an ordinary character.
  if (!carry_.empty()) RaiseCarriedLine(false, events);
  ClearLine();
}

// Raises the lines that end in block_data_ (those a sieve lets through, when the handler has
// one). A line that runs on past the end is kept in carry_ and completed by the next block; a CR
// at the end of a block stays there until the next block shows whether an LF follows it.
void LineScanner::SplitBlock(LineScannerEvents& events) {
  const std::size_t size = block_data_.size();
  std::size_t line_start = carry_.empty() ? 0 : FinishCarriedLine(events);
  if (line_start < size) {
    LineSieve* const sieve = events.Sieve();
    line_start = sieve != nullptr ? SiftSegmentLines(line_start, *sieve, events)
                                  : RaiseSegmentLines(line_start, events);
  }
  if (line_start < size) Carry(block_data_.data() + line_start, size - line_start);
}

// Raises every line that ends in the block from line_start on; returns where the line that runs
// on past the block starts. The line ends are looked up one segment at a time, so that their
// offsets stay in the cache, and the lines of a segment go to the handler at once.
std::size_t LineScanner::RaiseSegmentLines(std::size_t line_start, LineScannerEvents& events) {
  const char* const data = block_data_.data();
  const std::size_t size = block_data_.size();
  const std::uint32_t* const offsets = offsets_.get();
  for (std::size_t from = line_start; from < size;) {
    const std::size_t length = std::min(kSegmentSize, size - from);
    const std::size_t count = FindLineFeeds(data + from, length, offsets_.get());
    if (count != 0) {
      events.OnLines(*this, LineRun{data, offsets, from, line_start, count});
      line_start = from + offsets[count - 1] + 1;
    }
    from += length;
  }
  return line_start;
}

// The same for the lines a sieve lets through, a segment at a time.
std::size_t LineScanner::SiftSegmentLines(std::size_t line_start, LineSieve& sieve,
                                          LineScannerEvents& events) {
  if (!starts_) starts_ = std::make_unique_for_overwrite<std::uint32_t[]>(kSegmentSize);
  const char* const data = block_data_.data();
  const std::size_t size = block_data_.size();
  LineSieve::State state{line_start, false};
  for (std::size_t from = line_start; from < size;) {
    const std::size_t to = from + std::min(kSegmentSize, size - from);
    const std::size_t count = sieve.Sift(data, from, to, state, starts_.get(), offsets_.get());
    if (count != 0) {
      events.OnLines(*this, LineRun{data, offsets_.get(), 0, 0, count, starts_.get()});
    }
    from = to;
  }
  return state.line_start;
}

// Adds bytes to the line that runs past the end of a block: to carry_ up to kLineLimit bytes,
// the rest to tail_.
void LineScanner::Carry(const char* data, std::size_t size) {
  if (carry_.capacity() < kLineLimit) carry_.reserve(kLineLimit);
  const std::size_t held = std::min(size, kLineLimit - carry_.size());
  carry_.append(data, held);
  if (held == size) return;
  if (tail_.bytes == 0 && tail_.pending < 0) tail_.last = static_cast<unsigned char>(carry_.back());
  tail_.Add(data + held, size - held);
}

// Raises the line gathered in carry_ (and tail_), which ended at a line feed or at the end of
// the file, and forgets it.
void LineScanner::RaiseCarriedLine(bool at_line_feed, LineScannerEvents& events) {
  const bool cut = tail_.pending >= 0 || tail_.bytes != 0;
  if (cut) tail_.Finish(at_line_feed);
  // A CR before the LF of a cut line lay past the limit and was dropped by Finish; a line whose
  // CR alone lay there is held whole and is not cut.
  std::string_view line = carry_;
  if (at_line_feed && !cut) line = WithoutCr(line);
  RaiseLine(line, false, events);
  carry_.clear();
  if (cut) tail_ = Tail();
}

void LineScanner::Tail::Note(unsigned char byte) {
  seen[byte >> 6] |= std::uint64_t{1} << (byte & 63);
  if (last >= 0) {
    const unsigned index = static_cast<unsigned>(last) << 8 | byte;
    pairs[index >> 6] |= std::uint64_t{1} << (index & 63);
  }
  last = byte;
  ++bytes;
}

void LineScanner::Tail::Add(const char* data, std::size_t size) {
  if (size == 0) return;
  if (pending >= 0) Note(static_cast<unsigned char>(pending));
  const auto* p = reinterpret_cast<const unsigned char*>(data);
  const unsigned char* const end = p + size - 1;  // the last byte is held back
  while (p < end) {
    // A run of one byte value (the usual filler of a hostile line) is noted once per 64 bytes.
    constexpr std::size_t kRun = 64;
    if (static_cast<std::size_t>(end - p) >= kRun && p[0] == p[kRun - 1] &&
        std::memcmp(p, p + 1, kRun - 1) == 0) {
      Note(p[0]);
      Note(p[0]);
      bytes += kRun - 2;
      p += kRun;
      continue;
    }
    Note(*p++);
  }
  pending = *end;
}

void LineScanner::Tail::Finish(bool at_line_feed) {
  if (pending >= 0 && !(at_line_feed && pending == '\r')) Note(static_cast<unsigned char>(pending));
  pending = -1;
}

// Completes the line held in carry_ with the start of the block; returns where the next line
// starts, or size when the line goes on past this block too.
std::size_t LineScanner::FinishCarriedLine(LineScannerEvents& events) {
  const char* const data = block_data_.data();
  const std::size_t size = block_data_.size();
  const auto* lf = static_cast<const char*>(std::memchr(data, '\n', size));
  if (lf == nullptr) {
    Carry(data, size);
    return size;
  }
  Carry(data, static_cast<std::size_t>(lf - data));
  RaiseCarriedLine(true, events);
  return static_cast<std::size_t>(lf - data) + 1;
}

// No line is current, and nothing is left of the last block.
void LineScanner::ClearLine() {
  carry_.clear();
  if (tail_.bytes != 0 || tail_.pending >= 0) tail_ = Tail();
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
  std::string_view rest = CurrentLine();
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
  if (!line_in_block_) {
    return line_.find(c) != std::string_view::npos || tail_.Seen(static_cast<unsigned char>(c));
  }
  const char* const begin = line_.data();
  const char* const block_end = block_data_.data() + block_data_.size();
  const auto* hit =
      static_cast<const char*>(std::memchr(begin, c, static_cast<std::size_t>(block_end - begin)));
  next_hit_ = hit != nullptr ? hit : block_end;
  hit_byte_ = c;
  hit_valid_ = true;
  return next_hit_ < begin + line_.size();
}

bool LineScanner::CurrentLineHoldsPair(char first, char second) const {
  const std::string_view line = line_;
  for (std::size_t at = line.find(first); at != std::string_view::npos;
       at = line.find(first, at + 1)) {
    if (at + 1 < line.size() && line[at + 1] == second) return true;
  }
  return tail_.Paired(static_cast<unsigned char>(first), static_cast<unsigned char>(second));
}

}  // namespace vexa
