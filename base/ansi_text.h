#pragma once
// Text is bytes in the Windows-1252 (ANSI) code page. Case rules follow that code page, never
// the machine's locale.

#include <string>
#include <string_view>

namespace vexa {

// Upper case of one byte: a-z and the Latin-1 lower-case letters (with s, oe, z and y
// diaeresis of the 0x80 row) map to their capitals; every other byte stays.
char UpperAnsi(char c);
std::string UpperAnsiText(std::string_view text);
bool EqualsIgnoreCaseAnsi(std::string_view a, std::string_view b);

}  // namespace vexa
