#pragma once
// The display probe of the POSIX backend: DISPLAY (X11) or WAYLAND_DISPLAY name the display.

#include "platform/display.h"

namespace vexa::platform::posix {

// Whether the X display named by DISPLAY accepts a connection.
bool X11DisplayAnswers();

class X11DisplayProbe : public DisplayProbe {
 public:
  // DISPLAY or WAYLAND_DISPLAY is set.
  bool Present() override;
  // A display is present and answers.
  Status Check() override;
};

}  // namespace vexa::platform::posix
