#include "platform/x11/x11_display_probe.h"

#include <cstdlib>

// Xlib's headers define macros that clash with our names; they come last and are tidied up.
#include <X11/Xlib.h>
#undef Status

namespace vexa::platform::posix {
namespace {

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

}  // namespace

bool X11DisplayAnswers() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  XCloseDisplay(display);
  return true;
}

bool X11DisplayProbe::Present() { return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY"); }

Status X11DisplayProbe::Check() {
  if (!Present()) {
    return Error{ErrorKind::kUnavailable,
                 "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)"};
  }
  if (IsSet("WAYLAND_DISPLAY")) return {};
  if (!X11DisplayAnswers()) return Error{ErrorKind::kUnavailable, "the display does not answer"};
  return {};
}

}  // namespace vexa::platform::posix
