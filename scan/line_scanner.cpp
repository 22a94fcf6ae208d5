#include "scan/line_scanner.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>

namespace vexa {
namespace {

// The line ends are looked for kChunk bytes at a time, one bit for each byte.
constexpr std::size_t kChunk = 64;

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

// Used on big-endian machines only.
[[maybe_unused]] std::uint64_t ReverseBytes(std::uint64_t word) {
  std::uint64_t reversed = 0;
  for (int i = 0; i < 8; ++i, word >>= 8) reversed = (reversed << 8) | (word & 0xFF);
  return reversed;
}

// The line feeds among the kChunk bytes at p: bit i is set when p[i] is one. The comparison
// runs over a fixed length so that the compiler can use vector instructions, and a whole chunk
// is looked at with no branch per byte or per line end.
std::uint64_t LineFeedBits(const char* p) {
  unsigned char is_lf[kChunk];
  for (std::size_t i = 0; i < kChunk; ++i) is_lf[i] = p[i] == '\n' ? 1 : 0;
  std::uint64_t bits = 0;
  for (std::size_t group = 0; group < kChunk; group += 8) {
    std::uint64_t flags = 0;  // eight bytes of 0 or 1, the first in the lowest byte
    std::memcpy(&flags, is_lf + group, sizeof flags);
    if constexpr (std::endian::native == std::endian::big) flags = ReverseBytes(flags);
    // The multiplication gathers the eight flags into the top byte, first flag lowest.
    bits |= ((flags * 0x0102040810204080ULL) >> 56) << group;
  }
  return bits;
}

// The bits of the chunk at offset chunk that lie in [from, size).
std::uint64_t ChunkMask(std::size_t chunk, std::size_t from, std::size_t size) {
  std::uint64_t mask = ~std::uint64_t{0};
  if (size - chunk < kChunk) mask = (std::uint64_t{1} << (size - chunk)) - 1;
  if (from > chunk) mask &= ~((std::uint64_t{1} << (from - chunk)) - 1);
  return mask;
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
  if (!block_) block_ = std::make_unique<char[]>(kBlockSize + kBlockPadding);
  platform::InputFile& file = **opened;
  for (;;) {
    auto got = file.Read(std::span<char>(block_.get(), kBlockSize));
    if (!got) return RaiseError(got.error(), events);
    if (*got == 0) break;
    block_data_ = std::string_view(block_.get(), *got);
    hit_valid_ = false;
    SplitBlock(*got, events);
  }
  // A last line without a line end; a CR at its end is an ordinary character.
  if (!carry_.empty()) RaiseLine(carry_, false, events);
  ClearLine();
}

// Raises the lines that end in the first size bytes of block_. A line that runs on past the end
// is kept in carry_ and completed by the next block; a CR at the end of a block stays there
// until the next block shows whether an LF follows it.
void LineScanner::SplitBlock(std::size_t size, LineScannerEvents& events) {
  const char* const data = block_.get();
  std::size_t line_start = carry_.empty() ? 0 : FinishCarriedLine(size, events);
  for (std::size_t chunk = line_start - line_start % kChunk; chunk < size; chunk += kChunk) {
    std::uint64_t bits = LineFeedBits(data + chunk) & ChunkMask(chunk, line_start, size);
    for (; bits != 0; bits &= bits - 1) {
      const std::size_t lf = chunk + static_cast<std::size_t>(std::countr_zero(bits));
      RaiseLine(WithoutCr(std::string_view(data + line_start, lf - line_start)), true, events);
      line_start = lf + 1;
    }
  }
  if (line_start < size) carry_.append(data + line_start, size - line_start);
}

// Completes the line held in carry_ with the start of the block; returns where the next line
// starts, or size when the line goes on past this block too.
std::size_t LineScanner::FinishCarriedLine(std::size_t size, LineScannerEvents& events) {
  const char* const data = block_.get();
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

void LineScanner::RaiseError(const platform::Error& error, LineScannerEvents& events) {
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
