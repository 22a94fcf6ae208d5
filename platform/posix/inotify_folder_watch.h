#pragma once
// Folder watches on Linux: inotify. Two views, as for the files: folders named by host
// (Windows) paths resolved through Wine's drives, and folders named by this machine's paths.

#include <memory>

#include "platform/folder_watch.h"
#include "platform/posix/wine_paths.h"

namespace vexa::platform::posix {

std::unique_ptr<FolderWatcher> MakeHostFolderWatcher(WinePaths paths);
std::unique_ptr<FolderWatcher> MakeNativeFolderWatcher();

}  // namespace vexa::platform::posix
