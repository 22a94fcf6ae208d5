/*
 * Upper-cases and compares Windows-1252 text byte by byte through a 256-entry table built at
 * compile time. Both text functions go through the single-byte one, so a change to the table
 * reaches them alike.
 */
#include "base/ansi_text.h"

#include <algorithm>
#include <array>

namespace vexa {
namespace {

constexpr std::array<unsigned char, 256> MakeUpperTable() {
  std::array<unsigned char, 256> table{};
  for (int i = 0; i < 256; ++i) table[i] = static_cast<unsigned char>(i);
  for (int c = 'a'; c <= 'z'; ++c) table[c] = static_cast<unsigned char>(c - 0x20);
  for (int c = 0xE0; c <= 0xFE; ++c) {
    if (c != 0xF7) table[c] = static_cast<unsigned char>(c - 0x20);  // 0xF7 is the division sign
  }
  table[0x9A] = 0x8A;  // s caron
  table[0x9C] = 0x8C;  // oe
  table[0x9E] = 0x8E;  // z caron
  table[0xFF] = 0x9F;  // y diaeresis
  return table;
}

constexpr std::array<unsigned char, 256> kUpper = MakeUpperTable();

}  // namespace

// Without the unsigned cast, 0xE9 would index at -23 where char is signed.
char UpperAnsi(char c) { return static_cast<char>(kUpper[static_cast<unsigned char>(c)]); }

std::string UpperAnsiText(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), UpperAnsi);
  return out;
}

bool EqualsIgnoreCaseAnsi(std::string_view a, std::string_view b) {
  // The size test comes first because std::equal reads b for the full length of a.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return UpperAnsi(x) == UpperAnsi(y);
         });
}

}  // namespace vexa
