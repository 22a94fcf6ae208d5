#pragma once
// The pixels of the program's pictures, read from their XPM text (ui/pictures/), for the
// toolkits that take plain pixels rather than XPM.

#include <cstdint>
#include <vector>

#include "base/result.h"

namespace vexa {

// width * height pixels, row by row from the top, each 0xAARRGGBB: alpha 0xFF for a colour,
// 0 for a transparent pixel ("None").
struct PixelImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> argb;
};

// Reads an XPM image given as its array of strings: the values line ("width height colours
// characters-per-pixel"), the colour lines ("<characters> c #RRGGBB" or "c None") and the
// pixel rows. Refuses a malformed image rather than guessing.
Result<PixelImage> DecodeXpm(const char* const* xpm, std::size_t lines);

template <std::size_t N>
Result<PixelImage> DecodeXpm(const char* const (&xpm)[N]) {
  return DecodeXpm(xpm, N);
}

}  // namespace vexa
