#pragma once
// The editor run: makes the host editor open and save every queued program.

#include "app/context.h"
#include "app/exit_status.h"

namespace vexa {

// Works through ProgramQueue entries 1 and up. Returns how the run ended.
ExitStatus DriveEditor(Context& ctx);

}  // namespace vexa
