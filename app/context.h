#pragma once
// The values start-up works out once and keeps for the whole run: the platform services, the
// host paths and the editor-mode options. Only start-up and the import see it; every part gets
// from them just the services and values it uses.

#include <string>

#include "platform/host_settings.h"
#include "platform/platform.h"
#include "ui/editor_mode_options.h"

namespace vexa {

struct Context {
  explicit Context(platform::Platform services) : platform(services) {}

  platform::Platform platform;

  std::string HostDir;      // host installation folder, ends in "\"
  std::string HostIniPath;  // HostDir + "TPA.INI"
  // The editor-mode options; the selected one is EditorMode, stored as HideW90 of [VEXA].
  EditorModeOptions editor_mode;

  // The host settings file at HostIniPath.
  HostSettings Settings() const { return HostSettings(platform.files, HostIniPath); }
};

}  // namespace vexa
