// The header sieve on x86-64 processors: the line feeds, the openings and the "P" bytes of 16
// bytes (SSE2, which every one of them has) or 32 bytes (AVX2, chosen when the program starts
// where the processor has it) are compared at once and gathered into bit masks. An opening is
// found by comparing the bytes at p, p + 1 and p + 2 in three loads that overlap.

#include <immintrin.h>

#include "scan/arch/x86_64_features.h"
#include "scan/header_sieve.h"

namespace vexa {
namespace {

// One bit for each byte of a step: bit i stands for data[step + i]. Both versions fill the three
// masks piece by piece and pass them to SiftStep, so they differ only in how many bytes one
// comparison covers.
struct Masks {
  std::uint64_t line_feeds = 0;
  std::uint64_t openings = 0;
  std::uint64_t held = 0;
};

std::size_t SiftHeaderLinesSse2(const char* data, std::size_t from, std::size_t to, bool markers,
                                LineSieve::State& state, std::uint32_t* starts,
                                std::uint32_t* ends) {
  const auto at = [](const char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  };
  // The movemask puts the result for byte i in bit i and leaves the bits from 16 up zero, so the
  // pieces of a step can be joined with OR.
  const auto bits = [](__m128i flags) {
    return std::uint64_t{static_cast<std::uint32_t>(_mm_movemask_epi8(flags))};
  };
  const __m128i lf = _mm_set1_epi8('\n'), g = _mm_set1_epi8('G'), space = _mm_set1_epi8(' ');
  const __m128i eight = _mm_set1_epi8('8'), seven = _mm_set1_epi8('7');
  const __m128i one = _mm_set1_epi8('1'), five = _mm_set1_epi8('5'), p_byte = _mm_set1_epi8('P');
  header_sieve::Sifting s(state, markers, starts, ends);
  for (std::size_t step = from; step < to; step += kLineFeedStep) {
    Masks masks;
    for (std::size_t part = 0; part < kLineFeedStep; part += 16) {
      const char* const p = data + step + part;
      // None of these loads needs alignment. The one at p + 2 reads two bytes past its 16, and the
      // last step is read whole even when to falls inside it, so the caller must keep that many
      // bytes readable after to.
      const __m128i c0 = at(p), c1 = at(p + 1), c2 = at(p + 2);
      // True for "8" or "7" whatever follows, and for "1" only before "5". After a "G" this admits
      // G81, G70 and G150 but not G1 or G17. It also admits G82, which no rule uses; that costs
      // only a visit, as MayChangeFacts tests the line again.
      const __m128i second =
          _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(c1, eight), _mm_cmpeq_epi8(c1, seven)),
                       _mm_and_si128(_mm_cmpeq_epi8(c1, one), _mm_cmpeq_epi8(c2, five)));
      // A space counts as an opening because the line handler trims spaces before it looks for a
      // code. The bits are set wherever the bytes match, not just at the start of a line: in "X1
      // G81" both the space and the "G" get one.
      const __m128i openings =
          _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi8(c0, g), second), _mm_cmpeq_epi8(c0, space));
      // Moves the piece's bits to their place in the step: a line feed at byte 3 of the piece at
      // 16 becomes bit 19.
      masks.line_feeds |= bits(_mm_cmpeq_epi8(c0, lf)) << part;
      masks.openings |= bits(openings) << part;
      masks.held |= bits(_mm_cmpeq_epi8(c0, p_byte)) << part;
    }
    // Steps go in ascending order through the one Sifting object. The masks of the last step may
    // hold bits for bytes at or past to, so to goes along with them.
    header_sieve::SiftStep(masks.line_feeds, masks.openings, masks.held, step, to, s);
  }
  return s.Finish(state);
}

// Must give the same result as the SSE2 version. Calling it on a processor without these
// instructions would stop the program, so it is reached only through the list that HasAvx2 limits.
__attribute__((target("avx2,bmi,popcnt"))) std::size_t SiftHeaderLinesAvx2(
    const char* data, std::size_t from, std::size_t to, bool markers, LineSieve::State& state,
    std::uint32_t* starts, std::uint32_t* ends) {
  const __m256i lf = _mm256_set1_epi8('\n'), g = _mm256_set1_epi8('G');
  const __m256i space = _mm256_set1_epi8(' '), eight = _mm256_set1_epi8('8');
  const __m256i seven = _mm256_set1_epi8('7'), one = _mm256_set1_epi8('1');
  const __m256i five = _mm256_set1_epi8('5'), p_byte = _mm256_set1_epi8('P');
  header_sieve::Sifting s(state, markers, starts, ends);
  for (std::size_t step = from; step < to; step += kLineFeedStep) {
    Masks masks;
    for (std::size_t part = 0; part < kLineFeedStep; part += 32) {
      const char* const p = data + step + part;
      const __m256i c0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
      const __m256i c1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
      const __m256i c2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 2));
      const __m256i second = _mm256_or_si256(
          _mm256_or_si256(_mm256_cmpeq_epi8(c1, eight), _mm256_cmpeq_epi8(c1, seven)),
          _mm256_and_si256(_mm256_cmpeq_epi8(c1, one), _mm256_cmpeq_epi8(c2, five)));
      const __m256i openings = _mm256_or_si256(_mm256_and_si256(_mm256_cmpeq_epi8(c0, g), second),
                                               _mm256_cmpeq_epi8(c0, space));
      // (A lambda would not share the function's instruction set, so each is written out.)
      const auto lf_bits =
          static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(c0, lf)));
      // The cast comes before the widening to 64 bits: a match at byte 31 makes the int negative,
      // and its sign would otherwise spread over bits 32 to 63.
      const auto opening_bits = static_cast<std::uint32_t>(_mm256_movemask_epi8(openings));
      const auto held_bits =
          static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(c0, p_byte)));
      masks.line_feeds |= std::uint64_t{lf_bits} << part;
      masks.openings |= std::uint64_t{opening_bits} << part;
      masks.held |= std::uint64_t{held_bits} << part;
    }
    header_sieve::SiftStep(masks.line_feeds, masks.openings, masks.held, step, to, s);
  }
  return s.Finish(state);
}

}  // namespace

std::span<const HeaderSieveSearch> HeaderSieveSearches() {
  static constexpr HeaderSieveSearch kAll[] = {{"portable", SiftHeaderLinesPortable},
                                               {"sse2", SiftHeaderLinesSse2},
                                               {"avx2", SiftHeaderLinesAvx2}};
  // The span covers the first two or all three entries, so a version that needs more of the
  // processor must stand after those that need less.
  static const std::span<const HeaderSieveSearch> kUsable(kAll, x86_64::HasAvx2() ? 3 : 2);
  return kUsable;
}

std::size_t SiftHeaderLines(const char* data, std::size_t from, std::size_t to, bool markers,
                            LineSieve::State& state, std::uint32_t* starts, std::uint32_t* ends) {
  // The last usable entry is the widest. It is looked up on the first call and kept for later
  // ones.
  static const auto kSift = HeaderSieveSearches().back().sift;
  return kSift(data, from, to, markers, state, starts, ends);
}

}  // namespace vexa
