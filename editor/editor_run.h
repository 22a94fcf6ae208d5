#pragma once
// The editor run: makes the host editor open and save every queued program.

#include <span>
#include <string>
#include <string_view>

#include "editor/volume.h"
#include "platform/clock.h"
#include "platform/desktop.h"
#include "platform/host_settings.h"
#include "platform/message_box.h"
#include "platform/process.h"

namespace vexa {

// The services the editor run works with.
struct EditorServices {
  platform::Desktop& desktop;
  platform::Processes& processes;
  platform::Clock& clock;
  platform::MessageBoxes& messages;
  VolumeSwitch& volume_switch;
};

enum class EditorOutcome {
  kAllSaved,    // every queued program was opened and saved (or the queue was empty)
  kIncomplete,  // the editor did not open and save every queued program
};

// Starts host_dir + "Edigraf.exe" and, for every program of the queue, types the open
// keystrokes (Ctrl+O, Y, N, Shift+Tab, the identifier, Enter, Enter), checks that the front
// window's title shows "Program" and types the save keystrokes (Ctrl+S, N); closes the editor
// with Alt+F4 unless the editor mode keeps it open, waits for its end, and after a failed
// check asks whether to go on and makes a further pass with the editor shown. The settings it
// changes (PincoPalla, LastUp) and the volume switch are put back on every way out, also when
// the run stops on an error, which it then reports.
EditorOutcome DriveEditor(const EditorServices& services, const HostSettings& settings,
                          std::string_view host_dir, std::span<const std::string> queue,
                          int editor_mode);

// The start delay in seconds that the setting text asks for: its leading number, in single
// precision; 0 when that is later than the time of day (seconds since midnight), negative,
// not a number, or too large for a pause.
float StartDelayFromSetting(std::string_view text, double seconds_since_midnight);

}  // namespace vexa
