#pragma once
// Message boxes where no window can be shown: one line on standard error, "caption: text",
// with the text's line breaks shown as " / ". A question is answered No.

#include <cstdio>

#include "platform/message_box.h"

namespace vexa::platform::posix {

class ConsoleMessageBoxes : public MessageBoxes {
 public:
  explicit ConsoleMessageBoxes(std::FILE* out = stderr) : out_(out) {}
  int Show(std::string_view text, std::string_view caption, int style) override;

 private:
  std::FILE* out_;
};

}  // namespace vexa::platform::posix
