#pragma once
// A whole run of the program: start-up, then the interactive start. Apart from start-up (which
// builds over any backend), because the interactive start needs the windows of the system's
// backend.

#include <span>
#include <string>

#include "platform/platform.h"

namespace vexa {

// The whole program on the given services and command-line arguments: the arguments as ANSI
// text, start-up, then the interactive start when the command line asks for it. Returns the
// exit status.
int RunProgram(platform::Platform services, std::span<const std::string> args);

}  // namespace vexa
