#pragma once
// Header analysis: the rules that take the header facts of a G-code source, line by line, into
// HeaderInfo.

#include <cstdint>
#include <string_view>

#include "base/trim.h"
#include "scan/header_info.h"
#include "scan/header_sieve.h"
#include "scan/line_scanner.h"

namespace vexa {

// The parts of the line handler. The handler runs for every line of a source, millions of
// times for a large one, so the part that every line takes is written here, with no call, to
// be compiled into the scanner events that use it; what few lines need is in
// header_analysis.cpp.
namespace header_rules {

// All five marker bits: P1 = 1 ... P5 = 16.
inline constexpr std::int16_t kAllMarkers = 0x1F;
// The markers that also set HasPFlag: P1 to P4.
inline constexpr std::int16_t kFlagMarkers = 0x0F;

// Removes the space character at both ends; tabs and other white space stay.
inline std::string_view TrimSpaces(std::string_view text) { return Trim(text, kSpaces); }

// The first four characters of a line as one number, the first in the lowest byte, zero past
// the line's end; and the same of a code. A code opens a line when the line's number, cut to
// the code's length, equals the code's.
inline std::uint32_t HeadOf(std::string_view text) {
  const auto byte = [text](std::size_t i) -> std::uint32_t {
    return std::uint32_t{static_cast<unsigned char>(text[i])} << (8 * i);
  };
  // Written out for four characters, the compiler reads them in one load.
  if (text.size() >= 4) return byte(0) | byte(1) | byte(2) | byte(3);
  std::uint32_t head = 0;
  for (std::size_t i = 0; i < text.size(); ++i) head |= byte(i);
  return head;
}
constexpr std::uint32_t CodeOf(std::string_view code) {
  std::uint32_t head = 0;
  for (std::size_t i = 0; i < code.size(); ++i) {
    head |= std::uint32_t{static_cast<unsigned char>(code[i])} << (8 * i);
  }
  return head;
}
inline constexpr std::uint32_t kThreeCharacters = 0x00FFFFFF;

// The codes of the rules that open a line: "G81", "G88", "G85", "G86", "G70", "G71" and
// "G150", the last by its first three characters.
inline constexpr std::string_view kCodes[] = {"G81", "G88", "G85", "G86", "G70", "G71", "G15"};

// One bit for each pair of characters that may follow the "G" of a code, indexed by the low
// four bits of the first and of the second.
struct CodeDigits {
  std::uint64_t bits[4] = {};
  constexpr CodeDigits() {
    for (std::string_view code : kCodes) {
      const unsigned index =
          (static_cast<unsigned>(code[1]) & 0xF) << 4 | (static_cast<unsigned>(code[2]) & 0xF);
      bits[index >> 6] |= std::uint64_t{1} << (index & 63);
    }
  }
};
inline constexpr CodeDigits kCodeDigits;

// Whether the line may open with one of kCodes: false for every line that does not. head is
// HeadOf(line). A few comparisons and a table look-up, with no branch: which lines open with
// "G" follows no pattern a processor could predict, and this runs for every line.
inline bool MayOpenWithCode(std::uint32_t head) {
  // "G" followed by two characters from '0' to '?' (the digits and six others, which no code
  // holds: their bits are not set).
  const bool g_and_two = (head & 0x00F0F0FF) == 0x00303047;
  const unsigned index = ((head >> 4) & 0xF0) | ((head >> 16) & 0x0F);
  return g_and_two & (((kCodeDigits.bits[index >> 6] >> (index & 63)) & 1) != 0);
}

// Applies every rule to the line, in their order. head is HeadOf(line). A line longer than
// LineScanner::kLineLimit (64 KiB) is taken as its first 64 KiB for the codes, the description
// and the sizes, and as a whole for the markers: memory stays bounded whatever the length of a
// line, and every line of a real program, far shorter, gives what the rules say for it.
void ApplyRules(LineScanner& scanner, std::string_view line, std::uint32_t head, HeaderInfo& info);

}  // namespace header_rules

// The whole handling of a line that the quick test of AnalyseHeaderLine lets through: removes
// its spaces at both ends, tests it again and applies the rules.
void AnalyseLineFully(LineScanner& scanner, HeaderInfo& info);

// The line handler, AnalyseHeaderLine, applies every header rule to the scanner's current line,
// after MayChangeFacts, the quick test of every line, has let it through. Only a line that
// may open with a code, or may hold a marker still missing from PFlags, can change anything; the
// others, most lines of a program, are passed over here with no call. The scanner's look-ahead
// rules out "P" for most lines without a search, and once every marker has been seen no line
// can change the markers any more.
//
// The quick test looks at the line as it stands; a line that opens with a space goes to the full
// handling, which trims it first. Spaces at the end of a line change no test: no code ends in a
// space, and a space fails the test of a code's characters just as the end of the line does.
inline bool MayChangeFacts(const LineScanner& scanner, std::string_view line,
                           const HeaderInfo& info) {
  using namespace header_rules;
  const bool markers_open = (info.PFlags & kAllMarkers) != kAllMarkers;
  // Bitwise, with no branch until the one on the result: which lines pass follows no pattern.
  return (static_cast<unsigned>(line.starts_with(' ')) |
          static_cast<unsigned>(MayOpenWithCode(HeadOf(line))) |
          static_cast<unsigned>(markers_open && !scanner.CurrentLineSurelyLacks('P'))) != 0;
}

inline void AnalyseHeaderLine(LineScanner& scanner, HeaderInfo& info) {
  if (MayChangeFacts(scanner, scanner.CurrentLine(), info)) AnalyseLineFully(scanner, info);
}

// AnalyseHeaderLine for each line of a run (LineScannerEvents::OnLines); the test is written out
// in the loop so that it is compiled into it.
inline void AnalyseHeaderLines(LineScanner& scanner, const LineRun& run, HeaderInfo& info) {
  for (std::size_t i = 0; i < run.count; ++i) {
    scanner.MakeCurrent(run, i);
    if (MayChangeFacts(scanner, scanner.CurrentLine(), info)) AnalyseLineFully(scanner, info);
  }
}

// The scanner events of a header scan: every line goes to AnalyseHeaderLine on info; an error
// marks the scan as failed (the scanner keeps its number and reason), for the caller to report.
// The header sieve spares the lines that cannot change a fact a visit of their own (it asks for
// the "P" lines only while a marker is missing).
class HeaderScanEvents : public LineScannerEvents {
 public:
  explicit HeaderScanEvents(HeaderInfo& info) : info_(info), sieve_(info) {}
  void OnLine(LineScanner& scanner) override { AnalyseHeaderLine(scanner, info_); }
  void OnLines(LineScanner& scanner, const LineRun& run) override {
    AnalyseHeaderLines(scanner, run, info_);
  }
  void OnError(LineScanner&) override { failed_ = true; }
  LineSieve* Sieve() override { return &sieve_; }
  bool failed() const { return failed_; }

 private:
  class HeaderSieve : public LineSieve {
   public:
    explicit HeaderSieve(const HeaderInfo& info) : info_(info) {}
    std::size_t Sift(const char* data, std::size_t from, std::size_t to, State& state,
                     std::uint32_t* starts, std::uint32_t* ends) override {
      const bool markers = (info_.PFlags & header_rules::kAllMarkers) != header_rules::kAllMarkers;
      return SiftHeaderLines(data, from, to, markers, state, starts, ends);
    }

   private:
    const HeaderInfo& info_;
  };

  HeaderInfo& info_;
  HeaderSieve sieve_;
  bool failed_ = false;
};

}  // namespace vexa
