#pragma once
// The platform services of the machine the program runs on. Each backend (posix, win32)
// implements this in files of its own.

#include <memory>

#include "platform/platform.h"

namespace vexa::platform {

class SystemPlatform {
 public:
  SystemPlatform();
  ~SystemPlatform();
  SystemPlatform(const SystemPlatform&) = delete;
  SystemPlatform& operator=(const SystemPlatform&) = delete;

  // The services of a run of the program, host paths resolved as the host sees them.
  Platform View();
  // Files named by this machine's own paths, for tools that take a path from their user.
  FileSystem& NativeFiles();

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace vexa::platform
