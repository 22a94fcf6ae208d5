#pragma once
// The platform services of the machine the program runs on. Each backend (posix, win32)
// implements this in files of its own.

#include <memory>

#include "platform/folder_watch.h"
#include "platform/platform.h"

namespace vexa::platform {

// The requests to stop of this process, one for the process as the signals and the console
// events are the process's; View hands out the same. A program watches them first thing in
// main, before it makes its SystemPlatform: making the services opens the display and the
// sound, which takes a moment in which a request would otherwise end it where it stands.
StopRequests& ProcessStopRequests();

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
  // Watches of folders named as the host names them (as the files of View), and of folders
  // named by this machine's own paths (as NativeFiles).
  FolderWatcher& HostFolderWatcher();
  FolderWatcher& NativeFolderWatcher();

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace vexa::platform
