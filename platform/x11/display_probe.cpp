/*
 * Works out from the environment which platform plugins Qt would try, then tests them in that
 * order until one can start. Depending on its name, a plugin is judged by its file in the plugin
 * folders, by whether its display answers, or by both. The reasons for failures are gathered on
 * the way and reach the caller only when no candidate passes. The environment is read anew on each
 * probe, and nothing is kept between calls.
 */
#include "platform/x11/display_probe.h"

#include <dirent.h>

#include <cstdlib>
#include <memory>

#include "platform/x11/wayland_display_probe.h"
#include "platform/x11/x11_display_probe.h"

namespace vexa::platform::posix {
namespace {

bool IsSet(const char* value) { return value != nullptr && *value != '\0'; }

// Empty parts are dropped: ";;" gives no parts at all, and a separator at the end adds none.
std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(separator, start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) parts.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

// Whether a folder holds a file whose name begins with prefix.
bool HoldsFileStartingWith(const std::string& folder, std::string_view prefix) {
  std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
  if (!dir) return false;
  while (const dirent* entry = readdir(dir.get())) {
    if (std::string_view(entry->d_name).starts_with(prefix)) return true;
  }
  return false;
}

// Whether a platform plugin for name is installed: Qt's plugin files are named
// libq<name>.so, the Wayland ones libqwayland-<kind>.so.
bool PluginInstalled(const std::string& name, std::string_view qt_plugin_folder) {
  std::vector<std::string> folders;
  if (const char* path = std::getenv("QT_QPA_PLATFORM_PLUGIN_PATH"); IsSet(path)) {
    folders.emplace_back(path);
  }
  if (const char* path = std::getenv("QT_PLUGIN_PATH"); IsSet(path)) {
    for (const std::string& folder : Split(path, ':')) folders.push_back(folder + "/platforms");
  }
  folders.push_back(std::string(qt_plugin_folder) + "/platforms");
  // The dot closes the name, so that "offscreen" is not satisfied by a plugin whose name merely
  // begins that way. For a Wayland name such as "wayland-egl" a libqwayland file of whatever kind
  // is enough.
  std::string prefix = name.starts_with("wayland") ? "libqwayland" : "libq" + name + ".";
  for (const std::string& folder : folders) {
    if (HoldsFileStartingWith(folder, prefix)) return true;
  }
  return false;
}

// Whether the plugin can start; kUnavailable with what it lacks.
Status PluginCanStart(const std::string& name, std::string_view qt_plugin_folder) {
  if (name == "xcb") {
    // For xcb the display alone decides, with no search for a plugin file. This check must stay
    // ahead of the message below, which appends DISPLAY to a string and so needs it not to be
    // null.
    if (!IsSet(std::getenv("DISPLAY"))) return Error{ErrorKind::kUnavailable, "DISPLAY is not set"};
    if (!X11DisplayAnswers()) {
      return Error{ErrorKind::kUnavailable,
                   std::string("the X display ") + std::getenv("DISPLAY") + " does not answer"};
    }
    return {};
  }
  // The file is looked for before the display is tried, so a missing Wayland plugin is reported as
  // such even when the compositor is running.
  if (!PluginInstalled(name, qt_plugin_folder)) {
    return Error{ErrorKind::kUnavailable, "the toolkit's " + name + " plugin is not installed"};
  }
  if (name.starts_with("wayland")) return WaylandDisplayAnswers();
  return {};
}

}  // namespace

std::vector<std::string> QtPlatformCandidates(const char* qt_qpa_platform,
                                              const char* wayland_display,
                                              const char* session_type) {
  std::vector<std::string> names;
  // Once set, this list decides alone: xcb is not added as a fallback, even when no name is left
  // in it.
  if (IsSet(qt_qpa_platform)) {
    for (std::string name : Split(qt_qpa_platform, ';')) {
      name = name.substr(0, name.find(':'));
      if (!name.empty()) names.push_back(name);
    }
    return names;
  }
  // A string_view must not be made from a null pointer, so an unset session type is compared as
  // "".
  if (IsSet(wayland_display) ||
      std::string_view(IsSet(session_type) ? session_type : "") == "wayland") {
    names.emplace_back("wayland");
  }
  names.emplace_back("xcb");
  return names;
}

Status ProbeDisplay(std::string_view qt_plugin_folder) {
  std::string reasons;
  for (const std::string& name :
       QtPlatformCandidates(std::getenv("QT_QPA_PLATFORM"), std::getenv("WAYLAND_DISPLAY"),
                            std::getenv("XDG_SESSION_TYPE"))) {
    Status can_start = PluginCanStart(name, qt_plugin_folder);
    if (can_start.ok()) return {};
    if (!reasons.empty()) reasons += "; ";
    reasons += can_start.error().reason;
  }
  // Reached with a value such as ";;", which leaves no candidate to give a reason.
  if (reasons.empty()) reasons = "QT_QPA_PLATFORM names no platform";
  return Error{ErrorKind::kUnavailable, "the display does not answer (" + reasons + ")"};
}

}  // namespace vexa::platform::posix
