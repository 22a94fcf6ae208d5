#include "scan/header_sieve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "scan/header_analysis.h"

namespace vexa {
namespace {

struct Line {
  std::uint32_t start;
  std::uint32_t end;
  bool operator==(const Line&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Line& line) {
  return out << "[" << line.start << ", " << line.end << "]";
}

// The lines of text[0, size) that the sieve should let through, by a plain loop over the lines.
std::vector<Line> PlainSift(const std::string& text, std::size_t size, bool markers) {
  std::vector<Line> lines;
  std::size_t start = 0;
  for (std::size_t at = 0; at < size; ++at) {
    if (text[at] != '\n') continue;
    const std::string_view line(text.data() + start, at - start);
    bool passes = markers && line.find('P') != std::string_view::npos;
    for (std::string_view opening : kSieveOpenings) passes = passes || line.starts_with(opening);
    if (passes)
      lines.push_back({static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(at)});
    start = at + 1;
  }
  return lines;
}

// Runs one implementation over text[0, size) in stretches that end at the given cuts, the state
// handed from one to the next, with bytes that would pass in the room it may read past the end.
std::vector<Line> Sift(const HeaderSieveSearch& search, const std::string& text, std::size_t size,
                       std::vector<std::size_t> cuts, bool markers) {
  const std::string buffer = text.substr(0, size) + std::string(LineSieve::kReadPast, 'P') + "\n";
  std::vector<std::uint32_t> starts(size + 1, 0xDEADBEEF), ends(size + 1, 0xDEADBEEF);
  std::vector<Line> lines;
  LineSieve::State state;
  std::size_t from = 0;
  cuts.push_back(size);
  for (std::size_t to : cuts) {
    if (to < from || to > size) continue;
    std::fill(starts.begin(), starts.end(), 0xDEADBEEF);
    const std::size_t count =
        search.sift(buffer.data(), from, to, markers, state, starts.data(), ends.data());
    EXPECT_EQ(starts[to - from], 0xDEADBEEF) << "wrote past the room it was given";
    for (std::size_t i = 0; i < count; ++i) lines.push_back({starts[i], ends[i]});
    from = to;
  }
  return lines;
}

std::string RandomText(std::mt19937& random, std::size_t length) {
  // Mostly the bytes the sieve looks for, so that every combination turns up.
  static constexpr char kBytes[] = "G871 5P\n\n\rX";
  std::string text(length, ' ');
  for (char& c : text) c = kBytes[random() % (sizeof kBytes - 1)];
  return text;
}

// Every implementation this processor can run lets through exactly the lines that open with an
// opening or (with markers asked for) hold a "P": for every length up to a few steps, cut into
// stretches anywhere, whatever lies past the end.
TEST(HeaderSieveTest, EveryImplementationLetsThroughExactlyTheLinesThatMayMatter) {
  ASSERT_EQ(HeaderSieveSearches().front().name, "portable");
  std::mt19937 random(2026);
  std::vector<std::string> texts = {"",        "\n",    "G8\n", "G\n8",
                                    "G1\n5\n", " \r\n", "P",    "G15\nG7\nxG8\nG18\n P\n"};
  for (int i = 0; i < 6; ++i) texts.push_back(RandomText(random, 300));
  texts.push_back(std::string(150, 'x') + "\nG81\n" + std::string(61, 'y') + "\nG150\n");
  for (const HeaderSieveSearch& search : HeaderSieveSearches()) {
    for (const std::string& text : texts) {
      for (std::size_t size = 0; size <= text.size(); ++size) {
        for (bool markers : {false, true}) {
          SCOPED_TRACE(std::string(search.name) + ", \"" + text.substr(0, size) + "\"" +
                       (markers ? ", markers" : ""));
          const auto expected = PlainSift(text, size, markers);
          ASSERT_EQ(Sift(search, text, size, {}, markers), expected);
          const std::size_t cut = random() % (size + 1);
          ASSERT_EQ(Sift(search, text, size, {cut, cut + 1 + random() % 70}, markers), expected);
        }
      }
    }
  }
}

// Every code of the rules opens with an opening of the sieve, so that no line that opens with a
// code is held back.
TEST(HeaderSieveTest, EveryCodeOpensWithAnOpening) {
  for (std::string_view code : header_rules::kCodes) {
    bool covered = false;
    for (std::string_view opening : kSieveOpenings) covered = covered || code.starts_with(opening);
    EXPECT_TRUE(covered) << code;
  }
}

}  // namespace
}  // namespace vexa
