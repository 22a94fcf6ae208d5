#pragma once
// The interactive start: the About box, then the main window, until the operator closes it.

#include "platform/display.h"
#include "ui/editor_mode_options.h"
#include "ui/system_info.h"

namespace vexa {

enum class InteractiveOutcome {
  kClosed,     // the operator closed the main window
  kNoWindows,  // no window could be shown (reported)
};

// Shows the About box, then the main window with options, on the display. services serve the
// About box's system information button and the report when no window can be shown.
InteractiveOutcome RunInteractiveStart(EditorModeOptions& options, const SysInfoServices& services,
                                       platform::DisplayProbe& display);

}  // namespace vexa
