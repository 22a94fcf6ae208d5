#include "platform/win32/win32_files.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/ansi_text.h"
#include "platform/backup_name.h"
#include "platform/win32/win32_errors.h"

namespace vexa::platform::win32 {
namespace {

// The path as the "A" functions take it, or why they cannot.
Result<std::string> SystemPath(std::string_view path) {
  if (path.empty()) return WindowsError(ERROR_PATH_NOT_FOUND, "\"\"");
  if (path.find('\0') != std::string_view::npos) {
    return Error{ErrorKind::kInvalid, "a file name cannot hold a zero byte"};
  }
  if (path.size() >= MAX_PATH) {
    return Error{ErrorKind::kInvalid, "the path is longer than Windows allows (" +
                                          std::to_string(MAX_PATH - 1) +
                                          " characters): " + std::string(path)};
  }
  return std::string(path);
}

bool IsFolder(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The error of a CreateFileA that failed: a folder where a file was expected is told apart
// (Windows reports only "Access is denied" for it).
Error OpenError(const std::string& path) {
  DWORD code = GetLastError();
  if (code == ERROR_ACCESS_DENIED && IsFolder(path)) {
    return Error{ErrorKind::kIsDirectory, "Is a directory (" + path + ")"};
  }
  return WindowsError(code, path);
}

// Owns one open handle.
class Handle {
 public:
  explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
  Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
  Handle& operator=(Handle&& other) noexcept {
    std::swap(handle_, other.handle_);
    return *this;
  }
  ~Handle() {
    if (valid()) CloseHandle(handle_);
  }
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  // Closes now; false (with GetLastError) when the system reports a failure.
  bool Close() { return CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE)) != 0; }

 private:
  HANDLE handle_;
};

// Whether a call failed because another program holds the file: it opened the file without
// sharing what this call asks (ERROR_SHARING_VIOLATION), or locked a range of it
// (ERROR_LOCK_VIOLATION), or has it open so that ReplaceFileA cannot remove it
// (ERROR_UNABLE_TO_REMOVE_REPLACED, both files keeping their names).
bool HeldByAnother(DWORD code) {
  return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION ||
         code == ERROR_UNABLE_TO_REMOVE_REPLACED;
}

// A path as Windows compares paths, to tell whether two spellings name one file: full
// (GetFullPathNameA: relative to the current folder, "/" as "\", "." and ".." resolved) and
// upper-cased in the ANSI code page.
std::string ComparablePath(const std::string& path) {
  std::string full(MAX_PATH, '\0');
  DWORD length =
      GetFullPathNameA(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (length >= full.size()) {
    full.resize(length);
    length = GetFullPathNameA(path.c_str(), length, full.data(), nullptr);
  }
  full = length == 0 || length >= full.size() ? path : full.substr(0, length);
  std::replace(full.begin(), full.end(), '/', '\\');
  return UpperAnsiText(full);
}

// The held-file wait of one file system, and the files it has run out for. A file that another
// program still held when a whole wait for it ran out is taken to stay held: every later
// access to it through this file system is tried once and fails at once, rather than waiting
// again, so that a run waits for a held file once, not once per access (a settings read, the
// write that follows it, the editor run's settings). Other files keep their whole wait.
class HeldFileWaits {
 public:
  explicit HeldFileWaits(std::chrono::milliseconds wait) : wait_(wait) {}

  std::chrono::milliseconds wait() const { return wait_; }
  // The wait for an access to path that would wait `wait`: none once a wait for path ran out.
  std::chrono::milliseconds For(const std::string& path, std::chrono::milliseconds wait) const {
    if (ran_out_.empty()) return wait;
    return ran_out_.contains(ComparablePath(path)) ? std::chrono::milliseconds(0) : wait;
  }
  void RanOut(const std::string& path) { ran_out_.insert(ComparablePath(path)); }

 private:
  std::chrono::milliseconds wait_;
  std::set<std::string> ran_out_;  // as ComparablePath spells them
};

// The one place where a file that another program holds is waited for, for one operation on
// it: after a call that failed, Again() tells whether to make it again (after a pause of
// kHeldFilePause), while the call failed because the file is held and the wait, counted from
// the first such failure, is not over. GetLastError() stays that of the failed call, so that
// a call that is not made again fails as it would have at once:
//   while (!Call() && held.Again()) {}
// The wait is the held-file wait of `waits` (or the one given), none once a wait for the path
// ran out; a wait that runs out here is recorded there.
class WhileHeld {
 public:
  WhileHeld(HeldFileWaits& waits, const std::string& path) : WhileHeld(waits, path, waits.wait()) {}
  WhileHeld(HeldFileWaits& waits, const std::string& path, std::chrono::milliseconds wait)
      : waits_(waits),
        path_(path),
        wait_ms_(static_cast<DWORD>(std::clamp<std::chrono::milliseconds::rep>(
            waits.For(path, wait).count(), 0, 0x7FFFFFFF))) {}

  bool Again() {
    const DWORD code = GetLastError();
    if (!HeldByAnother(code)) return false;
    // GetTickCount is in every Windows; its wrap after 49 days falls out of the unsigned
    // difference.
    const DWORD now = GetTickCount();
    if (!waiting_) {
      waiting_ = true;
      first_failure_ = now;
    }
    if (now - first_failure_ >= wait_ms_) {
      waits_.RanOut(path_);
      SetLastError(code);
      return false;
    }
    ::Sleep(std::min<DWORD>(kHeldFilePause, wait_ms_ - (now - first_failure_)));
    SetLastError(code);
    return true;
  }

 private:
  static constexpr DWORD kHeldFilePause = 50;  // ms between two tries
  HeldFileWaits& waits_;
  const std::string& path_;
  DWORD wait_ms_;
  bool waiting_ = false;
  DWORD first_failure_ = 0;
};

// Only a file on a disk is read or written as a file: a named pipe, a console or another
// device (CON, NUL, COM1, \\.\pipe\x) is refused before anything waits on it, as a folder
// is.
Status RequireDiskFile(const Handle& file, const std::string& path) {
  if (GetFileType(file.get()) != FILE_TYPE_DISK) {
    return Error{ErrorKind::kIsDirectory, "not a regular file (" + path + ")"};
  }
  return {};
}

// Reads up to out.size() bytes at the current position (offset == nullptr) or at an offset;
// a range that another program has locked is waited for (a failed read moves no position).
Result<std::size_t> ReadSome(HANDLE file, std::span<char> out, const std::uint64_t* offset,
                             const std::string& path, WhileHeld& held) {
  OVERLAPPED at{};
  if (offset != nullptr) {
    at.Offset = static_cast<DWORD>(*offset);
    at.OffsetHigh = static_cast<DWORD>(*offset >> 32);
  }
  DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(out.size(), 1u << 30));
  DWORD got = 0;
  while (!::ReadFile(file, out.data(), wanted, &got, offset != nullptr ? &at : nullptr)) {
    if (held.Again()) continue;
    if (GetLastError() == ERROR_HANDLE_EOF) return std::size_t{0};
    return LastError(path);
  }
  return static_cast<std::size_t>(got);
}

// Writes all of data at the current position (offset == nullptr) or at an offset.
Status WriteAll(HANDLE file, std::span<const char> data, const std::uint64_t* offset,
                const std::string& path) {
  std::uint64_t position = offset != nullptr ? *offset : 0;
  while (!data.empty()) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(position);
    at.OffsetHigh = static_cast<DWORD>(position >> 32);
    DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(data.size(), 1u << 30));
    DWORD put = 0;
    if (!::WriteFile(file, data.data(), wanted, &put, offset != nullptr ? &at : nullptr)) {
      return LastError(path);
    }
    if (put == 0) return WindowsError(ERROR_DISK_FULL, path);
    data = data.subspan(put);
    position += put;
  }
  return {};
}

class Win32InputFile : public InputFile {
 public:
  Win32InputFile(Handle file, std::string path, std::shared_ptr<HeldFileWaits> held_waits)
      : file_(std::move(file)), path_(std::move(path)), held_waits_(std::move(held_waits)) {}

  Result<std::size_t> Read(std::span<char> out) override {
    WhileHeld held(*held_waits_, path_);
    return ReadSome(file_.get(), out, nullptr, path_, held);
  }

 private:
  Handle file_;
  std::string path_;
  std::shared_ptr<HeldFileWaits> held_waits_;  // those of the file system that opened it
};

class Win32RecordFile : public RecordFile {
 public:
  Win32RecordFile(Handle file, std::string path, std::uint64_t size,
                  std::shared_ptr<HeldFileWaits> held_waits)
      : file_(std::move(file)),
        path_(std::move(path)),
        size_(size),
        held_waits_(std::move(held_waits)) {}
  ~Win32RecordFile() override { (void)Close(); }

  std::uint64_t Size() const override { return size_; }

  // LockFileEx of the whole file, exclusive and failing at once while another handle holds a
  // part of it, tried again as for a held file until the wait is over. Windows releases the
  // lock when the handle is closed, also when the process ends.
  Status LockExclusive(std::chrono::milliseconds wait) override {
    if (!file_.valid()) return WindowsError(ERROR_INVALID_HANDLE, path_);
    WhileHeld held(*held_waits_, path_, wait);
    while (true) {
      OVERLAPPED whole{};
      if (LockFileEx(file_.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                     MAXDWORD, &whole)) {
        // Windows replaces no file that is open, but a program of another system sharing the
        // folder (Linux, under Wine or not) may have renamed a new file over this one while
        // this handle waited: the old file's lock then guards nothing. The file now at the
        // path is opened instead and locked in turn.
        Result<AtPath> at_path = StillAtPath();
        if (!at_path.ok()) return at_path.error();
        if (*at_path == AtPath::kSameFile) break;
        Handle fresh(CreateFileA(path_.c_str(), GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!fresh.valid()) return OpenError(path_);
        if (Status disk = RequireDiskFile(fresh, path_); !disk.ok()) return disk;
        file_ = std::move(fresh);  // the old handle closes with `fresh`, and its lock goes
        continue;
      }
      // A lock that cannot be had at once on a handle opened for overlapped use is reported as
      // pending; this handle is not, but such a report means the same.
      if (GetLastError() == ERROR_IO_PENDING) SetLastError(ERROR_LOCK_VIOLATION);
      if (held.Again()) continue;
      const DWORD code = GetLastError();
      if (code != ERROR_LOCK_VIOLATION) return WindowsError(code, path_);
      return Error{ErrorKind::kAccessDenied,
                   "another program holds the file locked (" + path_ + ")"};
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file_.get(), &size)) return LastError(path_);
    size_ = static_cast<std::uint64_t>(size.QuadPart);
    return {};
  }

  Status Read(std::uint64_t offset, std::span<char> out) override {
    if (!file_.valid()) return WindowsError(ERROR_INVALID_HANDLE, path_);
    if (offset > size_ || out.size() > size_ - offset) {
      return Error{ErrorKind::kIo, "read past the end of the file"};
    }
    return ReadAt(offset, out);
  }

  Status Write(std::uint64_t offset, std::span<const char> data) override {
    if (!file_.valid()) return WindowsError(ERROR_INVALID_HANDLE, path_);
    if (offset > size_) return Error{ErrorKind::kInvalid, "write beyond the end"};
    if (Status status = WriteAll(file_.get(), data, &offset, path_); !status.ok()) {
      // A failed write past the end is cut back, so the file keeps its old records only.
      if (offset + data.size() > size_) (void)CutTo(size_);
      return status;
    }
    size_ = std::max(size_, offset + data.size());
    return {};
  }

  // Windows renames no file over one that is open, this one included: the handle, and with
  // it the lock, is closed right before the rename (MoveFileEx, replace existing, write
  // through). Any other program that has the file open by then (an import waiting for the
  // lock, whose handle does not share deletion) makes the rename fail, and the file stays as
  // it was; the rename does not wait for it, since that program would write the old file in
  // the meantime. What this cannot rule out is a program that opens, locks, writes and closes
  // the file entirely between the close and the rename, two system calls apart: its write
  // would be replaced. Windows 7 has no rename that replaces a file someone holds open.
  Status ReplaceAndClose(std::string_view content) override;

  Status Flush() override {
    if (!file_.valid()) return WindowsError(ERROR_INVALID_HANDLE, path_);
    if (!FlushFileBuffers(file_.get())) return LastError(path_);
    return {};
  }

  Status Close() override {
    if (!file_.valid()) return {};
    if (!file_.Close()) return LastError(path_);
    return {};
  }

 private:
  // What the path names now, by the volume and the file index of both: the file open here, or
  // another one (or none: the file was replaced and the new one is not there yet).
  enum class AtPath { kSameFile, kReplaced };
  Result<AtPath> StillAtPath() const {
    BY_HANDLE_FILE_INFORMATION open_file{};
    if (!GetFileInformationByHandle(file_.get(), &open_file)) return LastError(path_);
    // No access asked for: only the file's identity is read, and no program is kept out.
    Handle named(CreateFileA(path_.c_str(), 0,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!named.valid()) {
      const DWORD code = GetLastError();
      if (code == ERROR_FILE_NOT_FOUND) return AtPath::kReplaced;
      return WindowsError(code, path_);
    }
    BY_HANDLE_FILE_INFORMATION at_path{};
    if (!GetFileInformationByHandle(named.get(), &at_path)) return LastError(path_);
    const bool same = at_path.dwVolumeSerialNumber == open_file.dwVolumeSerialNumber &&
                      at_path.nFileIndexHigh == open_file.nFileIndexHigh &&
                      at_path.nFileIndexLow == open_file.nFileIndexLow;
    return same ? AtPath::kSameFile : AtPath::kReplaced;
  }

  Status ReadAt(std::uint64_t offset, std::span<char> out) {
    for (std::size_t done = 0; done < out.size();) {
      std::uint64_t at = offset + done;
      WhileHeld held(*held_waits_, path_);
      Result<std::size_t> got = ReadSome(file_.get(), out.subspan(done), &at, path_, held);
      if (!got.ok()) return got.error();
      if (*got == 0) return Error{ErrorKind::kIo, "read past the end of the file"};
      done += *got;
    }
    return {};
  }

  bool CutTo(std::uint64_t size) {
    LARGE_INTEGER position{};
    position.QuadPart = static_cast<LONGLONG>(size);
    return SetFilePointerEx(file_.get(), position, nullptr, FILE_BEGIN) &&
           SetEndOfFile(file_.get());
  }

  Handle file_;
  std::string path_;
  std::uint64_t size_;
  std::shared_ptr<HeldFileWaits> held_waits_;  // those of the file system that opened it
};

Result<std::uint64_t> SizeOf(const Handle& file, const std::string& path) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.get(), &size)) return LastError(path);
  return static_cast<std::uint64_t>(size.QuadPart);
}

// CreateFileA, made again while another program holds the file; an invalid handle (with
// GetLastError) when it failed.
Handle OpenFile(const std::string& path, DWORD access, DWORD disposition, DWORD flags,
                WhileHeld& held) {
  while (true) {
    Handle file(CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            disposition, flags, nullptr));
    if (file.valid() || !held.Again()) return file;
  }
}

Result<Handle> OpenForReading(const std::string& path, WhileHeld& held) {
  Handle file = OpenFile(path, GENERIC_READ, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, held);
  if (!file.valid()) return OpenError(path);
  if (Status disk = RequireDiskFile(file, path); !disk.ok()) return disk.error();
  return file;
}

Result<std::string> ReadWhole(const std::string& path, HeldFileWaits& held_waits) {
  WhileHeld held(held_waits, path);
  Result<Handle> file = OpenForReading(path, held);
  if (!file.ok()) return file.error();
  Result<std::uint64_t> size = SizeOf(*file, path);
  if (!size.ok()) return size.error();
  if (*size > std::numeric_limits<std::size_t>::max() / 2) {
    return WindowsError(ERROR_NOT_ENOUGH_MEMORY, path);
  }
  std::string content;
  content.reserve(static_cast<std::size_t>(*size));
  char block[65536];
  while (true) {
    Result<std::size_t> got = ReadSome(file->get(), block, nullptr, path, held);
    if (!got.ok()) return got.error();
    if (*got == 0) return content;
    content.append(block, *got);
  }
}

// Where the folder part of a path ends (just after its last "\", "/" or the ":" of a drive);
// 0 for a bare name.
std::size_t NameStart(const std::string& path) {
  std::size_t last = path.find_last_of("\\/:");
  return last == std::string::npos ? 0 : last + 1;
}

// The name of a temporary file of CreateBeside for path, up to its suffix.
std::string TemporaryStem(const std::string& path) {
  const std::size_t name_start = NameStart(path);
  return path.substr(0, name_start) + "~" + path.substr(name_start, 100);
}

// A fresh file beside path, opened for writing, and its name.
Result<std::pair<Handle, std::string>> CreateBeside(const std::string& path) {
  const std::size_t name_start = NameStart(path);
  const std::string folder = path.substr(0, name_start);
  const unsigned long long seed =
      (static_cast<unsigned long long>(GetCurrentProcessId()) << 32) ^ GetTickCount();
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%llx.tmp", seed + attempt);
    std::string temporary = TemporaryStem(path) + suffix;
    if (temporary.size() >= MAX_PATH) temporary = folder + "~vexa" + suffix;
    Handle file(CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.valid()) return std::make_pair(std::move(file), temporary);
    DWORD code = GetLastError();
    if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) {
      return WindowsError(code, folder.empty() ? std::string(".") : folder);
    }
  }
  return WindowsError(ERROR_FILE_EXISTS, path);
}

// Whether two names are one to Windows: equal but for letter case.
bool SameName(std::string_view a, std::string_view b) {
  return UpperAnsiText(a) == UpperAnsiText(b);
}

// Whether found, a name in the folder of file, is a temporary file of a write of file or of
// one of its backups: "~" + the name written (at most 100 characters of it) + "." + the
// hexadecimal digits of CreateBeside + ".tmp".
bool IsTemporaryOf(std::string_view found, std::string_view file) {
  constexpr std::string_view kEnd = ".tmp";
  if (found.size() < 4 + kEnd.size() || found.front() != '~' ||
      !SameName(found.substr(found.size() - kEnd.size()), kEnd)) {
    return false;
  }
  const std::string_view stem = found.substr(1, found.size() - 1 - kEnd.size());
  const std::size_t dot = stem.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == stem.size()) return false;
  const std::string_view digits = stem.substr(dot + 1);
  if (digits.size() > 16 || !std::all_of(digits.begin(), digits.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
      })) {
    return false;
  }
  const std::string_view written = stem.substr(0, dot);
  return SameName(written, file.substr(0, 100)) || SameName(BackedUpFile(written), file);
}

// Removes the temporary files that killed writes beside path left behind: those of a
// replacement or a creation of the file, and those of its backups (a backup's name carries its
// time, so a later write never has the same name; whichever is written next cleans up for all
// of them). Only files of this program's own temporary-name pattern, plain files (no folder,
// no link), last written five minutes ago or earlier; a write still going on holds its file
// open without sharing, so it cannot be removed from under it.
void RemoveStaleTemporaries(const std::string& path) {
  const std::string folder = path.substr(0, NameStart(path));
  const std::string_view file = BackedUpFile(std::string_view(path).substr(NameStart(path)));
  WIN32_FIND_DATAA found{};
  // Wider than the names looked for (and matched against short names too): each one found is
  // checked whole.
  HANDLE search =
      FindFirstFileA((folder + "~" + std::string(file.substr(0, 100)) + ".*.tmp").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  FILETIME now_time{};
  GetSystemTimeAsFileTime(&now_time);
  auto ticks = [](const FILETIME& time) {
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  };
  constexpr std::uint64_t kFiveMinutes = 5ull * 60 * 10'000'000;  // in 100 ns
  constexpr DWORD kNotPlain = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
  do {
    if ((found.dwFileAttributes & kNotPlain) != 0) continue;
    if (!IsTemporaryOf(found.cFileName, file)) continue;
    if (ticks(now_time) - ticks(found.ftLastWriteTime) < kFiveMinutes) continue;
    DeleteFileA((folder + found.cFileName).c_str());
  } while (FindNextFileA(search, &found));
  FindClose(search);
}

// Waits while another program has path open in a way that keeps it from being replaced: without
// sharing its deletion (or, for ReplaceFileA, its reading). The probe asks for the access that
// the replacement asks of the old file. The replacement itself would fail all the same, but
// not always in words that tell a held file apart: a rename over a file that is open reports
// only "Access is denied", as it does for a file this user may not replace; and Wine's
// ReplaceFile leaves a file of its own beside the old one at each failure. False
// (GetLastError) when the file is still held after the wait; true otherwise, also when the
// probe fails for another reason, which the replacement then reports in its own terms.
bool WaitUntilReplaceable(const std::string& path, DWORD access, WhileHeld& held) {
  while (true) {
    Handle probe(CreateFileA(path.c_str(), access,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (probe.valid()) return true;
    if (held.Again()) continue;
    return !HeldByAnother(GetLastError());
  }
}

// Renames the written file over path, or to path where there is none: one directory entry
// replaced in one step, written through to the disk before it returns.
Status MoveInPlace(const std::string& temporary, const std::string& path, WhileHeld& held) {
  while (true) {
    if (!WaitUntilReplaceable(path, DELETE | SYNCHRONIZE, held)) return LastError(path);
    if (MoveFileExA(temporary.c_str(), path.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return {};
    }
    if (!held.Again()) return LastError(path);
  }
}

// Puts the written file (temporary, beside path) in path's place. ReplaceFileA keeps the old
// file's security descriptor, attributes, creation time, short name and streams, which a
// rename of the new file would lose; it has no write-through (REPLACEFILE_WRITE_THROUGH is
// documented as unsupported), but the new content is on the disk already. Merge errors (an
// access list this user may not read) do not stop it: the content is what must be replaced.
// Where ReplaceFileA refuses for a reason it cannot handle, MoveInPlace renames instead:
//  - ERROR_FILE_NOT_FOUND: there is no file to replace yet;
//  - ERROR_UNABLE_TO_MOVE_REPLACEMENT: it removed the old file but could not rename the new
//    one, which is still under its temporary name;
//  - ERROR_INVALID_FUNCTION, ERROR_NOT_SUPPORTED, ERROR_CALL_NOT_IMPLEMENTED: the file system
//    (a network share, an emulation of Windows) does not support it.
// A held file is waited for as for the other calls. keep_temporary is set when the old file
// is gone and the rename failed: the temporary file then holds the only copy of the content.
Status PutInPlace(const std::string& temporary, const std::string& path, WhileHeld& held,
                  bool& keep_temporary) {
  while (true) {
    if (!WaitUntilReplaceable(path, GENERIC_READ | DELETE | SYNCHRONIZE, held)) {
      return LastError(path);
    }
    if (ReplaceFileA(path.c_str(), temporary.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                     nullptr, nullptr)) {
      return {};
    }
    const DWORD code = GetLastError();
    switch (code) {
      case ERROR_FILE_NOT_FOUND:
      case ERROR_INVALID_FUNCTION:
      case ERROR_NOT_SUPPORTED:
      case ERROR_CALL_NOT_IMPLEMENTED:
        return MoveInPlace(temporary, path, held);
      case ERROR_UNABLE_TO_MOVE_REPLACEMENT: {
        Status moved = MoveInPlace(temporary, path, held);
        if (!moved.ok() && GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
          keep_temporary = true;
          Error error = moved.error();
          error.reason += "; the new content is kept in " + temporary;
          return error;
        }
        return moved;
      }
      default:
        if (!held.Again()) return WindowsError(code, path);
    }
  }
}

// Whether path may be replaced: not a folder, not read-only (renaming over it would replace
// it all the same), not a device that answers to the name. Its attributes, or
// INVALID_FILE_ATTRIBUTES when there is no file yet.
Result<DWORD> ReplaceableAttributes(const std::string& path) {
  DWORD old_attributes = GetFileAttributesA(path.c_str());
  if (old_attributes != INVALID_FILE_ATTRIBUTES) {
    if ((old_attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return Error{ErrorKind::kIsDirectory, "Is a directory (" + path + ")"};
    }
    if ((old_attributes & FILE_ATTRIBUTE_READONLY) != 0) {
      return Error{ErrorKind::kAccessDenied, "the file is read-only (" + path + ")"};
    }
    // Opening for no access at all is not stopped by another program holding the file.
    Handle old_file(CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (old_file.valid()) {
      if (Status disk = RequireDiskFile(old_file, path); !disk.ok()) return disk.error();
    }
  }
  return old_attributes;
}

// Writes content into a fresh file beside path, flushed to the disk and closed, with the
// hidden, system and archive attributes of old_attributes (for a rename: ReplaceFileA carries
// the attributes over itself); its name. Nothing is left behind on a failure.
Result<std::string> WriteBeside(const std::string& path, std::string_view content,
                                DWORD old_attributes) {
  RemoveStaleTemporaries(path);
  Result<std::pair<Handle, std::string>> fresh = CreateBeside(path);
  if (!fresh.ok()) return fresh.error();
  auto& [file, temporary] = fresh.value();
  Status status =
      WriteAll(file.get(), std::span<const char>(content.data(), content.size()), nullptr, path);
  if (status.ok() && !FlushFileBuffers(file.get())) status = LastError(path);
  if (status.ok() && !file.Close()) status = LastError(path);
  if (!status.ok()) {
    if (file.valid()) file.Close();
    DeleteFileA(temporary.c_str());
    return status.error();
  }
  if (old_attributes != INVALID_FILE_ATTRIBUTES) {
    const DWORD kept =
        old_attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE);
    if (kept != 0) (void)SetFileAttributesA(temporary.c_str(), kept);
  }
  return temporary;
}

// Renames temporary over path (or to path, when replace is false: failing when path exists),
// written through to the disk, without waiting; the temporary file is removed when that fails.
Status RenameFrom(const std::string& temporary, const std::string& path, bool replace) {
  const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
  if (MoveFileExA(temporary.c_str(), path.c_str(), flags)) return {};
  Status status = LastError(path);
  DeleteFileA(temporary.c_str());
  return status;
}

Status ReplaceFileWhole(const std::string& path, std::string_view content,
                        HeldFileWaits& held_waits, ReplaceWay way) {
  Result<DWORD> old_attributes = ReplaceableAttributes(path);
  if (!old_attributes.ok()) return old_attributes.error();
  Result<std::string> temporary = WriteBeside(path, content, *old_attributes);
  if (!temporary.ok()) return temporary.error();
  bool keep_temporary = false;
  WhileHeld held(held_waits, path);
  Status status = way == ReplaceWay::kReplaceFile
                      ? PutInPlace(*temporary, path, held, keep_temporary)
                      : MoveInPlace(*temporary, path, held);
  if (!status.ok() && !keep_temporary) DeleteFileA(temporary->c_str());
  return status;
}

Status CreateFileWhole(const std::string& path, std::string_view content) {
  if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
    return WindowsError(ERROR_FILE_EXISTS, path);
  }
  Result<std::string> temporary = WriteBeside(path, content, INVALID_FILE_ATTRIBUTES);
  if (!temporary.ok()) return temporary.error();
  return RenameFrom(*temporary, path, false);
}

Status Win32RecordFile::ReplaceAndClose(std::string_view content) {
  Status replaced = [&]() -> Status {
    if (!file_.valid()) return WindowsError(ERROR_INVALID_HANDLE, path_);
    Result<DWORD> old_attributes = ReplaceableAttributes(path_);
    if (!old_attributes.ok()) return old_attributes.error();
    Result<std::string> temporary = WriteBeside(path_, content, *old_attributes);
    if (!temporary.ok()) return temporary.error();
    if (!file_.Close()) {
      Status status = LastError(path_);
      DeleteFileA(temporary->c_str());
      return status;
    }
    return RenameFrom(*temporary, path_, true);
  }();
  Status closed = Close();
  return replaced.ok() ? closed : replaced;
}

// Whether this program runs under Wine, which Windows programs can tell by the function its
// ntdll has for it.
bool RunsUnderWine() {
  const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Shared for reading and writing, so that a second import opens the index too and then waits
// for the first one's lock (LockExclusive), rather than failing at the open.
Result<std::unique_ptr<RecordFile>> OpenRecords(const std::string& path,
                                                std::shared_ptr<HeldFileWaits> held_waits) {
  WhileHeld held(*held_waits, path);
  Handle file =
      OpenFile(path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, held);
  if (!file.valid()) return OpenError(path);
  if (Status disk = RequireDiskFile(file, path); !disk.ok()) return disk.error();
  Result<std::uint64_t> size = SizeOf(file, path);
  if (!size.ok()) return size.error();
  return std::unique_ptr<RecordFile>(
      std::make_unique<Win32RecordFile>(std::move(file), path, *size, std::move(held_waits)));
}

// The regular files directly in folder, with their sizes and last-write times.
Result<std::vector<FolderEntry>> ListFolder(const std::string& folder) {
  if (!IsFolder(folder)) {
    const DWORD code = GetLastError();
    if (GetFileAttributesA(folder.c_str()) == INVALID_FILE_ATTRIBUTES) {
      return WindowsError(code == ERROR_SUCCESS ? ERROR_PATH_NOT_FOUND : code, folder);
    }
    return WindowsError(ERROR_DIRECTORY, folder);
  }
  std::string pattern = folder;
  if (!pattern.ends_with('\\') && !pattern.ends_with('/')) pattern += '\\';
  pattern += '*';
  WIN32_FIND_DATAA found{};
  HANDLE search = FindFirstFileA(pattern.c_str(), &found);
  std::vector<FolderEntry> entries;
  if (search == INVALID_HANDLE_VALUE) {
    if (GetLastError() == ERROR_FILE_NOT_FOUND) return entries;
    return LastError(folder);
  }
  do {
    if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0)
      continue;
    entries.push_back(
        {found.cFileName, (std::uint64_t{found.nFileSizeHigh} << 32) | found.nFileSizeLow,
         static_cast<std::int64_t>((std::uint64_t{found.ftLastWriteTime.dwHighDateTime} << 32) |
                                   found.ftLastWriteTime.dwLowDateTime)});
  } while (FindNextFileA(search, &found));
  const DWORD code = GetLastError();
  FindClose(search);
  if (code != ERROR_NO_MORE_FILES) return WindowsError(code, folder);
  return entries;
}

class Win32FileSystem : public FileSystem {
 public:
  Win32FileSystem(std::chrono::milliseconds held_wait, ReplaceWay way)
      : held_waits_(std::make_shared<HeldFileWaits>(held_wait)), way_(way) {}

  Result<std::string> ReadFile(std::string_view path) override {
    Result<std::string> system_path = SystemPath(path);
    if (!system_path.ok()) return system_path.error();
    return ReadWhole(*system_path, *held_waits_);
  }

  Status ReplaceWhole(std::string_view path, std::string_view content) override {
    Result<std::string> system_path = SystemPath(path);
    if (!system_path.ok()) return system_path.error();
    return ReplaceFileWhole(*system_path, content, *held_waits_, way_);
  }

  Status CreateWhole(std::string_view path, std::string_view content) override {
    Result<std::string> system_path = SystemPath(path);
    if (!system_path.ok()) return system_path.error();
    return CreateFileWhole(*system_path, content);
  }

  Status RemoveFile(std::string_view path) override {
    Result<std::string> system_path = SystemPath(path);
    if (!system_path.ok()) return system_path.error();
    if (IsFolder(*system_path)) {
      return Error{ErrorKind::kIsDirectory, "Is a directory (" + *system_path + ")"};
    }
    WhileHeld held(*held_waits_, *system_path);
    while (!DeleteFileA(system_path->c_str())) {
      if (!held.Again()) return LastError(*system_path);
    }
    return {};
  }

  Result<std::unique_ptr<InputFile>> OpenInput(std::string_view path) override {
    Result<std::string> system_path = SystemPath(path);
    if (!system_path.ok()) return system_path.error();
    WhileHeld held(*held_waits_, *system_path);
    Result<Handle> file = OpenForReading(*system_path, held);
    if (!file.ok()) return file.error();
    return std::unique_ptr<InputFile>(
        std::make_unique<Win32InputFile>(std::move(file.value()), *system_path, held_waits_));
  }

  Result<std::unique_ptr<RecordFile>> OpenRecordFile(std::string_view path) override {
    Result<std::string> system_path = SystemPath(path);
    if (!system_path.ok()) return system_path.error();
    return OpenRecords(*system_path, held_waits_);
  }

  bool IsFile(std::string_view path) override {
    Result<std::string> system_path = SystemPath(path);
    if (!system_path.ok()) return false;
    DWORD attributes = GetFileAttributesA(system_path->c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
  }

  Result<std::vector<FolderEntry>> ListFiles(std::string_view folder) override {
    Result<std::string> system_path = SystemPath(folder);
    if (!system_path.ok()) return system_path.error();
    return ListFolder(*system_path);
  }

  Status RenameFile(std::string_view from, std::string_view to) override {
    Result<std::string> system_from = SystemPath(from);
    if (!system_from.ok()) return system_from.error();
    Result<std::string> system_to = SystemPath(to);
    if (!system_to.ok()) return system_to.error();
    // Without MOVEFILE_REPLACE_EXISTING: a taken name fails (ERROR_ALREADY_EXISTS).
    if (!MoveFileExA(system_from->c_str(), system_to->c_str(), MOVEFILE_WRITE_THROUGH)) {
      return LastError(*system_to);
    }
    return {};
  }

  Status MakeFolder(std::string_view path) override {
    Result<std::string> system_path = SystemPath(path);
    if (!system_path.ok()) return system_path.error();
    if (CreateDirectoryA(system_path->c_str(), nullptr)) return {};
    const DWORD code = GetLastError();
    if (code == ERROR_ALREADY_EXISTS && IsFolder(*system_path)) return {};
    return WindowsError(code, *system_path);
  }

  // A writer that still has the file open refuses an open that shares nothing with it.
  Status CheckWritersDone(std::string_view path) override {
    Result<std::string> system_path = SystemPath(path);
    if (!system_path.ok()) return system_path.error();
    Handle file(CreateFileA(system_path->c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return OpenError(*system_path);
    return {};
  }

 private:
  // Shared with the files it opens, which may outlive it.
  std::shared_ptr<HeldFileWaits> held_waits_;
  ReplaceWay way_;  // kReplaceFile or kRename
};

}  // namespace

std::unique_ptr<FileSystem> MakeWin32FileSystem(std::chrono::milliseconds held_file_wait,
                                                ReplaceWay way) {
  if (way == ReplaceWay::kForThisSystem) {
    way = RunsUnderWine() ? ReplaceWay::kRename : ReplaceWay::kReplaceFile;
  }
  return std::make_unique<Win32FileSystem>(held_file_wait, way);
}

}  // namespace vexa::platform::win32
