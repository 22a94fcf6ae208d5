#pragma once
// The one place where the system's error numbers (errno) become Error: a kind the
// callers can act on and the system's own words for the user.

#include <string_view>

#include "base/result.h"

namespace vexa::platform::posix {

// The kind of failure an errno value stands for.
ErrorKind KindOfErrno(int error_number);

// An Error for errno value error_number: its kind and the system's text ("No such file or
// directory"). With a native path, the path follows the text in parentheses, so a user can see
// where the file was looked for.
Error ErrnoError(int error_number);
Error ErrnoError(int error_number, std::string_view native_path);

}  // namespace vexa::platform::posix
