// The line-feed search on processors without a search of their own.

#include "scan/line_feeds.h"

namespace vexa {

std::size_t FindLineFeeds(const char* data, std::size_t size, std::uint32_t* offsets) {
  return FindLineFeedsPortable(data, size, offsets);
}

std::span<const LineFeedSearch> LineFeedSearches() {
  static constexpr LineFeedSearch kSearches[] = {{"portable", FindLineFeedsPortable}};
  return kSearches;
}

}  // namespace vexa
