#pragma once
// How a program file of the host installation is started on this machine: a native
// executable (ELF, or a script with its run bit) directly, with its path as the program and no
// shell; a Windows program file as `wine <path>` when wine is on the search path (it then runs
// in the Wine prefix of our own environment); anything else not at all.

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace vexa::platform::posix {

// The argument vector that starts the program at native_path; the first element is the file
// to execute. search_path is a PATH value (folders separated by ":"). Fails with kNotFound
// for a missing file, kUnavailable for a Windows program without wine, kInvalid for a file
// that is no program this machine can run.
Result<std::vector<std::string>> ProgramCommand(const std::string& native_path,
                                                std::string_view search_path);

// The PATH of our environment (the system's default search path when unset).
std::string SearchPath();

}  // namespace vexa::platform::posix
