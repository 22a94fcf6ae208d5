#pragma once
// Files, named by the host's own path text. The system backend resolves a Windows path
// ("C:\Winner90\TPA.INI", "\SRG\00\7", "D:/CNC/x") at this boundary; callers never see
// where the bytes really live.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace vexa::platform {

// A file read from the start in blocks.
class InputFile {
 public:
  virtual ~InputFile() = default;
  // Fills up to out.size() bytes; 0 means the end of the file.
  virtual Result<std::size_t> Read(std::span<char> out) = 0;
};

// A file of fixed-length records, open for reading and writing. Other programs may change the
// file while it is open: a backend reads and writes through the system's file calls (never a
// memory mapping, which a shortened file would turn into a crash), and a read that finds the
// file shorter than Size() fails.
class RecordFile {
 public:
  virtual ~RecordFile() = default;
  // The length as this open file knows it: at the open, after LockExclusive, and as its own
  // writes change it.
  virtual std::uint64_t Size() const = 0;
  // Takes an exclusive lock of the whole file for this open file, waiting up to `wait` while
  // another holder has it; fails after that wait (or when the system cannot lock the file).
  // The lock lasts until Close. Size() is read anew once the lock is held. When the file was
  // replaced at its path meanwhile (ReplaceAndClose of another open), the file now at the path
  // is opened in its place and locked, within the same wait. A file that no
  // other program can see (in memory) needs no lock; a backend for real files overrides this.
  virtual Status LockExclusive(std::chrono::milliseconds wait);
  // Reads exactly out.size() bytes at offset; reading past the end is an error.
  virtual Status Read(std::uint64_t offset, std::span<char> out) = 0;
  // Writes data at offset; writing at the end (offset == Size()) grows the file.
  virtual Status Write(std::uint64_t offset, std::span<const char> data) = 0;
  // Waits until every write made so far is on the disk (and the length with them), so that a
  // power cut after it returns keeps them. A file that no other program can see (in memory)
  // has nothing to flush; a backend for real files overrides this.
  virtual Status Flush();
  // Replaces the file at this open file's path whole with content, atomically, and closes this
  // open file: the content is written beside the file, flushed to the disk and renamed over
  // it, so that the path holds the old file or the new one at every point, also when the
  // program is killed. Meant for an open file that holds the lock (LockExclusive): the lock is
  // released with the close, after the rename, and an open of the old file that waited for it
  // meanwhile takes the new file's lock instead (LockExclusive finds that the path names
  // another file and opens that one), so nothing is written to the old file once it is
  // replaced. Follows a symbolic link to its target and keeps the target's permissions; a
  // read-only file is refused. A system that cannot replace a file while another program holds
  // it open (Windows) refuses then. On any failure the path holds the old file; this open file
  // is closed all the same.
  virtual Status ReplaceAndClose(std::string_view content) = 0;
  // Releases the file; further calls are not allowed. The destructor closes too.
  virtual Status Close() = 0;
};

// What ReadAtMost found: the whole rest of the file, or that it holds more than the limit.
struct BoundedRead {
  enum class Fit { kWhole, kTooLong };
  Fit fit = Fit::kWhole;
  std::string content;  // the whole rest of the file; empty when kTooLong
};

// The whole rest of a file, read in blocks; kTooLong when it holds more than limit bytes (no
// more than limit and a block is ever held).
Result<BoundedRead> ReadAtMost(InputFile& in, std::size_t limit);

// A regular file of a folder, as a listing finds it.
struct FolderEntry {
  std::string name;        // the file's name in the folder, without the folder
  std::uint64_t size = 0;  // its length in bytes
  // When it was last written, in the system's own units: only ever compared with another
  // listing's stamp of the same file, to tell whether it changed.
  std::int64_t modified = 0;
  bool operator==(const FolderEntry&) const = default;
};

// One file of ReplaceEach: where it goes and what it holds.
struct Replacement {
  std::string path;
  std::string_view content;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The whole content of a file. Only a regular file is read: a FIFO or a device is refused
  // (kIsDirectory, like a folder) and never waited on.
  virtual Result<std::string> ReadFile(std::string_view path) = 0;
  // Replaces a file whole, atomically: the new content is written beside it and renamed over
  // it, so a reader sees either the old file or the new one. Follows a symbolic link to its
  // target and keeps the target's permissions. Creates the file when missing (not its folder).
  // Only a regular file is replaced: anything else (a device, a FIFO) is refused, and so is a
  // file this user may not write (read-only), which stays as it is. Temporary files that an
  // earlier replacement of the same file left behind (killed midway) are removed.
  virtual Status ReplaceWhole(std::string_view path, std::string_view content) = 0;
  // Makes a new file with content, atomically and never over another: the content is written
  // beside it and flushed to the disk first, then takes the name only when nothing has it yet
  // (kExists otherwise, and nothing changes), so that a reader finds no file or the whole one.
  // Does not make the folder.
  virtual Status CreateWhole(std::string_view path, std::string_view content) = 0;
  // Removes a file (not a folder), so that it is gone also after a power cut once this returns;
  // kNotFound when there is none.
  virtual Status RemoveFile(std::string_view path) = 0;
  // Replaces each file as ReplaceWhole does, each on its own (one that fails leaves the others
  // to go on); the outcome of each, in the order given. A power cut at any point leaves each
  // path with its old file or its new one. A backend may write every new content beside its
  // file first and flush them to the disk together before the renames, and flush each folder
  // once after them: a batch then costs a few flushes instead of two a file. This one replaces
  // them one by one.
  virtual std::vector<Status> ReplaceEach(std::span<const Replacement> files);
  // Removes each file as RemoveFile does; the outcome of each, in the order given. Once it
  // returns, every file removed stays gone after a power cut; a backend may flush each folder
  // once, after all the removals. This one removes them one by one.
  virtual std::vector<Status> RemoveEach(std::span<const std::string> paths);
  // Opens a file for reading from its start; only a regular file, as for ReadFile.
  virtual Result<std::unique_ptr<InputFile>> OpenInput(std::string_view path) = 0;
  // Opens a file of records for reading and writing; creates it empty when missing.
  virtual Result<std::unique_ptr<RecordFile>> OpenRecordFile(std::string_view path) = 0;
  // Whether a normal file (not a directory) exists at path.
  virtual bool IsFile(std::string_view path) = 0;

  // The regular files directly in folder (no folder, link to a folder, device or FIFO), in no
  // particular order. kNotFound when the folder is not there (or its share is unreachable).
  // A backend that cannot list folders fails with kUnavailable.
  virtual Result<std::vector<FolderEntry>> ListFiles(std::string_view folder);
  // Gives the file at from the name to (in the same file system), never over another file
  // (kExists when to is taken, and nothing changes); its folder is flushed, so that the move
  // holds after a power cut once this returns. Fails with kUnavailable where unsupported.
  virtual Status RenameFile(std::string_view from, std::string_view to);
  // Makes the folder at path (its parent must exist); succeeds when it is there already.
  // Fails with kUnavailable where unsupported.
  virtual Status MakeFolder(std::string_view path);
  // Whether the writers of the file are done with it, as far as the system tells: on Windows
  // the file opens without sharing (kAccessDenied while another program holds it open); a
  // system that cannot tell succeeds for any regular file there is (the caller then relies on
  // the file's size and time staying as they are).
  virtual Status CheckWritersDone(std::string_view path);
};

}  // namespace vexa::platform
