#pragma once
// Facts about the running program on Windows.

#include <string>

#include "platform/app_info.h"

namespace vexa::platform::win32 {

class Win32AppInfo : public AppInfo {
 public:
  // The folder of GetModuleFileNameA's path ("C:\Winner90"; a drive's root as "C:").
  std::string ExecutableDir() override;
  // The arguments joined by one blank as they stand: a Windows program's arguments come from
  // its ANSI command line already.
  Result<std::string> AnsiArgumentText(std::span<const std::string> args) override;
};

// The program's own path (GetModuleFileNameA, however long).
std::string ExecutablePath();

}  // namespace vexa::platform::win32
