/*
 * Parsing runs strictly forward: the values line fixes the counts, the colour lines fill a palette
 * keyed by character code, and each row is then cut into codes and looked up there. Each count is
 * checked before it is used as an index or a size. The first fault ends the decoding with an error
 * that names it, so a caller gets a whole image or none.
 */
#include "ui/xpm_image.h"

#include <charconv>
#include <cstring>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

namespace vexa {
namespace {

constexpr int kMaxSide = 1024;  // the program's pictures are icons and small bitmaps

Error Malformed(const std::string& what) {
  return Error{ErrorKind::kInvalid, "malformed XPM image: " + what};
}

// The colour of a colour line's rest ("c #RRGGBB" or "c None"), or nullopt.
std::optional<std::uint32_t> ColourOf(std::string_view rest) {
  std::istringstream words{std::string(rest)};
  std::string key;
  std::string value;
  // Words are read in pairs, so settings under other keys before "c" are skipped; a line without
  // "c" ends in nullopt.
  while (words >> key >> value) {
    if (key != "c") continue;
    if (value == "None" || value == "none") return 0u;
    if (value.size() != 7 || value[0] != '#') return std::nullopt;
    std::uint32_t rgb = 0;
    auto [end, error] = std::from_chars(value.data() + 1, value.data() + 7, rgb, 16);
    // from_chars stops at the first character that is no hex digit, so "00000G" parses without
    // error but ends one short.
    if (error != std::errc() || end != value.data() + 7) return std::nullopt;
    return 0xFF000000u | rgb;
  }
  return std::nullopt;
}

}  // namespace

Result<PixelImage> DecodeXpm(const char* const* xpm, std::size_t lines) {
  if (xpm == nullptr || lines == 0 || xpm[0] == nullptr) return Malformed("no values line");
  std::istringstream values(xpm[0]);
  int width = 0;
  int height = 0;
  int colours = 0;
  int per_pixel = 0;
  if (!(values >> width >> height >> colours >> per_pixel)) return Malformed("values line");
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || colours <= 0 ||
      per_pixel <= 0 || per_pixel > 4) {
    return Malformed("values out of range");
  }
  const auto colour_count = static_cast<std::size_t>(colours);
  // Checked before any later line is indexed; surplus lines are ignored.
  if (lines < 1 + colour_count + static_cast<std::size_t>(height)) {
    return Malformed("fewer lines than its values give");
  }
  std::map<std::string, std::uint32_t, std::less<>> palette;
  for (std::size_t at = 1; at <= colour_count; ++at) {
    std::string_view line = xpm[at] == nullptr ? std::string_view() : xpm[at];
    if (line.size() < static_cast<std::size_t>(per_pixel)) return Malformed("colour line");
    std::optional<std::uint32_t> colour = ColourOf(line.substr(per_pixel));
    if (!colour) return Malformed("colour of \"" + std::string(line) + "\"");
    // A code defined twice keeps its last colour.
    palette[std::string(line.substr(0, per_pixel))] = *colour;
  }
  PixelImage image;
  image.width = width;
  image.height = height;
  image.argb.reserve(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    const char* row_text = xpm[1 + colour_count + static_cast<std::size_t>(y)];
    std::string_view row = row_text == nullptr ? std::string_view() : row_text;
    // The exact length keeps every substr below in range: 3 pixels of 2 characters need 6. A null
    // row counts as empty and is refused here.
    if (row.size() != static_cast<std::size_t>(width) * per_pixel) {
      return Malformed("row " + std::to_string(y) + " is not " + std::to_string(width) +
                       " pixels wide");
    }
    for (int x = 0; x < width; ++x) {
      auto found = palette.find(row.substr(static_cast<std::size_t>(x) * per_pixel, per_pixel));
      if (found == palette.end())
        return Malformed("a pixel of no colour in row " + std::to_string(y));
      image.argb.push_back(found->second);
    }
  }
  return image;
}

}  // namespace vexa
