#pragma once
// The one place where the system's error codes (GetLastError, the registry's and the mixer's
// return codes) become Error: a kind the callers can act on and the system's own words.

#include <cstdint>
#include <string_view>

#include "base/result.h"

namespace vexa::platform::win32 {

// The kind of failure a system error code stands for.
ErrorKind KindOfWindowsError(std::uint32_t code);

// An Error for a system error code: its kind and the system's text (FormatMessageA, in the
// ANSI code page, without the final period and line end). With a path, the path follows the
// text in parentheses, so a user can see which file it was about.
Error WindowsError(std::uint32_t code);
Error WindowsError(std::uint32_t code, std::string_view path);
// The same for GetLastError() of the call that just failed.
Error LastError();
Error LastError(std::string_view path);

}  // namespace vexa::platform::win32
