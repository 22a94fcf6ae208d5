/*
 * Converts between Windows-1252 and UTF-8 with the code point as the middle step. Towards UTF-8 a
 * byte is looked up and then encoded; on the way back a sequence is decoded and its code point
 * matched to a byte. The 0x80 row is the one part that needs a table, read by index one way and by
 * linear search the other.
 */
#include "base/ansi_unicode.h"

#include <array>

namespace vexa {
namespace {

// Code points of the bytes 0x80..0x9F; the rest of the code page equals Latin-1.
constexpr std::array<char32_t, 32> kRow80 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

void AppendUtf8(std::string& out, char32_t cp) {
  if ((cp >= 0xD800 && cp < 0xE000) || cp > 0x10FFFF) {
    out += '?';
  } else if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // 0x20AC splits into 4, 6 and 6 bits and gives 0xE2, 0x82, 0xAC.
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

namespace {

// Decodes one UTF-8 sequence at text[i], advancing i; nullopt for a malformed one (i then
// stands after its first byte).
std::optional<char32_t> NextCodePoint(std::string_view text, std::size_t& i) {
  unsigned char lead = static_cast<unsigned char>(text[i++]);
  if (lead < 0x80) return lead;
  int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
  // This bound lets the loop below index text unchecked. The sign is tested first, as -1 cast to
  // size_t would wrap the sum to i - 1 and pass.
  if (extra < 0 || lead >= 0xF8 || i + static_cast<std::size_t>(extra) > text.size()) {
    return std::nullopt;
  }
  // The mask keeps the payload bits of the lead: 0xE2 has extra 2, so 0x0F leaves 2.
  char32_t cp = lead & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    unsigned char next = static_cast<unsigned char>(text[i]);
    // The byte that does not fit stays unread and starts the next sequence: "\xC3x" gives "?x".
    if ((next & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (next & 0x3F);
    ++i;
  }
  return cp;
}

}  // namespace

char32_t AnsiToUnicode(char c) {
  unsigned char byte = static_cast<unsigned char>(c);
  if (byte >= 0x80 && byte < 0xA0) return kRow80[byte - 0x80];
  return byte;
}

std::optional<char> UnicodeToAnsi(char32_t code_point) {
  // U+0080 to U+009F fall through to the search, where just the unassigned bytes' own numbers,
  // such as U+0081, are found.
  if (code_point < 0x80 || (code_point >= 0xA0 && code_point <= 0xFF)) {
    return static_cast<char>(code_point);
  }
  for (std::size_t i = 0; i < kRow80.size(); ++i) {
    if (kRow80[i] == code_point) return static_cast<char>(0x80 + i);
  }
  return std::nullopt;
}

std::string AnsiToUtf8(std::string_view ansi) {
  std::string out;
  out.reserve(ansi.size());
  for (char c : ansi) AppendUtf8(out, AnsiToUnicode(c));
  return out;
}

std::string Utf8ToAnsi(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  // No increment here: NextCodePoint moves i by at least one byte even when it fails, so the loop
  // ends.
  for (std::size_t i = 0; i < utf8.size();) {
    std::optional<char32_t> cp = NextCodePoint(utf8, i);
    std::optional<char> byte = cp ? UnicodeToAnsi(*cp) : std::nullopt;
    out += byte.value_or('?');
  }
  return out;
}

}  // namespace vexa
