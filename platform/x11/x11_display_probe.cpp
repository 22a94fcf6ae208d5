#include "platform/x11/x11_display_probe.h"

#include <cstdlib>

#include "platform/x11/display_probe.h"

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
  return ProbeDisplay(qt_plugin_folder_);
}

}  // namespace vexa::platform::posix
