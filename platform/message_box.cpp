#include "platform/message_box.h"

namespace vexa::platform {

std::string MessageLine(std::string_view text, std::string_view caption) {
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

}  // namespace vexa::platform
