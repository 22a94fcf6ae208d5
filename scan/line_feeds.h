#pragma once
// The search for line ends: the offsets of every line feed in a stretch of bytes, found 64
// bytes at a time. The scanner spends most of its time here and in the per-line work, so the
// search hands over a list of offsets rather than one line end per call: the loop over the
// lines that follows has one predictable exit instead of one per 64 bytes.
//
// The build picks the implementations for the processor (scan/arch/); where there are several,
// FindLineFeeds takes the fastest one the processor can run. The portable one is always there.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace vexa {

// The search reads whole steps of this many bytes: up to kLineFeedStep - 1 bytes past the
// end of the stretch must be readable (they are ignored).
inline constexpr std::size_t kLineFeedStep = 64;
// The search may write this many entries past the last offset it reports.
inline constexpr std::size_t kLineFeedSlack = 8;

// Writes the offset (from data) of every '\n' in data[0, size) to offsets, in order, and
// returns how many there are. size must be below 2^32; offsets needs room for
// size + kLineFeedSlack entries.
std::size_t FindLineFeeds(const char* data, std::size_t size, std::uint32_t* offsets);

// The same, portable C++ only.
std::size_t FindLineFeedsPortable(const char* data, std::size_t size, std::uint32_t* offsets);

// One implementation of the search, by name.
struct LineFeedSearch {
  std::string_view name;
  std::size_t (*find)(const char* data, std::size_t size, std::uint32_t* offsets);
};
// Every implementation this processor can run, the portable one first and the one that
// FindLineFeeds uses last.
std::span<const LineFeedSearch> LineFeedSearches();

namespace line_feeds {

// The bits of the 64-byte step at offset step that lie before size.
inline std::uint64_t StepMask(std::size_t step, std::size_t size) {
  const std::size_t left = size - step;
  return left >= kLineFeedStep ? ~std::uint64_t{0} : (std::uint64_t{1} << left) - 1;
}

// Gathers 64 flags of 0 or 1 into a mask: bit i is flags[i]. Written so that the compiler can
// use vector instructions: the multiplication gathers eight flags into the top byte at once.
inline std::uint64_t GatherFlags(const unsigned char* flags) {
  std::uint64_t bits = 0;
  for (std::size_t group = 0; group < kLineFeedStep; group += 8) {
    std::uint64_t eight = 0;  // eight bytes of 0 or 1, the first in the lowest byte
    std::memcpy(&eight, flags + group, sizeof eight);
    if constexpr (std::endian::native == std::endian::big) {
      std::uint64_t reversed = 0;
      for (int i = 0; i < 8; ++i, eight >>= 8) reversed = (reversed << 8) | (eight & 0xFF);
      eight = reversed;
    }
    bits |= ((eight * 0x0102040810204080ULL) >> 56) << group;
  }
  return bits;
}

// The number of set bits. std::popcount becomes a library call on processors whose baseline
// has no instruction for it (x86-64 before POPCNT); this is a dozen instructions in line.
inline int CountBits(std::uint64_t bits) {
  bits -= (bits >> 1) & 0x5555555555555555ULL;
  bits = (bits & 0x3333333333333333ULL) + ((bits >> 2) & 0x3333333333333333ULL);
  bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
  return static_cast<int>((bits * 0x0101010101010101ULL) >> 56);
}

// Appends step + the position of every set bit of bits to out and returns the new end. The
// first four are written whatever the count (most steps hold fewer than five line ends), so
// that only a rare step with more takes a branch that depends on the text. (The top bit added
// to the first four only spares the processor the test for an empty mask; such an entry lies
// past the count.)
inline std::uint32_t* AppendBitOffsets(std::uint64_t bits, std::size_t step, std::uint32_t* out) {
  const int count = CountBits(bits);
  const auto base = static_cast<std::uint32_t>(step);
  for (int i = 0; i < 4; ++i) {
    out[i] = base + static_cast<std::uint32_t>(std::countr_zero(bits | (std::uint64_t{1} << 63)));
    bits &= bits - 1;
  }
  for (int i = 4; i < count; ++i) {
    out[i] = base + static_cast<std::uint32_t>(std::countr_zero(bits));
    bits &= bits - 1;
  }
  return out + count;
}

}  // namespace line_feeds
}  // namespace vexa
