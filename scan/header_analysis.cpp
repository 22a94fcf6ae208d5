#include "scan/header_analysis.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "base/numbers.h"

namespace vexa {
namespace {

// The description of a "G150" line: the text after its first "(" (or the whole line when there
// is none), trimmed, without its last character, normally the closing parenthesis. Nothing
// after the "(" gives an empty description.
std::string DescriptionOf(std::string_view line) {
  const std::size_t open = line.find('(');
  std::string_view text =
      header_rules::TrimSpaces(open == std::string_view::npos ? line : line.substr(open + 1));
  if (text.empty()) return std::string();
  text.remove_suffix(1);
  return std::string(text);
}

// The single-precision value nearest to a double. A size beyond the float range ("X1E39", or
// one too large even for a double) is held as the largest finite float of its sign: the index
// record then shows a size the host can display, as near to the one written as a float goes,
// where an infinity would show as no size at all.
float NearestFloat(double value) {
  constexpr float kLargest = std::numeric_limits<float>::max();
  if (std::fabs(value) > kLargest) return value > 0 ? kLargest : -kLargest;
  return static_cast<float>(value);
}

// The number after the first occurrence of the axis letter in the current line; 0 without one.
float AxisSize(LineScanner& scanner, char axis) {
  scanner.SetSeparator(axis);
  return NearestFloat(LeadingNumber(scanner.Field(2)));
}

}  // namespace

namespace header_rules {

namespace {

// Adds the bit of every marker "P1".."P5" in the line. The bits form a set: a marker seen
// again changes nothing.
void NoteMarkers(std::string_view line, HeaderInfo& info) {
  for (std::size_t at = line.find('P'); at != std::string_view::npos; at = line.find('P', at + 1)) {
    if (at + 1 < line.size() && line[at + 1] >= '1' && line[at + 1] <= '5') {
      const auto bit = static_cast<std::int16_t>(1 << (line[at + 1] - '1'));
      info.PFlags = static_cast<std::int16_t>(info.PFlags | bit);
      if ((bit & kFlagMarkers) != 0) info.HasPFlag = true;
    }
  }
}

// The same for a line longer than the scanner holds: the markers of the whole line, from the
// scanner's note of the byte pairs it holds.
void NoteMarkersOfCutLine(const LineScanner& scanner, HeaderInfo& info) {
  for (char digit = '1'; digit <= '5'; ++digit) {
    if (!scanner.CurrentLineHoldsPair('P', digit)) continue;
    const auto bit = static_cast<std::int16_t>(1 << (digit - '1'));
    info.PFlags = static_cast<std::int16_t>(info.PFlags | bit);
    if ((bit & kFlagMarkers) != 0) info.HasPFlag = true;
  }
}

}  // namespace

void ApplyRules(LineScanner& scanner, std::string_view line, std::uint32_t head, HeaderInfo& info) {
  const std::uint32_t code = head & kThreeCharacters;
  if (code == CodeOf("G81")) info.HasG81 = true;
  if (code == CodeOf("G88")) info.HasG88 = true;
  if (code == CodeOf("G85") || code == CodeOf("G86")) info.HasG85G86 = true;
  if (code == CodeOf("G70")) info.UnitsCode = "I";
  if (code == CodeOf("G71")) info.UnitsCode = "M";
  if (head == CodeOf("G150")) info.Description = DescriptionOf(line);
  if ((info.PFlags & kAllMarkers) != kAllMarkers && scanner.CurrentLineContains('P')) {
    if (scanner.CurrentLineIsCut()) {
      NoteMarkersOfCutLine(scanner, info);
    } else {
      NoteMarkers(line, info);
    }
  }
  if (code == CodeOf("G70") || code == CodeOf("G71")) {
    info.SizeX = AxisSize(scanner, 'X');
    info.SizeY = AxisSize(scanner, 'Y');
    info.SizeZ = AxisSize(scanner, 'Z');
  }
}

}  // namespace header_rules

void AnalyseLineFully(LineScanner& scanner, HeaderInfo& info) {
  using namespace header_rules;
  const std::string_view line = TrimSpaces(scanner.CurrentLine());
  const std::uint32_t head = HeadOf(line);
  const bool markers_open = (info.PFlags & kAllMarkers) != kAllMarkers;
  if (MayOpenWithCode(head) || (markers_open && !scanner.CurrentLineSurelyLacks('P'))) {
    ApplyRules(scanner, line, head, info);
  }
}

}  // namespace vexa
