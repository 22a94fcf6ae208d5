/*
 * Converts between the code page and QString by way of UTF-8, and evens out line breaks.
 */
#include "platform/qt/qt_text.h"

#include "base/ansi_unicode.h"

namespace vexa::platform::qt {

QString FromAnsi(std::string_view ansi) { return QString::fromStdString(AnsiToUtf8(ansi)); }

std::string ToAnsi(const QString& text) { return Utf8ToAnsi(text.toStdString()); }

std::string LineBreaks(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      out += text[i];
    } else if (i + 1 >= text.size() || text[i + 1] != '\n') {
      // Just a CR with no LF after it adds a break; otherwise the LF itself follows: "a\r\nb\rc"
      // gives "a\nb\nc".
      out += '\n';
    }
  }
  return out;
}

}  // namespace vexa::platform::qt
