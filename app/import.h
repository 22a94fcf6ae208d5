#pragma once
// The import form of start-up: scan the program's source, update the index, drive the editor.

#include <string_view>

#include "app/context.h"
#include "app/exit_status.h"

namespace vexa {

// Imports the program of the upper-cased command text and returns the exit status.
ExitStatus RunImport(Context& ctx, std::string_view command_text);

}  // namespace vexa
