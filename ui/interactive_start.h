#pragma once
// The interactive start: the About box, then the main window, until the operator closes it.

#include "app/context.h"

namespace vexa {

// Runs the interactive start and returns the program's exit status.
int RunInteractiveStart(Context& ctx);

}  // namespace vexa
