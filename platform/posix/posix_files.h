#pragma once
// Files on a POSIX machine. Two views share one implementation and differ only in how a path
// becomes a native one: the host's files, named by Windows paths resolved through Wine's
// drives, and this machine's own files, named by native paths taken as they stand.

#include <memory>

#include "platform/files.h"
#include "platform/posix/wine_paths.h"

namespace vexa::platform::posix {

// Files named by host (Windows) paths, resolved through paths. The folders found are kept for
// the file system's life (FolderCache): the files of one folder cost one look-up of it.
std::unique_ptr<FileSystem> MakeHostFileSystem(WinePaths paths);
// Files named by this machine's own paths.
std::unique_ptr<FileSystem> MakeNativeFileSystem();

}  // namespace vexa::platform::posix
