#include "scan/header_analysis.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "app/leading_number.h"
#include "app/startup.h"
#include "platform/message_box.h"

namespace vexa {
namespace {

// All five marker bits: P1 = 1 ... P5 = 16.
constexpr std::int16_t kAllMarkers = 0x1F;
// The markers that also set HasPFlag: P1 to P4.
constexpr std::int16_t kFlagMarkers = 0x0F;

// Removes the space character at both ends; tabs and other white space stay.
std::string_view TrimSpaces(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// The description of a "G150" line: the text after its first "(" (or the whole line when there
// is none), trimmed, without its last character, normally the closing parenthesis. Nothing
// after the "(" gives an empty description.
std::string DescriptionOf(std::string_view line) {
  const std::size_t open = line.find('(');
  std::string_view text = TrimSpaces(open == std::string_view::npos ? line : line.substr(open + 1));
  if (text.empty()) return std::string();
  text.remove_suffix(1);
  return std::string(text);
}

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

// The single-precision value nearest to a double; beyond the float range, an infinity.
float NearestFloat(double value) {
  if (std::fabs(value) > std::numeric_limits<float>::max()) {
    const float infinity = std::numeric_limits<float>::infinity();
    return value > 0 ? infinity : -infinity;
  }
  return static_cast<float>(value);
}

// The number after the first occurrence of the axis letter in the current line; 0 without one.
float AxisSize(LineScanner& scanner, char axis) {
  scanner.SetSeparator(axis);
  return NearestFloat(LeadingNumber(scanner.Field(2)));
}

// The rules for the codes that open a line, the sizes of a "G70"/"G71" line among them.
void NoteCodes(LineScanner& scanner, std::string_view line, HeaderInfo& info) {
  if (line.starts_with("G81")) info.HasG81 = true;
  if (line.starts_with("G88")) info.HasG88 = true;
  if (line.starts_with("G85") || line.starts_with("G86")) info.HasG85G86 = true;
  if (line.starts_with("G70")) info.UnitsCode = "I";
  if (line.starts_with("G71")) info.UnitsCode = "M";
  if (line.starts_with("G150")) info.Description = DescriptionOf(line);
  if (line.starts_with("G70") || line.starts_with("G71")) {
    info.SizeX = AxisSize(scanner, 'X');
    info.SizeY = AxisSize(scanner, 'Y');
    info.SizeZ = AxisSize(scanner, 'Z');
  }
}

}  // namespace

void AnalyseHeaderLine(LineScanner& scanner, HeaderInfo& info) {
  const std::string_view line = TrimSpaces(scanner.CurrentLine());
  // Every code opens the line with "G"; most lines of a program do not.
  if (!line.empty() && line.front() == 'G') NoteCodes(scanner, line, info);
  // Most lines hold no "P" at all; the scanner tells so without a search per line. Once every
  // marker has been seen, no line can change the markers any more.
  if ((info.PFlags & kAllMarkers) != kAllMarkers && scanner.CurrentLineContains('P')) {
    NoteMarkers(line, info);
  }
}

void HeaderScanEvents::OnLine(LineScanner& scanner) { AnalyseHeaderLine(scanner, ctx_.headerInfo); }

void HeaderScanEvents::OnError(LineScanner& scanner) {
  const std::string text =
      "File Error  (" + std::to_string(scanner.ErrorNumber()) + ")  " + ctx_.ProgramId;
  ctx_.platform.messages.Show(text, ProgramTitle,
                              platform::box::kOkOnly | platform::box::kExclamation);
  failed_ = true;
}

}  // namespace vexa
