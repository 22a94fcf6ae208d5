#pragma once
// Text with its control bytes made visible, for reports and tables that must stay one line of
// printable bytes whatever the text holds (a program name typed with a carriage return, an
// index record's NUL bytes).

#include <string>
#include <string_view>

namespace vexa {

// text with each control byte (0 to 31, and 127) written as "\x" and two upper-case hex digits
// ("\x0D" for a carriage return); every other byte stays as it is.
std::string EscapeControlBytes(std::string_view text);

}  // namespace vexa
