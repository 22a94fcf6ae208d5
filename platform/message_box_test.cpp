#include "platform/message_box.h"

#include <gtest/gtest.h>

namespace vexa::platform {
namespace {

TEST(MessageLineTest, ShowsLineBreaksAsSlashes) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"File Error  (53)  3BRACKET", "Vexa: File Error  (53)  3BRACKET"},
      {"Binary Processing was stopped at A1\rDo You Wish to Continue Processing?",
       "Vexa: Binary Processing was stopped at A1 / Do You Wish to Continue Processing?"},
      {"one\r\ntwo\nthree", "Vexa: one / two / three"},
      {"", "Vexa: "},
  };
  for (const Case& c : cases) EXPECT_EQ(MessageLine(c.text, "Vexa"), c.expected);
}

}  // namespace
}  // namespace vexa::platform
