/*
 * Logs each message, then picks the answer from the style alone.
 */
#include "watch/logged_message_boxes.h"

namespace vexa {

int LoggedMessageBoxes::Show(std::string_view text, std::string_view caption, int style) {
  log_.Write(platform::MessageLine(text, caption));
  // Masking keeps style bits outside the buttons from hiding a question.
  const bool question = (style & platform::box::kButtonsMask) == platform::box::kYesNo;
  return question ? platform::box::kAnswerNo : platform::box::kAnswerOk;
}

}  // namespace vexa
