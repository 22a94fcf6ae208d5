#include "scan/line_feeds.h"

#include <cstring>

namespace vexa {
namespace {

// Used on big-endian machines only.
[[maybe_unused]] std::uint64_t ReverseBytes(std::uint64_t word) {
  std::uint64_t reversed = 0;
  for (int i = 0; i < 8; ++i, word >>= 8) reversed = (reversed << 8) | (word & 0xFF);
  return reversed;
}

// The line feeds among the 64 bytes at p: bit i is set when p[i] is one. The comparison runs
// over a fixed length so that the compiler can use vector instructions, and a whole step is
// looked at with no branch per byte.
std::uint64_t LineFeedBits(const char* p) {
  unsigned char is_lf[kLineFeedStep];
  for (std::size_t i = 0; i < kLineFeedStep; ++i) is_lf[i] = p[i] == '\n' ? 1 : 0;
  std::uint64_t bits = 0;
  for (std::size_t group = 0; group < kLineFeedStep; group += 8) {
    std::uint64_t flags = 0;  // eight bytes of 0 or 1, the first in the lowest byte
    std::memcpy(&flags, is_lf + group, sizeof flags);
    if constexpr (std::endian::native == std::endian::big) flags = ReverseBytes(flags);
    // The multiplication gathers the eight flags into the top byte, first flag lowest.
    bits |= ((flags * 0x0102040810204080ULL) >> 56) << group;
  }
  return bits;
}

}  // namespace

std::size_t FindLineFeedsPortable(const char* data, std::size_t size, std::uint32_t* offsets) {
  std::uint32_t* out = offsets;
  for (std::size_t step = 0; step < size; step += kLineFeedStep) {
    const std::uint64_t bits = LineFeedBits(data + step) & line_feeds::StepMask(step, size);
    out = line_feeds::AppendBitOffsets(bits, step, out);
  }
  return static_cast<std::size_t>(out - offsets);
}

}  // namespace vexa
