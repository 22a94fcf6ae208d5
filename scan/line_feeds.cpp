#include "scan/line_feeds.h"

namespace vexa {
namespace {

// The line feeds among the 64 bytes at p: bit i is set when p[i] is one. The comparison runs
// over a fixed length so that the compiler can use vector instructions, and a whole step is
// looked at with no branch per byte.
std::uint64_t LineFeedBits(const char* p) {
  unsigned char is_lf[kLineFeedStep];
  for (std::size_t i = 0; i < kLineFeedStep; ++i) is_lf[i] = p[i] == '\n' ? 1 : 0;
  return line_feeds::GatherFlags(is_lf);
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
