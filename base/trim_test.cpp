#include "base/trim.h"

#include <gtest/gtest.h>

#include <string_view>

namespace vexa {
namespace {

struct TrimCase {
  std::string_view text;
  std::string_view drop;
  std::string_view left;   // TrimLeft
  std::string_view right;  // TrimRight
  std::string_view both;   // Trim
};

TEST(TrimTest, DropsOnlyTheCharactersOfTheSetAndOnlyAtTheEnds) {
  const TrimCase cases[] = {
      {"", kSpaces, "", "", ""},
      {"   ", kSpaces, "", "", ""},
      {"ABC", kSpaces, "ABC", "ABC", "ABC"},
      {"  A B  ", kSpaces, "A B  ", "  A B", "A B"},
      // The space set keeps tabs, CR and LF: they are text to the index and the header rules.
      {"\tA\t", kSpaces, "\tA\t", "\tA\t", "\tA\t"},
      {" A\r\n", kSpaces, "A\r\n", " A\r\n", "A\r\n"},
      {" \tA \t", kSpaces, "\tA \t", " \tA \t", "\tA \t"},
      // Spaces and tabs, in any mix; CR and other white space stay.
      {" \t A\t \t", kSpacesAndTabs, "A\t \t", " \t A", "A"},
      {"\t\t", kSpacesAndTabs, "", "", ""},
      {"\rA\v", kSpacesAndTabs, "\rA\v", "\rA\v", "\rA\v"},
      {"\t=\t", kSpacesAndTabs, "=\t", "\t=", "="},
      // Another set: the dots and spaces at a path component's end.
      {"NAME. .", ". ", "NAME. .", "NAME", "NAME"},
      {". .", ". ", "", "", ""},
  };
  for (const TrimCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << '"' << c.text << "\" drop \"" << c.drop << '"');
    EXPECT_EQ(TrimLeft(c.text, c.drop), c.left);
    EXPECT_EQ(TrimRight(c.text, c.drop), c.right);
    EXPECT_EQ(Trim(c.text, c.drop), c.both);
  }
}

// A trimmed view lies inside the text, so that a caller may take offsets from it; also when
// everything is dropped.
TEST(TrimTest, GivesAViewIntoTheText) {
  const std::string_view texts[] = {"  A  ", "    "};
  for (std::string_view text : texts) {
    for (std::string_view trimmed :
         {TrimLeft(text, kSpaces), TrimRight(text, kSpaces), Trim(text, kSpaces)}) {
      EXPECT_GE(trimmed.data(), text.data()) << '"' << text << '"';
      EXPECT_LE(trimmed.data() + trimmed.size(), text.data() + text.size()) << '"' << text << '"';
    }
  }
}

}  // namespace
}  // namespace vexa
