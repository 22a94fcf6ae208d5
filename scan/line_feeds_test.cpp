#include "scan/line_feeds.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace vexa {
namespace {

// The offsets of the line feeds in text[0, size), by a plain loop.
std::vector<std::uint32_t> PlainSearch(const std::string& text, std::size_t size) {
  std::vector<std::uint32_t> offsets;
  for (std::size_t i = 0; i < size; ++i) {
    if (text[i] == '\n') offsets.push_back(static_cast<std::uint32_t>(i));
  }
  return offsets;
}

// Runs one implementation on the first size bytes of text, with line feeds in the bytes that
// it may read past the end, and checks that it writes no further than it may.
std::vector<std::uint32_t> Search(const LineFeedSearch& search, const std::string& text,
                                  std::size_t size) {
  std::string buffer = text.substr(0, size) + std::string(kLineFeedStep, '\n');
  constexpr std::uint32_t kGuard = 0xDEADBEEF;
  std::vector<std::uint32_t> offsets(size + kLineFeedSlack + 1, kGuard);
  const std::size_t count = search.find(buffer.data(), size, offsets.data());
  EXPECT_EQ(offsets.back(), kGuard) << "wrote past the room it was given";
  offsets.resize(count);
  return offsets;
}

struct Input {
  std::string name;
  std::string text;
};

std::vector<Input> Inputs() {
  std::vector<Input> inputs = {
      {"empty", ""},
      {"one line feed", "\n"},
      {"no line feed", std::string(300, 'x')},
      {"all line feeds", std::string(200, '\n')},
      {"CRLF lines", "G1 X1\r\nG2\r\n\r\nN10 G81 P2\r\n"},
      {"bytes of every value",
       [] {
         std::string text;
         for (int i = 0; i < 256; ++i) text += static_cast<char>(i);
         return text + text;
       }()},
  };
  // Line feeds at every position of a step, and steps with 0 to 64 of them.
  std::mt19937 random(12345);
  for (int density : {2, 8, 32, 90}) {
    std::string text(1000, 'a');
    for (char& c : text) {
      if (static_cast<int>(random() % 100) < density) c = '\n';
    }
    inputs.push_back({"line feeds in " + std::to_string(density) + "% of the bytes", text});
  }
  return inputs;
}

// Every implementation this processor can run gives the offsets of a plain search, for every
// length up to a few steps (the end falls on every position of a step) and whatever lies past
// the end.
TEST(LineFeedSearchTest, EveryImplementationFindsExactlyTheLineFeedsBeforeTheEnd) {
  ASSERT_FALSE(LineFeedSearches().empty());
  EXPECT_EQ(LineFeedSearches().front().name, "portable");
  for (const LineFeedSearch& search : LineFeedSearches()) {
    for (const Input& input : Inputs()) {
      for (std::size_t size = 0; size <= input.text.size(); ++size) {
        if (size > 3 * kLineFeedStep && size % 61 != 0 && size != input.text.size()) continue;
        SCOPED_TRACE(std::string(search.name) + ", " + input.name + ", " + std::to_string(size) +
                     " bytes");
        ASSERT_EQ(Search(search, input.text, size), PlainSearch(input.text, size));
      }
    }
  }
}

TEST(LineFeedSearchTest, TheSearchInUseFindsTheLineFeeds) {
  const std::string text = "a\nbc\n\nd";
  std::vector<std::uint32_t> offsets(text.size() + kLineFeedSlack);
  const std::string buffer = text + std::string(kLineFeedStep, 'x');
  offsets.resize(FindLineFeeds(buffer.data(), text.size(), offsets.data()));
  EXPECT_EQ(offsets, (std::vector<std::uint32_t>{1, 4, 5}));
}

}  // namespace
}  // namespace vexa
