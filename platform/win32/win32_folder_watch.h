#pragma once
// Folder watches on Windows: ReadDirectoryChangesW on the folder, one read always pending.

#include <cstddef>
#include <memory>

#include "platform/folder_watch.h"

namespace vexa::platform::win32 {

// The size of the buffer each read of changes fills. The changes that do not fit are lost and
// the read tells none (no entries): the watch then tells kRescan. A small buffer lets a test
// make that happen.
inline constexpr std::size_t kChangeBufferBytes = 64 * 1024;

std::unique_ptr<FolderWatcher> MakeWin32FolderWatcher(
    std::size_t buffer_bytes = kChangeBufferBytes);

}  // namespace vexa::platform::win32
