#pragma once
// Whether the window toolkit (Qt) can start on a display. Qt ends the whole program when none
// of the platform plugins it tries can start, so the display is probed before the toolkit is
// started and reports go to standard error when it cannot.

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace vexa::platform::posix {

// The platform plugins Qt tries, in order: those QT_QPA_PLATFORM lists (separated by ";", each
// without its ":arguments"), else "wayland" when WAYLAND_DISPLAY is set or XDG_SESSION_TYPE
// is "wayland", then "xcb". Null arguments stand for unset variables.
std::vector<std::string> QtPlatformCandidates(const char* qt_qpa_platform,
                                              const char* wayland_display,
                                              const char* session_type);

// Whether one of the plugins Qt tries can start: "xcb" when the X display (DISPLAY) answers,
// a Wayland one when its plugin is installed and the Wayland display answers, any other when
// its plugin is installed. Plugins are looked for in QT_QPA_PLATFORM_PLUGIN_PATH, in the
// "platforms" folder of each QT_PLUGIN_PATH entry and of qt_plugin_folder (the toolkit's own).
// kUnavailable naming what each plugin lacks otherwise.
Status ProbeDisplay(std::string_view qt_plugin_folder);

}  // namespace vexa::platform::posix
