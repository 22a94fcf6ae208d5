/*
 * Copies text byte by byte, writing control bytes as hex escapes; a backslash in the input is not
 * doubled, so the result cannot be decoded unambiguously.
 */
#include "base/control_bytes.h"

namespace vexa {

std::string EscapeControlBytes(std::string_view text) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      escaped += "\\x";
      escaped += kDigits[byte >> 4U];
      escaped += kDigits[byte & 0x0FU];
    } else {
      escaped += c;
    }
  }
  return escaped;
}

}  // namespace vexa
