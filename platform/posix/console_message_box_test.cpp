#include "platform/posix/console_message_box.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace vexa::platform::posix {
namespace {

TEST(ConsoleMessageBoxesTest, WritesOneLineAndAnswersQuestionsNo) {
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  ConsoleMessageBoxes boxes(out);
  EXPECT_EQ(boxes.Show("a\rb", "Vexa", box::kYesNo | box::kQuestion), box::kAnswerNo);
  EXPECT_EQ(boxes.Show("done", "Error", box::kOkOnly), box::kAnswerOk);
  // Both boxes wrote to this stream, so reading has to go back to its start.
  std::rewind(out);
  char buffer[128] = {};
  std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, out);
  std::fclose(out);
  // The string is built from the count fread returned, so extra bytes would fail the comparison
  // too.
  EXPECT_EQ(std::string(buffer, n), "Vexa: a / b\nError: done\n");
}

}  // namespace
}  // namespace vexa::platform::posix
