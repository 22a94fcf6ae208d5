#pragma once
// Message boxes as real modal windows of the toolkit: the caption, the text, the icon and the
// buttons that the style asks for. The toolkit is started at the first box, not before.

#include "platform/message_box.h"
#include "platform/qt/qt_toolkit.h"

namespace vexa::platform::qt {

class QtMessageBoxes : public MessageBoxes {
 public:
  // Shows the box and returns the button chosen. Closing a box without choosing answers as its
  // last button does (OK, No). When the toolkit cannot start, the box goes to fallback.
  int Show(std::string_view text, std::string_view caption, int style) override;

  QtMessageBoxes(MessageBoxes& fallback, DisplayProbe& display)
      : fallback_(fallback), toolkit_(display) {}

 private:
  MessageBoxes& fallback_;
  Toolkit toolkit_;
};

}  // namespace vexa::platform::qt
