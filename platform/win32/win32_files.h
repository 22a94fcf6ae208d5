#pragma once
// Files on Windows, named by Windows paths as they stand: drive letters ("C:\Winner90\TPA.INI"),
// UNC paths ("\\server\share\x"), paths rooted on the current drive ("\SRG\00\7") or relative
// to the current folder, with "\" or "/" between the names. Names are ANSI text, passed to the
// system's "A" functions, which read them in the ANSI code page as the host writes them. A path
// that Windows cannot take (empty, with a zero byte, longer than MAX_PATH) fails with a clear
// error before any call.
//
// - A file that another program holds for a moment (the host, a virus scanner or a backup agent
//   that opened it without sharing it, or locked a range of it) is waited for: a call that
//   fails with a sharing or lock violation is tried again every 50 ms, up to a wait of
//   kHeldFileWait from its first such failure, and then fails as it would at once. That holds
//   for reading a file, opening an input or record file, reading an open one, locking a record
//   file (with the wait the caller gives) and replacing a file whole. One file system waits
//   for a file once: after a wait for it ran out with the file still held, every later access
//   to that file (by any spelling of its path: without regard to case, "/" as "") is tried
//   once and fails at once, while other files keep their whole wait. A run of the program
//   has one file system, so a file held all along costs the run one wait, not one per access.
// - ReplaceWhole writes the new content to a fresh file beside the old one, flushes it to the
//   disk (FlushFileBuffers) and puts it in the old one's place with ReplaceFileA, which keeps
//   what belongs to the file rather than to its content: its security descriptor, attributes,
//   creation time, short name and other streams. Where ReplaceFileA cannot do it (no old file
//   yet, a file system that lacks it) and under Wine (see ReplaceWay), the fresh file is
//   renamed over the old one with MoveFileExA (MOVEFILE_REPLACE_EXISTING |
//   MOVEFILE_WRITE_THROUGH), which replaces the directory entry in one step; the old file's
//   hidden, system and archive attributes carry over. On any failure the fresh file is removed
//   and the old one is untouched; only where ReplaceFileA removed the old file and could not
//   move the new one in, and the rename then failed too, is the fresh file kept, as the one
//   copy of the content, and named in the error.
// - Record files are read and written with ReadFile/WriteFile at explicit offsets (no mapping,
//   which would keep the file from being shortened or replaced while open); Flush is
//   FlushFileBuffers.

#include <chrono>
#include <memory>

#include "platform/files.h"

namespace vexa::platform::win32 {

// How long a file that another program holds is waited for before the call fails: as long as
// an import waits for another one's lock of the index.
inline constexpr std::chrono::milliseconds kHeldFileWait{10000};

// How ReplaceWhole puts the fresh file in the old one's place.
enum class ReplaceWay {
  // ReplaceFileA on Windows; the rename under Wine, whose ReplaceFile moves the old file away
  // and then the new one in (for a moment there is no file at all), keeps nothing of the old
  // file but its content, and leaves a file of its own beside it when it fails.
  kForThisSystem,
  kReplaceFile,  // ReplaceFileA, falling back to the rename where it cannot replace
  kRename,       // MoveFileExA only
};

// The files of this machine; held_file_wait replaces kHeldFileWait and way the choice for
// this system (tests wait less, and try either way). Each file system remembers the files
// whose wait ran out on its own.
std::unique_ptr<FileSystem> MakeWin32FileSystem(
    std::chrono::milliseconds held_file_wait = kHeldFileWait,
    ReplaceWay way = ReplaceWay::kForThisSystem);

}  // namespace vexa::platform::win32
