#pragma once
// The display probe of the POSIX backend: DISPLAY (X11) or WAYLAND_DISPLAY name the display.

#include <string>
#include <utility>

#include "platform/display.h"

namespace vexa::platform::posix {

// Whether the X display named by DISPLAY accepts a connection.
bool X11DisplayAnswers();

class X11DisplayProbe : public DisplayProbe {
 public:
  // qt_plugin_folder: where the window toolkit finds its display platforms.
  explicit X11DisplayProbe(std::string qt_plugin_folder)
      : qt_plugin_folder_(std::move(qt_plugin_folder)) {}
  // DISPLAY or WAYLAND_DISPLAY is set.
  bool Present() override;
  // A display is present and one of the toolkit's platforms can start on it (ProbeDisplay).
  Status Check() override;

 private:
  std::string qt_plugin_folder_;
};

}  // namespace vexa::platform::posix
