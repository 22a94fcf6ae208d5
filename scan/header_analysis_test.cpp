#include "scan/header_analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/fake/fake_platform.h"
#include "platform/fake/faulty_files.h"
#include "platform/fake/input_only_files.h"

namespace vexa {
namespace {

constexpr float kMaxFloat = std::numeric_limits<float>::max();

// Every field, so that a mismatch shows which one differs.
std::string Describe(const HeaderInfo& info) {
  std::ostringstream out;
  out.precision(9);
  out << "G81=" << info.HasG81 << " G88=" << info.HasG88 << " G85G86=" << info.HasG85G86
      << " units=\"" << info.UnitsCode << "\" description=\"" << info.Description
      << "\" PFlags=" << info.PFlags << " HasPFlag=" << info.HasPFlag << " size=" << info.SizeX
      << "," << info.SizeY << "," << info.SizeZ;
  return out.str();
}

class HeaderAnalysisTest : public ::testing::Test {
 protected:
  // Scans the source at kSource, read in blocks of 7 bytes, into info_; true when it failed.
  bool ScanSource(platform::FileSystem& files) {
    fake_.files.SetInputBlockLimit(7);
    LineScanner scanner(files);
    scanner.SetFileName(kSource);
    HeaderScanEvents events(info_);
    scanner.Run(events);
    return events.failed();
  }

  static constexpr const char* kSource = "D:\\CNC\\SRG\\A\\123";
  platform::fake::FakePlatform fake_;
  HeaderInfo info_;
};

// The expected facts of a case, named field by field; everything not named stays initial.
struct Facts {
  HeaderInfo info;
  Facts& G81() { return info.HasG81 = true, *this; }
  Facts& G88() { return info.HasG88 = true, *this; }
  Facts& G85G86() { return info.HasG85G86 = true, *this; }
  Facts& Units(std::string code) { return info.UnitsCode = std::move(code), *this; }
  Facts& Description(std::string text) { return info.Description = std::move(text), *this; }
  Facts& Markers(std::int16_t bits, bool has_flag) {
    info.PFlags = bits;
    info.HasPFlag = has_flag;
    return *this;
  }
  Facts& Sizes(float x, float y, float z) {
    info.SizeX = x;
    info.SizeY = y;
    info.SizeZ = z;
    return *this;
  }
};

// Scans a source with the given events, read in pieces of at most the given size (0: whole).
void ScanWith(const std::string& source, std::size_t pieces, LineScannerEvents& events) {
  platform::fake::FakePlatform fake;
  fake.files.Put("C:\\src", source);
  if (pieces != 0) fake.files.SetInputBlockLimit(pieces);
  LineScanner scanner(fake.files);
  scanner.SetFileName("C:\\src");
  scanner.Run(events);
}

// The facts of a source, every line given to AnalyseHeaderLine.
HeaderInfo ScanLineByLine(const std::string& source, std::size_t pieces = 0) {
  struct : LineScannerEvents {
    HeaderInfo info;
    void OnLine(LineScanner& s) override { AnalyseHeaderLine(s, info); }
    void OnError(LineScanner&) override { ADD_FAILURE() << "unexpected scan error"; }
  } events;
  ScanWith(source, pieces, events);
  return events.info;
}

// The same through the scan events of the program, with their sieve.
HeaderInfo ScanWithSieve(const std::string& source, std::size_t pieces = 0) {
  HeaderInfo info;
  HeaderScanEvents events(info);
  ScanWith(source, pieces, events);
  EXPECT_FALSE(events.failed());
  return info;
}

struct HeaderCase {
  std::vector<std::string> lines;
  HeaderInfo expected;
};

std::string Join(const std::vector<std::string>& lines) {
  std::string content;
  for (const std::string& line : lines) content += line + "\n";
  return content;
}

TEST(HeaderLineRulesTest, LinesSetTheHeaderFacts) {
  const HeaderCase cases[] = {
      // The codes must open the line, in capitals, after spaces only.
      {{"  G81 X10"}, Facts().G81().info},
      {{"\tG81 X10"}, {}},
      {{"g81", "N10 G81", " G 81", "G8"}, {}},
      {{"G810"}, Facts().G81().info},
      {{"G88"}, Facts().G88().info},
      {{"G85 R2"}, Facts().G85G86().info},
      {{"G86"}, Facts().G85G86().info},
      {{"G81", "G1 X0", "", "   "}, Facts().G81().info},
      // Description of the last G150 line.
      {{"G150 (BRACKET 7)"}, Facts().Description("BRACKET 7").info},
      {{"G150 ( BRACKET 7 )"}, Facts().Description("BRACKET 7 ").info},
      {{"G150 BRACKET"}, Facts().Description("G150 BRACKE").info},
      {{"G150 (A (B))  "}, Facts().Description("A (B)").info},
      {{"G1500 (X)"}, Facts().Description("X").info},
      {{"G150 (FIRST)", "G150 (SECOND)"}, Facts().Description("SECOND").info},
      {{"G150 (OLD)", "G150 ()"}, Facts().Description("").info},
      {{"G150 (OLD)", "G150 ("}, Facts().Description("").info},
      {{"G150 (OLD)", "G150 (    "}, Facts().Description("").info},
      {{"G150"}, Facts().Description("G15").info},
      {{"G15 (NOT A DESCRIPTION)"}, {}},
      // Markers anywhere in a line; the bits form a set.
      {{"G1 X10 P12"}, Facts().Markers(1, true).info},
      {{"(SEE P3)"}, Facts().Markers(4, true).info},
      {{"P5"}, Facts().Markers(16, false).info},
      {{"M98 P4", "P2"}, Facts().Markers(10, true).info},
      {{"P1", "P1 P1", "XP1"}, Facts().Markers(1, true).info},
      {{"P1P2P3P4P5", "P1"}, Facts().Markers(31, true).info},
      {{"p1 P0 P6 P", "PP"}, {}},
      // Units and sizes; the last G70/G71 line sets all three sizes.
      {{"G70 X100.5 Y200 Z18"}, Facts().Units("I").Sizes(100.5F, 200, 18).info},
      {{"G71"}, Facts().Units("M").info},
      {{"G70 X100.5 Y200 Z18", "G71 Y50"}, Facts().Units("M").Sizes(0, 50, 0).info},
      {{"G70 X1 2.5 Y3"}, Facts().Units("I").Sizes(12.5F, 3, 0).info},
      {{"G71 X5E2 Y1 Z1"}, Facts().Units("M").Sizes(500, 1, 1).info},
      {{"G71 X-0.5 Y,5 Z1e39"}, Facts().Units("M").Sizes(-0.5F, 0, kMaxFloat).info},
      // Beyond the float range (or even a double's): the largest finite float of that sign.
      {{"G71 X-1E39 Y1E400 Z3.4028235E38"},
       Facts().Units("M").Sizes(-kMaxFloat, kMaxFloat, kMaxFloat).info},
      {{"G71 X0.1"}, Facts().Units("M").Sizes(0.1F, 0, 0).info},
      {{"G70 X1", "G1 X99 Y99 Z99"}, Facts().Units("I").Sizes(1, 0, 0).info},
      {{"N1 G70 X5"}, {}},
      // A line beyond the 64 KiB the scanner holds: codes, description and sizes from its start,
      // markers from all of it.
      {{"G70 X5 (" + std::string(70000, 'A') + " P3)"},
       Facts().Units("I").Markers(4, true).Sizes(5, 0, 0).info},
      {{"G71 (" + std::string(70000, 'A') + ") X5"}, Facts().Units("M").info},
      {{"G150 (" + std::string(70000, 'A') + ")"},
       Facts().Description(std::string(LineScanner::kLineLimit - 7, 'A')).info},
      // All rules on one line.
      {{" G70 X2 (P2) "}, Facts().Units("I").Markers(2, true).Sizes(2, 0, 0).info},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE("lines: " + Join(c.lines));
    EXPECT_EQ(Describe(ScanLineByLine(Join(c.lines))), Describe(c.expected));
    EXPECT_EQ(Describe(ScanWithSieve(Join(c.lines))), Describe(c.expected));
  }
}

// Random programs of several blocks, read whole and in pieces of every kind of size, give the
// same facts with the sieve as line by line. The rare lines that set a fact are what the sieve
// must never hold back: descriptions and sizes that only the last such line gives, markers that
// only a line of a thousand holds, codes after spaces, lines cut by a block's end.
TEST(HeaderSieveScanTest, TheSieveGivesTheFactsOfALineByLineScan) {
  std::mt19937 random(90);
  const auto pick = [&random](std::uint32_t bound) {
    return static_cast<std::uint32_t>(random() % bound);
  };
  for (int program = 0; program < 6; ++program) {
    std::string source;
    const auto add = [&source](std::initializer_list<std::string_view> parts) {
      for (std::string_view part : parts) source.append(part);
    };
    while (source.size() < (std::size_t{600} << 10)) {
      const std::uint32_t kind = pick(1000);
      const std::string n = std::to_string(pick(100000));
      if (kind < 700) {
        add({"G1 X", n, " Y", n, pick(3) == 0 ? "\r\n" : "\n"});
      } else if (kind < 900) {
        add({"X", n, ".5 Y-", n, "\n"});
      } else if (kind < 960) {
        add({std::string_view("  ", pick(3)), pick(2) == 0 ? "G150 (NOTE " : "G71 X", n});
        add(pick(2) == 0 ? std::initializer_list<std::string_view>{")\r\n"}
                         : std::initializer_list<std::string_view>{" Y", n, "\n"});
      } else if (kind < 990) {
        add({pick(2) == 0 ? "G70 Z" : "\tG71 Z", n, "\n"});
      } else {
        const char* const rare[] = {"M98 P", "(P", " G81 X", "G88 ", "G85", "G86\r", "", "G8"};
        add({rare[pick(8)], std::to_string(pick(7)), "\n"});
      }
    }
    if (pick(2) == 0) source += "G150 (NO LINE END)";
    for (std::size_t pieces : {std::size_t{0}, std::size_t{1} << 20, std::size_t{4099}}) {
      SCOPED_TRACE("program " + std::to_string(program) + ", pieces of " + std::to_string(pieces));
      EXPECT_EQ(Describe(ScanWithSieve(source, pieces)), Describe(ScanLineByLine(source, pieces)));
    }
  }
}

// A source served piece by piece without being held anywhere: each piece is a text repeated a
// number of times, so that a file of any length costs no memory.
struct Piece {
  std::string text;
  std::uint64_t times = 1;
};

class StreamedInput : public platform::InputFile {
 public:
  explicit StreamedInput(const std::vector<Piece>& pieces) : pieces_(pieces) {}
  Result<std::size_t> Read(std::span<char> out) override {
    std::size_t filled = 0;
    while (filled < out.size() && piece_ < pieces_.size()) {
      const Piece& piece = pieces_[piece_];
      const std::size_t count = std::min(out.size() - filled, piece.text.size() - offset_);
      std::copy_n(piece.text.data() + offset_, count, out.data() + filled);
      filled += count;
      offset_ += count;
      if (offset_ == piece.text.size()) {
        offset_ = 0;
        if (++round_ >= piece.times) round_ = 0, ++piece_;
      }
    }
    return filled;
  }

 private:
  const std::vector<Piece>& pieces_;
  std::size_t piece_ = 0;
  std::uint64_t round_ = 0;
  std::size_t offset_ = 0;
};

// A line of 1 GiB costs no more memory than a short one and gives the facts the short line
// gives: codes and sizes from its start, markers from anywhere in it (here only at its end).
TEST(HeaderLongLineTest, AGigabyteLineGivesTheFactsOfTheShortLine) {
  constexpr std::uint64_t kFillerRounds = (std::uint64_t{1} << 30) / 4096;
  const std::vector<Piece> pieces = {
      {"G150 (LONG NOTE)\nG71 X10 Y20.5 Z30 (NOTE "},
      {std::string(4095, 'W') + 'P', kFillerRounds},  // "P" then "W": no marker
      {" P2 P5)\r\nG81\r\n"},
  };
  const HeaderInfo expected =
      Facts().G81().Units("M").Description("LONG NOTE").Markers(18, true).Sizes(10, 20.5F, 30).info;
  platform::fake::InputOnlyFiles files(
      [&pieces] { return std::make_unique<StreamedInput>(pieces); });
  LineScanner scanner(files);
  scanner.SetFileName("C:\\huge");
  struct : LineScannerEvents {
    HeaderInfo info;
    int lines = 0;
    void OnLine(LineScanner& s) override {
      ++lines;
      AnalyseHeaderLine(s, info);
    }
    void OnError(LineScanner&) override { ADD_FAILURE() << "unexpected scan error"; }
  } events;
  scanner.Run(events);
  EXPECT_EQ(events.lines, 3);
  EXPECT_EQ(Describe(events.info), Describe(expected));
  EXPECT_LE(scanner.HeldLineCapacity(), LineScanner::kLineLimit + 64);
}

TEST_F(HeaderAnalysisTest, TheScanEventsFillTheHeaderInfo) {
  fake_.files.Put(kSource,
                  "%\r\nG71 X600 Y400.25 Z18\r\nG150 (SIDE PANEL)\r\nG81 P2\r\nG85\r\nM30 P5\r\n");
  EXPECT_FALSE(ScanSource(fake_.files));
  const HeaderInfo expected = Facts()
                                  .G81()
                                  .G85G86()
                                  .Units("M")
                                  .Description("SIDE PANEL")
                                  .Markers(18, true)
                                  .Sizes(600, 400.25F, 18)
                                  .info;
  EXPECT_EQ(Describe(info_), Describe(expected));
}

TEST_F(HeaderAnalysisTest, AnUnreadableSourceMarksTheScanFailedAndLeavesTheFacts) {
  fake_.files.Put(kSource, "G81 P1\n");
  platform::fake::FaultyFileSystem faulty(fake_.files);
  faulty.FailPath(kSource, {ErrorKind::kIo, "Input/output error"});
  EXPECT_TRUE(ScanSource(faulty));
  EXPECT_EQ(Describe(info_), Describe(HeaderInfo{}));
}

}  // namespace
}  // namespace vexa
