/*
 * Checks the joining of no arguments, of two, and of an empty first one, where the blank must
 * depend on position, not on the text gathered so far.
 */
#include "platform/app_info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexa::platform {
namespace {

TEST(JoinArgumentsTest, JoinsSeparateArgumentsWithOneBlank) {
  const std::vector<std::string> none;
  const std::vector<std::string> two{"3BRA", "CKET"};
  const std::vector<std::string> empty_first{"", "X"};
  EXPECT_EQ(JoinArguments(none), "");
  EXPECT_EQ(JoinArguments(two), "3BRA CKET");
  EXPECT_EQ(JoinArguments(empty_first), " X");  // an empty argument still takes its blank
}

}  // namespace
}  // namespace vexa::platform
