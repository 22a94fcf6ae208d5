#include "platform/win32/win32_app_info.h"

#include <windows.h>

namespace vexa::platform::win32 {

std::string ExecutablePath() {
  std::string path(MAX_PATH, '\0');
  while (true) {
    DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    // A path that filled the buffer may have been cut short.
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    if (path.size() >= 32768) return {};
    path.resize(path.size() * 2);
  }
}

std::string Win32AppInfo::ExecutableDir() {
  std::string path = ExecutablePath();
  std::size_t separator = path.find_last_of("\\/");
  if (separator == std::string::npos) return {};
  path.resize(separator);
  return path;
}

// Windows hands the arguments over in the ANSI code page already.
Result<std::string> Win32AppInfo::AnsiArgumentText(std::span<const std::string> args) {
  return JoinArguments(args);
}

}  // namespace vexa::platform::win32
