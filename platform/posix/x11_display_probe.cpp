/*
 * Finds out whether an X server is reachable by opening a connection and closing it at once.
 */
#include "platform/posix/x11_display_probe.h"

#include <X11/Xlib.h>

namespace vexa::platform::posix {

bool X11DisplayAnswers() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  XCloseDisplay(display);
  return true;
}

}  // namespace vexa::platform::posix
