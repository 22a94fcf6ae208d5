#pragma once
// The name of the system-wide object that marks a running instance for one host installation,
// made from the installation's folder: the same folder, however it is spelt, gives the same
// name, and different folders give different names.

#include <string>
#include <string_view>

namespace vexa::platform {

// "Local\Vexa-" and 16 hexadecimal digits of a hash of the folder, taken without regard to
// case (ANSI code page), with "/" and "\" alike, repeated separators and trailing separators
// dropped. The folder should be canonical already (full, with long names); this only evens out
// its spelling. The name lies in the session's namespace, holds no other "\" and stays far
// below the system's limit of MAX_PATH characters, whatever the folder's length.
std::string InstanceMutexName(std::string_view canonical_folder);

}  // namespace vexa::platform
