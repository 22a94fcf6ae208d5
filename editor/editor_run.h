#pragma once
// The editor run: makes the host editor open and save every queued program.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "editor/editor_mode.h"
#include "editor/volume_switch.h"
#include "platform/clock.h"
#include "platform/desktop.h"
#include "platform/host_settings.h"
#include "platform/message_box.h"
#include "platform/process.h"
#include "platform/stop_requests.h"

namespace vexa {

// The services the editor run works with.
struct EditorServices {
  platform::Desktop& desktop;
  platform::Processes& processes;
  platform::Clock& clock;
  platform::MessageBoxes& messages;
  VolumeSwitch& volume_switch;
  // Asked between the steps of the run and during the wait for the editor's end.
  platform::StopRequests& stop;
};

enum class EditorOutcome {
  kAllSaved,    // every queued program was opened and saved (or the queue was empty)
  kIncomplete,  // the editor did not open and save every queued program
  kStopped,     // a request to stop ended the run early; the settings were put back
};

struct EditorResult {
  EditorOutcome outcome = EditorOutcome::kAllSaved;
  // Every settings write of the run worked: Exec, PincoPalla's copy, its blank and its
  // put-back, LastUp. When one failed, the run went on as far as it could and reported each.
  bool settings_written = true;
  // For each queued program, in the queue's order: whether its save keystrokes were typed
  // after a title check that passed.
  std::vector<bool> saved;
};

// Starts host_dir + "Edigraf.exe" and, for every program of the queue, types the open
// keystrokes (Ctrl+O, Y, N, Shift+Tab, the identifier, Enter, Enter), checks that the front
// window's title shows "Program" and types the save keystrokes (Ctrl+S, N); closes the editor
// with Alt+F4 unless the editor mode keeps it open, waits for its end, and after a failed
// check asks whether to go on and makes a further pass with the editor shown. The settings it
// changes (PincoPalla, LastUp) and the volume switch are put back on every way out, also when
// the run stops on an error, which it then reports, or on a request to stop, which it does not
// report (the exit status tells). A settings write that fails does not stop the run: the run
// goes on (PincoPalla is not blanked when its value could not be kept) and reports at its end
// every write that failed, in one message. A stop request ends the run at the next step: before the
// next keystrokes, pause slice, pass or question, or during the wait for the editor's end; an
// editor still running then is left running, to the operator.
//
// So that not even a killed run loses PincoPalla, its value is kept in VEXA's own section as
// SavedPincoPalla (in double quotes, or NotFoundMarker for a missing key) before it is blanked,
// and that key is removed once PincoPalla is back. PincoPalla is blanked only when it was kept.
// A SavedPincoPalla found at the start is put back first (RestoreSavedEditorSettings); when
// that cannot be done, the kept value stays the one the run puts back, never the blank it
// would read.
EditorResult DriveEditor(const EditorServices& services, const HostSettings& settings,
                         std::string_view host_dir, std::span<const std::string> queue,
                         EditorMode editor_mode);

// Puts back PincoPalla from the SavedPincoPalla that a run which did not end (killed, or the
// machine lost its power) left in VEXA's section, then removes that key; does nothing when
// there is none. Fails, leaving the saved value in place, when either write fails. For the
// start of a run of the program (once no other instance runs) and of every editor run.
Status RestoreSavedEditorSettings(const HostSettings& settings);

// The start delay in seconds that the setting text asks for: its leading number, in single
// precision; 0 when that is later than the time of day (seconds since midnight), negative,
// not a number, or too large for a pause.
float StartDelayFromSetting(std::string_view text, double seconds_since_midnight);

}  // namespace vexa
