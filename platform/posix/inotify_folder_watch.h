#pragma once
// Folder watches on Linux: inotify. Two views, as for the files: folders named by host
// (Windows) paths resolved through Wine's drives, and folders named by this machine's paths.

#include <memory>

#include "platform/folder_watch.h"
#include "platform/posix/wine_paths.h"

namespace vexa::platform::posix {

// A watch's Wait also ends, with no changes, as soon as wake_descriptor is readable (when it is
// not -1): the program's requests to stop (StopWakeDescriptor) end a long wait at once.
std::unique_ptr<FolderWatcher> MakeHostFolderWatcher(WinePaths paths, int wake_descriptor = -1);
std::unique_ptr<FolderWatcher> MakeNativeFolderWatcher(int wake_descriptor = -1);

}  // namespace vexa::platform::posix
