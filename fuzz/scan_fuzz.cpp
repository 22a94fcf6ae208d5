// The line scanner and the header rules over any bytes, the file delivered in blocks of a
// size taken from the input: no crash; the lines are the bytes split at LF with the CR of a
// CRLF removed, each cut to the scanner's line limit; and the header facts do not depend on
// the block size, nor on whether the program's scan events sieve the lines first.

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/fake/fake_platform.h"
#include "scan/header_analysis.h"
#include "scan/line_scanner.h"

namespace {

class Collect : public vexa::LineScannerEvents {
 public:
  void OnLine(vexa::LineScanner& scanner) override {
    lines.emplace_back(scanner.CurrentLine());
    vexa::AnalyseHeaderLine(scanner, info);
  }
  void OnError(vexa::LineScanner&) override { vexa::fuzz::Fail("error event on memory"); }
  std::vector<std::string> lines;
  vexa::HeaderInfo info;
};

// Scans content, delivered in blocks of at most block bytes, with the given events. One scanner
// for the whole run: it keeps its blocks from one input to the next.
void ScanWith(std::string_view content, std::size_t block, vexa::LineScannerEvents& events) {
  static vexa::platform::fake::EventLog log;
  static vexa::platform::fake::FakeFileSystem files(log);
  static vexa::LineScanner scanner(files);
  log.clear();
  files.Put("SOURCE", std::string(content));
  files.SetInputBlockLimit(block);
  scanner.SetFileName("SOURCE");
  scanner.SetSeparator(' ');
  scanner.Run(events);
}

Collect Scan(std::string_view content, std::size_t block) {
  Collect events;
  ScanWith(content, block, events);
  return events;
}

// The facts as the program's scan events (with their sieve) give them.
vexa::HeaderInfo SieveScan(std::string_view content, std::size_t block) {
  vexa::HeaderInfo info;
  vexa::HeaderScanEvents events(info);
  ScanWith(content, block, events);
  if (events.failed()) vexa::fuzz::Fail("error event on memory");
  return info;
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t lf = text.find('\n');
    std::string line(text.substr(0, lf));
    if (lf == std::string_view::npos) {
      // A last line without a line end keeps a CR at its end.
      lines.push_back(line.substr(0, vexa::LineScanner::kLineLimit));
      break;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line.substr(0, vexa::LineScanner::kLineLimit));
    text.remove_prefix(lf + 1);
  }
  return lines;
}

bool SameFacts(const vexa::HeaderInfo& a, const vexa::HeaderInfo& b) {
  // Sizes compared by their bits: NaN never comes from LeadingNumber, infinities may.
  auto bits = [](float f) { return std::bit_cast<std::uint32_t>(f); };
  return a.HasG81 == b.HasG81 && a.HasG88 == b.HasG88 && a.HasG85G86 == b.HasG85G86 &&
         a.UnitsCode == b.UnitsCode && a.Description == b.Description && a.PFlags == b.PFlags &&
         a.HasPFlag == b.HasPFlag && bits(a.SizeX) == bits(b.SizeX) &&
         bits(a.SizeY) == bits(b.SizeY) && bits(a.SizeZ) == bits(b.SizeZ);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t block = 1 + data[0] % 97;
  const std::string_view content(reinterpret_cast<const char*>(data) + 1, size - 1);
  const Collect whole = Scan(content, content.size() + 1);
  const Collect pieces = Scan(content, block);
  vexa::fuzz::Check(whole.lines == SplitLines(content), "the lines are not the file's lines");
  vexa::fuzz::Check(pieces.lines == whole.lines, "the lines depend on the block size");
  vexa::fuzz::Check(SameFacts(pieces.info, whole.info), "the facts depend on the block size");
  vexa::fuzz::Check(SameFacts(SieveScan(content, content.size() + 1), whole.info),
                    "the sieve changes the facts");
  vexa::fuzz::Check(SameFacts(SieveScan(content, block), whole.info),
                    "the sieve changes the facts of a file read in pieces");
  vexa::fuzz::Check((whole.info.PFlags & ~0x1F) == 0, "a marker bit beyond P5");
  vexa::fuzz::Check(whole.info.HasPFlag == ((whole.info.PFlags & 0x0F) != 0),
                    "HasPFlag disagrees with the P1..P4 bits");
  return 0;
}
