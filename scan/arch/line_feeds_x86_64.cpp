// The line-feed search on x86-64 processors. SSE2, which every one of them has, compares 16
// bytes at once and gathers the results into a bit mask, one instruction each. Where the
// processor has AVX2 and the bit instructions of BMI1 and POPCNT (most made since 2013), a
// second version compares 32 bytes at once and counts and takes the bits in one instruction
// each; it is compiled for those instructions alone and chosen when the program starts.

#include <immintrin.h>

#include "scan/arch/x86_64_features.h"
#include "scan/line_feeds.h"

namespace vexa {
namespace {

std::size_t FindLineFeedsSse2(const char* data, std::size_t size, std::uint32_t* offsets) {
  const __m128i lf = _mm_set1_epi8('\n');
  std::uint32_t* out = offsets;
  for (std::size_t step = 0; step < size; step += kLineFeedStep) {
    std::uint64_t bits = 0;
    for (std::size_t part = 0; part < kLineFeedStep; part += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + step + part));
      const auto mask = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lf)));
      bits |= std::uint64_t{mask} << part;
    }
    out = line_feeds::AppendBitOffsets(bits & line_feeds::StepMask(step, size), step, out);
  }
  return static_cast<std::size_t>(out - offsets);
}

__attribute__((target("avx2,bmi,popcnt"))) std::size_t FindLineFeedsAvx2(const char* data,
                                                                         std::size_t size,
                                                                         std::uint32_t* offsets) {
  const __m256i lf = _mm256_set1_epi8('\n');
  std::uint32_t* out = offsets;
  for (std::size_t step = 0; step < size; step += kLineFeedStep) {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + step));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + step + 32));
    const auto low_mask =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, lf)));
    const auto high_mask =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, lf)));
    std::uint64_t bits =
        (std::uint64_t{high_mask} << 32 | low_mask) & line_feeds::StepMask(step, size);
    // As AppendBitOffsets, with the processor's own count and bit instructions.
    const auto count = static_cast<int>(_mm_popcnt_u64(bits));
    const auto base = static_cast<std::uint32_t>(step);
    for (int i = 0; i < 4; ++i) {
      out[i] = base + static_cast<std::uint32_t>(_tzcnt_u64(bits));
      bits = _blsr_u64(bits);
    }
    for (int i = 4; i < count; ++i) {
      out[i] = base + static_cast<std::uint32_t>(_tzcnt_u64(bits));
      bits = _blsr_u64(bits);
    }
    out += count;
  }
  return static_cast<std::size_t>(out - offsets);
}

}  // namespace

std::span<const LineFeedSearch> LineFeedSearches() {
  static constexpr LineFeedSearch kAll[] = {{"portable", FindLineFeedsPortable},
                                            {"sse2", FindLineFeedsSse2},
                                            {"avx2", FindLineFeedsAvx2}};
  static const std::span<const LineFeedSearch> kUsable(kAll, x86_64::HasAvx2() ? 3 : 2);
  return kUsable;
}

std::size_t FindLineFeeds(const char* data, std::size_t size, std::uint32_t* offsets) {
  static const auto kFind = LineFeedSearches().back().find;
  return kFind(data, size, offsets);
}

}  // namespace vexa
