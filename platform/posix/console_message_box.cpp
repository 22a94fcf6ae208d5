#include "platform/posix/console_message_box.h"

namespace vexa::platform::posix {

int ConsoleMessageBoxes::Show(std::string_view text, std::string_view caption, int style) {
  std::string line = MessageLine(text, caption) + "\n";
  std::fwrite(line.data(), 1, line.size(), out_);
  std::fflush(out_);
  return (style & box::kButtonsMask) == box::kYesNo ? box::kAnswerNo : box::kAnswerOk;
}

}  // namespace vexa::platform::posix
