#pragma once
// What an instance does when it finds another one running for the same host installation:
// it brings that one's main window to the front, restored if it was minimised, and ends
// without reading or writing anything.

#include "platform/desktop.h"

namespace vexa {

// Activates the window titled with the program title (else one whose title begins with it)
// and types Alt+Space, R into it, waiting until they are handled: the window menu's Restore.
// When no such window is found, no keys are sent: they would land in a stranger's window.
void ActivatePreviousInstance(platform::Desktop& desktop);

}  // namespace vexa
