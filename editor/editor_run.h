#pragma once
// The editor run: makes the host editor open and save every queued program.

#include "app/context.h"
#include "app/exit_status.h"
#include "editor/volume.h"
#include "platform/desktop.h"

namespace vexa {

// Works through ProgramQueue entries 1 and up with the desktop and the sound switch of
// ctx.platform. Returns how the run ended.
ExitStatus DriveEditor(Context& ctx);

// The run itself, on the given desktop and volume component. Starts HostDir + "Edigraf.exe"
// and, for every queued program, types the open keystrokes (Ctrl+O, Y, N, Shift+Tab, the
// identifier, Enter, Enter), checks that the front window's title shows "Program" and types
// the save keystrokes (Ctrl+S, N); closes the editor with Alt+F4 unless the editor mode keeps
// it open, waits for its end, and after a failed check asks whether to go on and makes a
// further pass with the editor shown. The settings it changes (PincoPalla, LastUp) and the
// volume are put back on every way out, also when the run stops on an error.
// Returns kExitOk when every queued program was saved, kExitEditorIncomplete otherwise.
ExitStatus DriveEditor(Context& ctx, platform::Desktop& desktop, MVolume& MVolume1);

// The start delay in seconds that the setting text asks for: its leading number, in single
// precision; 0 when that is later than the time of day (seconds since midnight), negative,
// not a number, or too large for a pause.
float StartDelayFromSetting(std::string_view text, double seconds_since_midnight);

}  // namespace vexa
