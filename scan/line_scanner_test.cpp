#include "scan/line_scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/fake/fake_platform.h"
#include "platform/fake/faulty_files.h"
#include "platform/fake/input_only_files.h"

namespace vexa {
namespace {

// Records every event; a line handler may look at the scanner while its line is current.
class RecordingEvents : public LineScannerEvents {
 public:
  std::function<void(LineScanner&)> on_line;
  std::vector<std::string> lines;
  std::vector<std::int16_t> errors;
  int events_after_error = 0;

  void OnLine(LineScanner& scanner) override {
    if (!errors.empty()) ++events_after_error;
    lines.emplace_back(scanner.CurrentLine());
    if (on_line) on_line(scanner);
  }
  void OnError(LineScanner& scanner) override {
    if (!errors.empty()) ++events_after_error;
    errors.push_back(scanner.ErrorNumber());
  }
};

class LineScannerTest : public ::testing::Test {
 protected:
  RecordingEvents Scan(const std::string& content, std::size_t block_limit = 0) {
    fake_.files.Put("D:\\CNC\\SRG\\3\\BRACKET", content);
    fake_.files.SetInputBlockLimit(block_limit);
    scanner_.SetFileName("D:\\CNC\\SRG\\3\\BRACKET");
    RecordingEvents events;
    scanner_.Run(events);
    return events;
  }

  platform::fake::FakePlatform fake_;
  LineScanner scanner_{fake_.files};
};

struct SplitCase {
  std::string content;
  std::vector<std::string> lines;
};

// Every case is read with blocks cut at many places, so that an LF, a CRLF or a line start
// falls on every block edge.
TEST_F(LineScannerTest, SplitsLinesWhereverTheBlocksEnd) {
  using namespace std::string_literals;
  const SplitCase cases[] = {
      {"", {}},
      {"G1 X1\nG1 X2\n", {"G1 X1", "G1 X2"}},
      {"G1 X1\r\nG1 X2\r\n", {"G1 X1", "G1 X2"}},
      {"G1 X1\nlast", {"G1 X1", "last"}},
      {"G1 X1\r\nlast", {"G1 X1", "last"}},
      {"\n\n", {"", ""}},
      {"\r\n\r\nx", {"", "", "x"}},
      {"a\n\nb\n", {"a", "", "b"}},
      {"a\0b\nc\0\n"s, {"a\0b"s, "c\0"s}},
      {"a\rb\n", {"a\rb"}},
      {"a\r\r\n", {"a\r"}},
      {"\r", {"\r"}},
      {"end\r", {"end\r"}},
      {"  G81 X10  \n", {"  G81 X10  "}},
  };
  for (std::size_t limit : {0, 1, 2, 3, 5}) {
    for (const SplitCase& c : cases) {
      SCOPED_TRACE("block limit " + std::to_string(limit) + ", content \"" + c.content + "\"");
      RecordingEvents events = Scan(c.content, limit);
      EXPECT_EQ(events.lines, c.lines);
      EXPECT_TRUE(events.errors.empty());
    }
  }
}

// A line up to kLineLimit bytes arrives whole; a longer one as its first kLineLimit bytes,
// wherever the blocks end, and the line after it is whole again.
TEST_F(LineScannerTest, LinesLongerThanTheLimitArriveCutToIt) {
  constexpr std::size_t kLimit = LineScanner::kLineLimit;
  struct LongCase {
    std::string line;  // without its line end
    std::string ending;
    std::string seen;  // as the handler should see it
    bool cut;
  };
  const std::string limit_long(kLimit, 'x');
  const std::string with_cr = std::string(kLimit - 1, 'y') + "\r";  // a CR inside the line
  const std::string three_mb = std::string(3 * 1024 * 1024 + 17, 'z') + "P";
  const LongCase cases[] = {
      {limit_long.substr(1), "\n", limit_long.substr(1), false},
      {limit_long, "\r\n", limit_long, false},
      {with_cr, "\r\n", with_cr, false},
      {limit_long + "a", "\r\n", limit_long, true},
      {with_cr + "\r", "\n", with_cr, false},  // its CRLF's CR lay past the limit
      {with_cr + "\ra", "\r\n", with_cr, true},
      {three_mb, "\n", three_mb.substr(0, kLimit), true},
      {three_mb, "", three_mb.substr(0, kLimit), true},  // the last line, without a line end
  };
  for (std::size_t block_limit : {std::size_t{0}, std::size_t{4099}, kLimit}) {
    for (const LongCase& c : cases) {
      SCOPED_TRACE("line of " + std::to_string(c.line.size()) + " bytes, block limit " +
                   std::to_string(block_limit));
      std::vector<bool> cut;
      RecordingEvents events;
      events.on_line = [&cut](LineScanner& s) { cut.push_back(s.CurrentLineIsCut()); };
      fake_.files.Put("C:\\f", "a\n" + c.line + c.ending + (c.ending.empty() ? "" : "b\n"));
      fake_.files.SetInputBlockLimit(block_limit);
      scanner_.SetFileName("C:\\f");
      scanner_.Run(events);
      const std::vector<std::string> expected = c.ending.empty()
                                                    ? std::vector<std::string>{"a", c.seen}
                                                    : std::vector<std::string>{"a", c.seen, "b"};
      ASSERT_EQ(events.lines.size(), expected.size());
      EXPECT_TRUE(events.lines == expected);
      EXPECT_EQ(cut[1], c.cut);
      EXPECT_FALSE(cut[0]);
      EXPECT_LE(scanner_.HeldLineCapacity(), kLimit + 64);
    }
  }
}

// The bytes of a cut line past the limit still count for CurrentLineContains and
// CurrentLineHoldsPair: a pair across the limit, a pair in the rest, a CR inside the rest; the
// CR of the CRLF that ends the line does not.
TEST_F(LineScannerTest, ACutLineStillAnswersForAllItsBytes) {
  constexpr std::size_t kLimit = LineScanner::kLineLimit;
  const std::string head(kLimit - 1, 'x');
  const std::string line = head + "P1" + std::string(100000, 'y') + "Q\r5P3yy";
  struct PairCase {
    char first;
    char second;
    bool held;
  };
  const PairCase pairs[] = {{'P', '1', true},   {'P', '3', true},  {'Q', '\r', true},
                            {'\r', '5', true},  {'5', 'P', true},  {'x', 'P', true},
                            {'y', '\r', false}, {'P', '2', false}, {'y', 'x', false}};
  for (std::size_t block_limit : {std::size_t{0}, std::size_t{1000}, std::size_t{7}}) {
    SCOPED_TRACE("block limit " + std::to_string(block_limit));
    fake_.files.Put("C:\\f", line + "\r\nshort\r\n");
    fake_.files.SetInputBlockLimit(block_limit);
    scanner_.SetFileName("C:\\f");
    int cut_lines = 0;
    RecordingEvents events;
    events.on_line = [&](LineScanner& s) {
      if (!s.CurrentLineIsCut()) {
        EXPECT_FALSE(s.CurrentLineContains('\r'));
        EXPECT_FALSE(s.CurrentLineHoldsPair('P', '1'));
        return;
      }
      ++cut_lines;
      EXPECT_TRUE(s.CurrentLineContains('Q'));
      EXPECT_TRUE(s.CurrentLineContains('\r'));
      EXPECT_FALSE(s.CurrentLineContains('z'));
      for (const PairCase& p : pairs) {
        EXPECT_EQ(s.CurrentLineHoldsPair(p.first, p.second), p.held)
            << "pair " << p.first << p.second;
      }
    };
    scanner_.Run(events);
    EXPECT_EQ(cut_lines, 1);
    EXPECT_EQ(events.lines.size(), 2U);
  }
}

// Lines of every length from 0 to 140 bytes, so that line ends fall on every position of the
// scanner's 64-byte search steps; with CRLF and LF in turn.
TEST_F(LineScannerTest, LineEndsAtEveryPositionOfTheSearchSteps) {
  std::vector<std::string> lines;
  std::string content;
  for (std::size_t length = 0; length <= 140; ++length) {
    std::string line(length, static_cast<char>('a' + length % 26));
    if (length > 2) line[length / 2] = '\r';  // a CR inside a line stays
    content += line + (length % 2 == 0 ? "\r\n" : "\n");
    lines.push_back(std::move(line));
  }
  for (std::size_t limit : {0, 63, 64, 65, 1000}) {
    SCOPED_TRACE("block limit " + std::to_string(limit));
    EXPECT_EQ(Scan(content, limit).lines, lines);
  }
}

// A line end just before, on and after the edge of the first read block (the long line arrives
// cut to the line limit).
TEST_F(LineScannerTest, LineEndsAtTheEdgeOfTheReadBlock) {
  constexpr std::size_t kBlock = LineScanner::kBlockSize;
  for (std::size_t cr_at : {kBlock - 3, kBlock - 2, kBlock - 1, kBlock, kBlock + 1}) {
    SCOPED_TRACE("CR at " + std::to_string(cr_at));
    const std::string first(cr_at - 2, 'x');
    const std::string content = "G1\n" + first + "\r\nG81 P2\r\nlast";
    const std::vector<std::string> expected = {"G1", first.substr(0, LineScanner::kLineLimit),
                                               "G81 P2", "last"};
    EXPECT_TRUE(Scan(content).lines == expected);
  }
}

struct ContainsCase {
  std::string content;
  char byte;
  std::vector<bool> expected;  // one answer per line
};

// The answers for lines in the block, for lines gathered across blocks, and for another byte
// asked in between, must all be those of a plain search of each line.
TEST_F(LineScannerTest, TellsWhetherTheCurrentLineContainsAByte) {
  using namespace std::string_literals;
  const ContainsCase cases[] = {
      {"G1 X1\nM98 P1\nG1\nG1\n(P)\nP", 'P', {false, true, false, false, true, true}},
      {"P\nP\n\nxP\nPx\n", 'P', {true, true, false, true, true}},
      {"a\nb\nc", 'P', {false, false, false}},
      {"ab\r\nc\r\n", '\r', {false, false}},
      {"a\0b\nc\n"s, '\0', {true, false}},
      {std::string(200, 'x') + "\n" + std::string(100, 'y') + "P\nz\n", 'P', {false, true, false}},
  };
  for (std::size_t limit : {0, 1, 3, 64}) {
    for (const ContainsCase& c : cases) {
      SCOPED_TRACE("block limit " + std::to_string(limit) + ", content \"" + c.content + "\"");
      fake_.files.Put("C:\\f", c.content);
      fake_.files.SetInputBlockLimit(limit);
      scanner_.SetFileName("C:\\f");
      std::vector<bool> answers;
      std::vector<bool> other_answers;
      RecordingEvents events;
      events.on_line = [&](LineScanner& s) {
        // The quick answer may only ever rule the byte out for a line that lacks it.
        const bool surely_lacks = s.CurrentLineSurelyLacks(c.byte);
        // Asking for another byte first must not disturb the answer for this one.
        other_answers.push_back(s.CurrentLineContains('Q'));
        answers.push_back(s.CurrentLineContains(c.byte));
        EXPECT_EQ(s.CurrentLineContains(c.byte), answers.back());
        EXPECT_FALSE(surely_lacks && answers.back()) << "line " << answers.size();
        EXPECT_FALSE(s.CurrentLineSurelyLacks(c.byte) && answers.back())
            << "line " << answers.size();
      };
      scanner_.Run(events);
      EXPECT_EQ(answers, c.expected);
      EXPECT_EQ(other_answers, std::vector<bool>(c.expected.size(), false));
    }
  }
}

// The point of the look-ahead: after one search, the lines up to the next hit are known to lack
// the byte without a search of their own.
TEST_F(LineScannerTest, TheLookAheadRulesOutTheLinesBeforeTheNextHit) {
  std::vector<bool> lacks;
  RecordingEvents events;
  events.on_line = [&](LineScanner& s) {
    lacks.push_back(s.CurrentLineSurelyLacks('P'));
    s.CurrentLineContains('P');
  };
  fake_.files.Put("C:\\f", "a\nb\nc P\nd\ne\n");
  scanner_.SetFileName("C:\\f");
  scanner_.Run(events);
  EXPECT_EQ(lacks, (std::vector<bool>{false, true, false, false, true}));
}

TEST_F(LineScannerTest, ScansTheSameScannerAgainFromTheStart) {
  EXPECT_EQ(Scan("one\ntwo-without-end", 4).lines,
            (std::vector<std::string>{"one", "two-without-end"}));
  EXPECT_EQ(Scan("three\n", 4).lines, (std::vector<std::string>{"three"}));
}

struct FailureCase {
  Error error;
  std::int16_t number;
};

TEST_F(LineScannerTest, AFileThatCannotBeOpenedRaisesOneErrorEventWithItsNumber) {
  const FailureCase cases[] = {
      {{ErrorKind::kNotFound, "No such file or directory"}, kScanFileNotFound},
      {{ErrorKind::kAccessDenied, "Permission denied"}, kScanPermissionDenied},
      {{ErrorKind::kIsDirectory, "Is a directory"}, kScanPathAccessError},
      {{ErrorKind::kIo, "Input/output error"}, kScanDeviceError},
      {{ErrorKind::kOther, "Stale file handle"}, kScanDeviceError},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.error.reason);
    platform::fake::FakePlatform fake;
    fake.files.Put("C:\\src", "G81\n");
    platform::fake::FaultyFileSystem faulty(fake.files);
    faulty.FailPath("C:\\src", c.error);
    LineScanner scanner(faulty);
    scanner.SetFileName("C:\\src");
    RecordingEvents events;
    scanner.Run(events);
    EXPECT_TRUE(events.lines.empty());
    EXPECT_EQ(events.errors, std::vector<std::int16_t>{c.number});
    EXPECT_EQ(scanner.ErrorNumber(), c.number);
    EXPECT_EQ(scanner.ErrorReason(), c.error.reason);
  }
}

TEST_F(LineScannerTest, MissingFileAndDirectoryGiveTheirNumbers) {
  fake_.files.AddDirectory("C:\\folder");
  for (const auto& [path, number] : {std::pair{"C:\\missing", kScanFileNotFound},
                                     std::pair{"C:\\folder", kScanPathAccessError}}) {
    SCOPED_TRACE(path);
    scanner_.SetFileName(path);
    RecordingEvents events;
    scanner_.Run(events);
    EXPECT_TRUE(events.lines.empty());
    EXPECT_EQ(events.errors, std::vector<std::int16_t>{number});
  }
}

// An input file that serves content in blocks as large as asked for, and fails at the read
// numbered fail_at (from 0).
class FailingInput : public platform::InputFile {
 public:
  FailingInput(std::string_view content, int fail_at) : rest_(content), fail_at_(fail_at) {}
  Result<std::size_t> Read(std::span<char> out) override {
    if (reads_++ == fail_at_) return Error{ErrorKind::kIo, "Input/output error"};
    const std::size_t count = std::min(out.size(), rest_.size());
    std::copy_n(rest_.begin(), count, out.begin());
    rest_.remove_prefix(count);
    return count;
  }

 private:
  std::string_view rest_;
  int fail_at_;
  int reads_ = 0;
};

// The lines of content that end before byte end.
std::vector<std::string> LinesEndingBefore(const std::string& content, std::size_t end) {
  std::vector<std::string> lines;
  for (std::size_t start = 0, lf; (lf = content.find('\n', start)) < end; start = lf + 1) {
    lines.push_back(content.substr(start, lf - start));
  }
  return lines;
}

// The lines read before the failure arrive, then the error event; the line the failure cut
// off does not, and nothing follows. A file larger than a block is read ahead while its lines
// are raised, so the failure of a later read must still come after every earlier line.
TEST(LineScannerReadFailureTest, ReadFailureEndsTheScanWithoutTheUnfinishedLine) {
  std::string large;
  for (int i = 0; large.size() < 3 * LineScanner::kBlockSize; ++i) {
    large += "N" + std::to_string(i) + " G01 X" + std::to_string(i % 977) + "\n";
  }
  struct Case {
    std::string name;
    std::string content;
    int fail_at;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"small file, second read", "G81\nG150 (CUT OFF", 1, {"G81"}},
      {"small file, first read", "G81\n", 0, {}},
      {"large file, third read", large, 2, LinesEndingBefore(large, 2 * LineScanner::kBlockSize)},
      {"large file, second read", large, 1, LinesEndingBefore(large, LineScanner::kBlockSize)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::fake::InputOnlyFiles files(
        [&c] { return std::make_unique<FailingInput>(c.content, c.fail_at); });
    LineScanner scanner(files);
    scanner.SetFileName("C:\\src");
    RecordingEvents events;
    scanner.Run(events);
    EXPECT_EQ(events.lines, c.lines);
    EXPECT_EQ(events.errors, std::vector<std::int16_t>{kScanDeviceError});
    EXPECT_EQ(events.events_after_error, 0);
    EXPECT_EQ(scanner.ErrorReason(), "Input/output error");
  }
}

struct FieldCase {
  std::string line;
  char separator;
  int number;
  std::string expected;
};

TEST_F(LineScannerTest, FieldsAreCutAtTheSeparator) {
  const FieldCase cases[] = {
      {"G70 X100.5 Y200 Z18", 'X', 2, "100.5 Y200 Z18"},
      {"G70 X100.5 Y200 Z18", 'Y', 2, "200 Z18"},
      {"G70 X100.5 Y200 Z18", 'X', 1, "G70 "},
      {"G71 Y50", 'X', 2, ""},
      {"G71 Y50", 'X', 1, "G71 Y50"},
      {"a,b,c", ',', 2, "b"},
      {"a,b,c", ',', 3, "c"},
      {"a,b,c", ',', 4, ""},
      {"a,,b", ',', 2, ""},
      {"a,", ',', 2, ""},
      {",a", ',', 1, ""},
      {"x1 X2 X3", 'X', 2, "2 "},
      {"x1 x2", 'X', 2, ""},
      {"a,b", ',', 0, ""},
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(c.line + " / " + c.separator + " / " + std::to_string(c.number));
    std::string got = "<no line>";
    fake_.files.Put("C:\\f", c.line + "\r\n");
    scanner_.SetFileName("C:\\f");
    RecordingEvents events;
    events.on_line = [&](LineScanner& s) {
      s.SetSeparator(c.separator);
      got = std::string(s.Field(c.number));
    };
    scanner_.Run(events);
    EXPECT_EQ(got, c.expected);
  }
}

}  // namespace
}  // namespace vexa
