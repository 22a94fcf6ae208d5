#pragma once
// Files on Windows, named by Windows paths as they stand: drive letters ("C:\Winner90\TPA.INI"),
// UNC paths ("\\server\share\x"), paths rooted on the current drive ("\SRG\00\7") or relative
// to the current folder, with "\" or "/" between the names. Names are ANSI text, passed to the
// system's "A" functions, which read them in the ANSI code page as the host writes them. A path
// that Windows cannot take (empty, with a zero byte, longer than MAX_PATH) fails with a clear
// error before any call.
//
// - ReplaceWhole writes the new content to a fresh file beside the old one, flushes it to the
//   disk (FlushFileBuffers) and renames it over the old one with MoveFileExA
//   (MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH), which replaces the directory entry
//   in one step; the old file's hidden, system and archive attributes carry over. On any
//   failure the fresh file is removed and the old one is untouched.
// - Record files are read and written with ReadFile/WriteFile at explicit offsets (no mapping,
//   which would keep the file from being shortened or replaced while open); MoveUp copies a
//   memory page at a time from the end downwards, so wherever it stops every record is whole
//   at its old place or at its new one.

#include <memory>

#include "platform/files.h"

namespace vexa::platform::win32 {

std::unique_ptr<FileSystem> MakeWin32FileSystem();

}  // namespace vexa::platform::win32
