#include "base/control_bytes.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace vexa {
namespace {

using namespace std::string_literals;

TEST(ControlBytesTest, WritesEachControlByteAsTwoHexDigits) {
  EXPECT_EQ(EscapeControlBytes("3A\rB\n"), "3A\\x0DB\\x0A");
  EXPECT_EQ(EscapeControlBytes("\0\x01\x1F\x7F"s), "\\x00\\x01\\x1F\\x7F");
  EXPECT_EQ(EscapeControlBytes("TAB\tEND"), "TAB\\x09END");
}

TEST(ControlBytesTest, KeepsEveryOtherByte) {
  EXPECT_EQ(EscapeControlBytes(""), "");
  EXPECT_EQ(EscapeControlBytes(" ~AZ\\x"), " ~AZ\\x");
  // Windows-1252 letters and the bytes above 127 are text, not control bytes.
  EXPECT_EQ(EscapeControlBytes("\x80\xC9\xFF"), "\x80\xC9\xFF");
}

}  // namespace
}  // namespace vexa
