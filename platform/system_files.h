#pragma once
// Only the files and the clock of the machine the program runs on, for tools that need nothing
// else (vexa-index). A program that uses this and not SystemPlatform starts without loading the
// display, sound and toolkit libraries, which on a slow machine take longer than the work.

#include <memory>

#include "platform/clock.h"
#include "platform/files.h"

namespace vexa::platform {

class SystemFiles {
 public:
  SystemFiles();
  ~SystemFiles();
  SystemFiles(const SystemFiles&) = delete;
  SystemFiles& operator=(const SystemFiles&) = delete;

  // The host's files, named by Windows paths resolved as the host sees them.
  FileSystem& HostFiles();
  // Files named by this machine's own paths.
  FileSystem& NativeFiles();
  Clock& LocalClock();

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace vexa::platform
