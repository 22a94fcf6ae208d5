#pragma once
// Numbers from text and to whole numbers. LeadingNumber: the number at the start of a text, the
// rest ignored, used wherever a stored or scanned text becomes a number (the editor mode, the
// start delay, the sizes of a G-code line). RoundHalfEven: how every value becomes a whole one.

#include <optional>
#include <string_view>

namespace vexa {

// Blanks, tabs and line feeds are skipped wherever they stand, also between digits. Then come
// an optional sign, digits with at most one "." and an optional exponent (E or D in either
// case, then an optionally signed integer); or "&H" / "&O" (either case) and hexadecimal or
// octal digits. Reading stops at the first character that does not fit; a text without a
// number gives 0. Independent of the machine's locale; a value too large for a double gives
// plus or minus infinity, one too small gives 0.
double LeadingNumber(std::string_view text);

// The nearest whole number, halves to the even neighbour; nullopt outside the int range (and
// for NaN).
std::optional<int> RoundHalfEven(double value);

}  // namespace vexa
