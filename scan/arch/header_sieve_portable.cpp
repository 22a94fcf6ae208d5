// The header sieve on processors without a version of their own.

#include "scan/header_sieve.h"

namespace vexa {

std::size_t SiftHeaderLines(const char* data, std::size_t from, std::size_t to, bool markers,
                            LineSieve::State& state, std::uint32_t* starts, std::uint32_t* ends) {
  return SiftHeaderLinesPortable(data, from, to, markers, state, starts, ends);
}

std::span<const HeaderSieveSearch> HeaderSieveSearches() {
  static constexpr HeaderSieveSearch kSearches[] = {{"portable", SiftHeaderLinesPortable}};
  return kSearches;
}

}  // namespace vexa
