#pragma once
// Facts about the running program on Windows.

#include <string>

#include "platform/app_info.h"

namespace vexa::platform::win32 {

class Win32AppInfo : public AppInfo {
 public:
  // The folder of GetModuleFileNameA's path ("C:\Winner90"; a drive's root as "C:").
  std::string ExecutableDir() override;
};

// The program's own path (GetModuleFileNameA, however long).
std::string ExecutablePath();

}  // namespace vexa::platform::win32
