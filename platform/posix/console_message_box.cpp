/*
 * Writes a message box as one line to a stdio stream and picks its answer from the style alone,
 * without reading input.
 */
#include "platform/posix/console_message_box.h"

namespace vexa::platform::posix {

std::string ConsoleMessageLine(std::string_view text, std::string_view caption) {
  std::string line(caption);
  line += ": ";
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;  // CRLF is one break
      line += " / ";
    } else {
      line += c;
    }
  }
  return line;
}

int ConsoleMessageBoxes::Show(std::string_view text, std::string_view caption, int style) {
  std::string line = ConsoleMessageLine(text, caption) + "\n";
  std::fwrite(line.data(), 1, line.size(), out_);
  std::fflush(out_);
  // The mask drops the icon bits: 36 & 0x0F is 4, which is kYesNo, so the answer is No.
  return (style & box::kButtonsMask) == box::kYesNo ? box::kAnswerNo : box::kAnswerOk;
}

}  // namespace vexa::platform::posix
