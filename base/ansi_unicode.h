#pragma once
// The ANSI code page (Windows-1252) against Unicode, for the places where text meets a system
// or toolkit that speaks Unicode: the registry files of a Wine prefix, the window toolkit.

#include <optional>
#include <string>
#include <string_view>

namespace vexa {

// The Unicode code point of an ANSI byte. The five bytes that Windows-1252 leaves unassigned
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the control code points of the same number, as
// Windows maps them.
char32_t AnsiToUnicode(char c);
// The ANSI byte of a code point; nullopt when the code page has none.
std::optional<char> UnicodeToAnsi(char32_t code_point);

// Appends the UTF-8 form of a code point (surrogates and values past U+10FFFF give "?").
void AppendUtf8(std::string& out, char32_t code_point);

// Whole texts: UTF-8 to and from ANSI. A code point without an ANSI byte becomes "?", and so
// does a malformed UTF-8 sequence.
std::string AnsiToUtf8(std::string_view ansi);
std::string Utf8ToAnsi(std::string_view utf8);

}  // namespace vexa
