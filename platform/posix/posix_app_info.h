#pragma once
// Facts about the running program on a POSIX machine.

#include <string>
#include <utility>

#include "platform/app_info.h"
#include "platform/posix/wine_paths.h"

namespace vexa::platform::posix {

class PosixAppInfo : public AppInfo {
 public:
  explicit PosixAppInfo(WinePaths paths) : paths_(std::move(paths)) {}

  // The executable's folder as a host path on the drive that holds it ("C:\Winner90"). When no
  // drive does, the native folder with "/" turned into "\", so that it still reads as a path.
  std::string ExecutableDir() override;

 private:
  WinePaths paths_;
};

// The host form of a native folder, as ExecutableDir gives it.
std::string HostFolderOf(const WinePaths& paths, const std::string& native_folder);

}  // namespace vexa::platform::posix
