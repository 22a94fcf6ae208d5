#include "platform/posix/posix_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <thread>
#include <utility>
#include <vector>

#include "platform/backup_name.h"
#include "platform/posix/posix_errors.h"

namespace vexa::platform::posix {
namespace {

// Turns a path given to the file system into a native one.
using PathMapping = std::function<Result<std::string>(std::string_view)>;

// An errno failure; the native path follows the system's text when reported_path is not empty.
Error SystemError(int error_number, const std::string& reported_path) {
  return reported_path.empty() ? ErrnoError(error_number) : ErrnoError(error_number, reported_path);
}

// In an error about another path than the one asked for: that path, when paths are shown.
std::string NameInstead(const std::string& reported_path, const std::string& path) {
  return reported_path.empty() ? std::string() : path;
}

// A FIFO, a device, a socket where a file was expected: refused like a folder (never opened
// for blocking reads, never replaced by a plain file).
Error NotRegularError(const std::string& reported_path) {
  return Error{ErrorKind::kIsDirectory, reported_path.empty()
                                            ? std::string("Not a regular file")
                                            : "Not a regular file (" + reported_path + ")"};
}

// A file that ends before the length it had: another program has shortened it.
Error ShortenedError(const std::string& reported_path) {
  std::string reason = "the file ended early: damaged, or shortened by another program";
  if (!reported_path.empty()) reason += " (" + reported_path + ")";
  return Error{ErrorKind::kIo, std::move(reason)};
}

// Owns one open file descriptor.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now; the result says whether the system took every write.
  int Close() { return ::close(std::exchange(fd_, -1)); }
  // Hands the descriptor over to an owner that closes it (e.g. a DIR stream).
  int Release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

int OpenRetrying(const std::string& path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Opens path for reading. Only a regular file is opened: a folder is refused with "Is a
// directory", a FIFO or a device (which could block the read for ever, or never end) as not a
// regular file. The open itself does not block (a FIFO without a writer would), and the
// file's kind is checked again on the open descriptor, in case the name changed in between.
Result<Descriptor> OpenForReading(const std::string& path, const std::string& reported_path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return SystemError(errno, reported_path);
  if (S_ISDIR(info.st_mode)) return SystemError(EISDIR, reported_path);
  if (!S_ISREG(info.st_mode)) return NotRegularError(reported_path);
  Descriptor fd(OpenRetrying(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.valid()) return SystemError(errno, reported_path);
  if (fstat(fd.get(), &info) != 0) return SystemError(errno, reported_path);
  if (S_ISDIR(info.st_mode)) return SystemError(EISDIR, reported_path);
  if (!S_ISREG(info.st_mode)) return NotRegularError(reported_path);
  // Reads of a regular file never wait anyway; the flag goes so that they behave as usual. The
  // open set no other status flag, so all are cleared at once, with no call to read them.
  (void)fcntl(fd.get(), F_SETFL, 0);
  return fd;
}

// read() that retries when a signal interrupts it; -1 with errno on failure.
ssize_t ReadSome(int fd, std::span<char> out) {
  ssize_t count;
  do {
    count = ::read(fd, out.data(), out.size());
  } while (count < 0 && errno == EINTR);
  return count;
}

// Writes all of data; a write that takes nothing without an error counts as a full disk.
int WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t count = ::write(fd, data.data(), data.size());
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return count < 0 ? errno : ENOSPC;
    data.remove_prefix(static_cast<std::size_t>(count));
  }
  return 0;
}

class PosixInputFile : public InputFile {
 public:
  PosixInputFile(Descriptor fd, std::string reported_path)
      : fd_(std::move(fd)), reported_path_(std::move(reported_path)) {}

  // The system is told that the file is read in order (a larger read-ahead) after the first
  // read, and only when that read filled the buffer: a file that one read takes whole, as most
  // sources are, gains nothing from it.
  Result<std::size_t> Read(std::span<char> out) override {
    ssize_t count = ReadSome(fd_.get(), out);
    if (count < 0) return SystemError(errno, reported_path_);
    if (first_read_ && !out.empty() && static_cast<std::size_t>(count) == out.size()) {
      posix_fadvise(fd_.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    }
    first_read_ = false;
    return static_cast<std::size_t>(count);
  }

 private:
  Descriptor fd_;
  std::string reported_path_;
  bool first_read_ = true;
};

// Reads or writes exactly the bytes asked for at offset through the descriptor. A read that
// meets the end of the file early fails: another program has shortened the file.
Status ReadAt(int fd, std::uint64_t offset, std::span<char> out, const std::string& reported_path) {
  for (std::size_t done = 0; done < out.size();) {
    ssize_t count =
        pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return SystemError(errno, reported_path);
    if (count == 0) return ShortenedError(reported_path);
    done += static_cast<std::size_t>(count);
  }
  return {};
}

Status WriteAt(int fd, std::uint64_t offset, std::span<const char> data,
               const std::string& reported_path) {
  for (std::size_t done = 0; done < data.size();) {
    ssize_t count =
        pwrite(fd, data.data() + done, data.size() - done, static_cast<off_t>(offset + done));
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return SystemError(count < 0 ? errno : ENOSPC, reported_path);
    done += static_cast<std::size_t>(count);
  }
  return {};
}

// A file of records read and written through its descriptor (pread, pwrite), never through a
// memory mapping: another program may shorten the file while it is open (the host's own tools
// do not take our lock), and a mapped page past the new end would end the process with
// SIGBUS; a read through the descriptor meets the end instead and fails with a message.
// Reads go through a read-ahead buffer, so a search that reads one record after the other
// costs one system call per kReadAhead bytes; writes go straight to the file and into the
// buffer, so it always shows what the file holds as far as this process knows.
class DescriptorRecordFile : public RecordFile {
 public:
  DescriptorRecordFile(Descriptor fd, std::string path, std::string reported_path,
                       std::uint64_t size)
      : fd_(std::move(fd)),
        path_(std::move(path)),
        reported_path_(std::move(reported_path)),
        size_(size) {}
  ~DescriptorRecordFile() override { (void)Close(); }

  std::uint64_t Size() const override { return size_; }

  Status Read(std::uint64_t offset, std::span<char> out) override {
    if (!fd_.valid()) return SystemError(EBADF, reported_path_);
    if (offset > size_ || out.size() > size_ - offset) {
      return Error{ErrorKind::kIo, "read past the end of the file"};
    }
    if (out.empty()) return {};
    if (out.size() > kReadAhead) return ReadAt(fd_.get(), offset, out, reported_path_);
    if (offset < buffer_begin_ || offset + out.size() > buffer_begin_ + buffer_.size()) {
      if (Status status = Fill(offset, out.size()); !status.ok()) return status;
    }
    std::memcpy(out.data(), buffer_.data() + (offset - buffer_begin_), out.size());
    return {};
  }

  Status Write(std::uint64_t offset, std::span<const char> data) override {
    if (!fd_.valid()) return SystemError(EBADF, reported_path_);
    if (offset > size_) return Error{ErrorKind::kInvalid, "write beyond the end"};
    const std::uint64_t end = offset + data.size();
    if (Status status = WriteAt(fd_.get(), offset, data, reported_path_); !status.ok()) {
      // A write that grew the file and then failed is cut back, so that the file stays as it
      // was; if even that fails, the old records are still all there, followed by part of the
      // new one.
      if (end > size_) (void)ftruncate(fd_.get(), static_cast<off_t>(size_));
      buffer_.clear();
      return status;
    }
    if (end > size_) size_ = end;
    Mirror(offset, data);
    return {};
  }

  // The exclusive lock of the whole file, however long it grows (TryLock), tried every
  // kLockRetry until the wait is over.
  Status LockExclusive(std::chrono::milliseconds wait) override {
    if (!fd_.valid()) return SystemError(EBADF, reported_path_);
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
      for (;;) {
        const int error_number = TryLock(fd_.get());
        if (error_number == 0) break;
        if (error_number != EAGAIN && error_number != EACCES) {
          return SystemError(error_number, reported_path_);
        }
        if (std::chrono::steady_clock::now() >= deadline) {
          return Error{ErrorKind::kAccessDenied,
                       "another program holds a lock on it (waited " +
                           std::to_string(wait.count()) + " ms)" +
                           (reported_path_.empty() ? "" : " (" + reported_path_ + ")")};
        }
        std::this_thread::sleep_for(kLockRetry);
      }
      // The holder may have replaced the file whole (ReplaceAndClose) while this open waited:
      // the old file's lock then guards nothing, and what is written to it is lost. The file
      // now at the path is opened instead and locked in turn.
      Result<AtPath> at_path = StillAtPath();
      if (!at_path.ok()) return at_path.error();
      if (*at_path == AtPath::kSameFile) break;
      Descriptor fresh(OpenRetrying(path_, O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666));
      if (!fresh.valid()) return SystemError(errno, reported_path_);
      struct stat info;
      if (fstat(fresh.get(), &info) != 0) return SystemError(errno, reported_path_);
      if (!S_ISREG(info.st_mode)) return NotRegularError(reported_path_);
      fd_ = std::move(fresh);  // the old descriptor closes with `fresh`, and its lock goes
    }
    // Whoever held the lock may have changed the file: its length is read anew, and nothing
    // read before counts.
    struct stat info;
    if (fstat(fd_.get(), &info) != 0) return SystemError(errno, reported_path_);
    size_ = static_cast<std::uint64_t>(info.st_size);
    buffer_.clear();
    return {};
  }

  Status ReplaceAndClose(std::string_view content) override;

  // fdatasync: the data, and the length where it changed.
  Status Flush() override {
    if (!fd_.valid()) return SystemError(EBADF, reported_path_);
    int result;
    do {
      result = fdatasync(fd_.get());
    } while (result != 0 && errno == EINTR);
    if (result != 0) return SystemError(errno, reported_path_);
    return {};
  }

  Status Close() override {
    if (!fd_.valid()) return {};
    buffer_.clear();
    if (fd_.Close() != 0) return SystemError(errno, reported_path_);
    return {};
  }

 private:
  static constexpr std::uint64_t kReadAhead = std::uint64_t{64} << 10;
  static constexpr std::chrono::milliseconds kLockRetry{10};

  // One attempt at the exclusive lock of the whole file through fd: an open-file-description
  // lock (F_OFD_SETLK), which belongs to this open file, not to the process, so two opens
  // conflict even within one process, and goes when the file is closed. It is the kind of lock
  // Wine takes for a Windows program's LockFileEx, so the host's own programs see it too.
  // Where the system has no such locks, a process-wide one (F_SETLK) stands in. 0, or the
  // errno (EAGAIN or EACCES while another holder has it).
  int TryLock(int fd) {
    for (;;) {
      struct flock whole {};
      whole.l_type = F_WRLCK;
      whole.l_whence = SEEK_SET;
      whole.l_start = 0;
      whole.l_len = 0;  // to the end, wherever it is
      if (fcntl(fd, lock_command_, &whole) == 0) return 0;
      const int error_number = errno;
      if (error_number == EINTR) continue;
      if (error_number == EINVAL && lock_command_ == F_OFD_SETLK) {
        lock_command_ = F_SETLK;
        continue;
      }
      return error_number;
    }
  }

  // What the path names now: the file open here, or another one (or none: the file was
  // replaced and the new one is not there yet).
  enum class AtPath { kSameFile, kReplaced };
  Result<AtPath> StillAtPath() const {
    struct stat open_file;
    if (fstat(fd_.get(), &open_file) != 0) return SystemError(errno, reported_path_);
    struct stat named;
    if (stat(path_.c_str(), &named) != 0) {
      if (errno == ENOENT) return AtPath::kReplaced;
      return SystemError(errno, reported_path_);
    }
    const bool same = named.st_dev == open_file.st_dev && named.st_ino == open_file.st_ino;
    return same ? AtPath::kSameFile : AtPath::kReplaced;
  }

  // Reads the kReadAhead bytes from offset (fewer at the end of the file) into the buffer;
  // at least `needed` of them must be there.
  Status Fill(std::uint64_t offset, std::size_t needed) {
    buffer_.resize(static_cast<std::size_t>(std::min(kReadAhead, size_ - offset)));
    buffer_begin_ = offset;
    std::size_t done = 0;
    while (done < buffer_.size()) {
      ssize_t count = pread(fd_.get(), buffer_.data() + done, buffer_.size() - done,
                            static_cast<off_t>(offset + done));
      if (count < 0 && errno == EINTR) continue;
      if (count < 0) {
        const int error_number = errno;
        buffer_.clear();
        return SystemError(error_number, reported_path_);
      }
      if (count == 0) break;
      done += static_cast<std::size_t>(count);
    }
    buffer_.resize(done);
    if (done < needed) {
      buffer_.clear();
      return ShortenedError(reported_path_);
    }
    return {};
  }

  // Copies written bytes into the part of the read-ahead buffer they overlap.
  void Mirror(std::uint64_t offset, std::span<const char> data) {
    const std::uint64_t buffer_end = buffer_begin_ + buffer_.size();
    const std::uint64_t begin = std::max(offset, buffer_begin_);
    const std::uint64_t end = std::min(offset + data.size(), buffer_end);
    if (begin >= end) return;
    std::memcpy(buffer_.data() + (begin - buffer_begin_), data.data() + (begin - offset),
                static_cast<std::size_t>(end - begin));
  }

  Descriptor fd_;
  std::string path_;  // the native path it was opened by
  std::string reported_path_;
  int lock_command_ = F_OFD_SETLK;
  std::uint64_t size_;        // the file's length as this process knows it
  std::vector<char> buffer_;  // read ahead: the file's bytes from buffer_begin_
  std::uint64_t buffer_begin_ = 0;
};

Result<std::unique_ptr<RecordFile>> OpenRecords(const std::string& path,
                                                const std::string& reported_path) {
  // Without blocking: a FIFO in the index's place must not hold the program up.
  Descriptor fd(OpenRetrying(path, O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666));
  if (!fd.valid()) return SystemError(errno, reported_path);
  struct stat info;
  if (fstat(fd.get(), &info) != 0) return SystemError(errno, reported_path);
  if (S_ISDIR(info.st_mode)) return SystemError(EISDIR, reported_path);
  if (!S_ISREG(info.st_mode)) return NotRegularError(reported_path);
  return std::unique_ptr<RecordFile>(std::make_unique<DescriptorRecordFile>(
      std::move(fd), path, reported_path, static_cast<std::uint64_t>(info.st_size)));
}

Result<std::string> ReadWhole(const std::string& path, const std::string& reported_path) {
  Result<Descriptor> fd = OpenForReading(path, reported_path);
  if (!fd.ok()) return fd.error();
  std::string content;
  char block[65536];
  while (true) {
    ssize_t count = ReadSome(fd->get(), block);
    if (count < 0) return SystemError(errno, reported_path);
    if (count == 0) return content;
    content.append(block, static_cast<std::size_t>(count));
  }
}

// The folder and the name of a native path ("." for a bare name).
std::pair<std::string, std::string> SplitFolder(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

Result<std::string> ReadLink(const std::string& path, const std::string& reported_path) {
  std::string target(256, '\0');
  while (true) {
    ssize_t count = readlink(path.c_str(), target.data(), target.size());
    if (count < 0) return SystemError(errno, NameInstead(reported_path, path));
    if (static_cast<std::size_t>(count) < target.size()) {
      target.resize(static_cast<std::size_t>(count));
      return target;
    }
    target.resize(target.size() * 2);
  }
}

// The file that a write to path replaces: symbolic links followed to their last target,
// which need not exist; the folder it lies in must. The folder is given by its real path.
Result<std::string> FinalTarget(std::string path, const std::string& reported_path) {
  for (int links = 0;; ++links) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) {
      if (errno == ENOENT) break;
      return SystemError(errno, NameInstead(reported_path, path));
    }
    if (!S_ISLNK(info.st_mode)) break;
    if (links == 40) return SystemError(ELOOP, NameInstead(reported_path, path));
    Result<std::string> link = ReadLink(path, reported_path);
    if (!link.ok()) return link.error();
    path = link->front() == '/' ? *link : SplitFolder(path).first + "/" + *link;
  }
  auto [folder, name] = SplitFolder(path);
  if (name.empty()) return SystemError(EISDIR, NameInstead(reported_path, path));
  std::unique_ptr<char, decltype(&std::free)> real(realpath(folder.c_str(), nullptr), &std::free);
  if (!real) return SystemError(errno, NameInstead(reported_path, folder));
  std::string target(real.get());
  if (target.back() != '/') target += '/';
  return target + name;
}

// The permission bits a newly created file gets: 0666 less the process's umask.
mode_t NewFileMode() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) {
      return static_cast<mode_t>(0666 & ~std::strtoul(line.c_str() + 6, nullptr, 8));
    }
  }
  // Without /proc the mask can only be read by setting it; the program runs one thread.
  mode_t mask = umask(022);
  umask(mask);
  return 0666 & ~mask;
}

// What a batch of replacements does once for all its files rather than at each: the stale
// temporaries of their names are removed before any is written, the permissions of a new file
// are read once, and the disk is flushed once after they are all written (FlushWritten). A
// write alone (no batch) does each of these itself.
struct WriteBatch {
  mode_t new_file_mode = 0;
};

// Fills the new file, flushes it to the disk (unless a batch flushes it) and gives it the old
// file's permissions (and owner, where allowed), or those of a new file; 0 or the errno of the
// first failure.
int FillReplacement(const Descriptor& fd, std::string_view content, const struct stat* old,
                    const WriteBatch* batch) {
  if (int error_number = WriteAll(fd.get(), content); error_number != 0) return error_number;
  if (batch == nullptr && fsync(fd.get()) != 0) return errno;
  const mode_t mode = old != nullptr     ? (old->st_mode & 07777)
                      : batch != nullptr ? batch->new_file_mode
                                         : NewFileMode();
  if (fchmod(fd.get(), mode) != 0) return errno;
  if (old != nullptr) (void)fchown(fd.get(), old->st_uid, old->st_gid);  // only root can
  return 0;
}

// Flushes a folder's entries, so that a rename in it survives a power cut.
void SyncFolder(const std::string& folder) {
  Descriptor fd(OpenRetrying(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.valid()) (void)fsync(fd.get());
}

// The temporary files of a replacement: "." + the file's name (at most 200 bytes of it) + "."
// + the six characters mkstemp picks.
std::string TemporaryPrefix(const std::string& name) { return "." + name.substr(0, 200) + "."; }

// The name written by a temporary file of a write: entry is "." + the name written (at most
// 200 bytes of it) + "." + six characters of mkstemp's. Empty for any other entry.
std::string_view WrittenNameOf(std::string_view entry) {
  if (entry.size() < 9 || entry.front() != '.' || entry[entry.size() - 7] != '.') return {};
  const std::string_view picked = entry.substr(entry.size() - 6);
  if (!std::all_of(picked.begin(), picked.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
      })) {
    return {};
  }
  return entry.substr(1, entry.size() - 8);
}

// How old a temporary file of a write must be before it counts as left behind.
constexpr std::chrono::minutes kStaleAfter{5};

// Removes what killed writes left in folder beside the files named: the temporary files of a
// replacement or a creation of each, and those of its backups (a backup's name carries its
// time, so a later write never has the same name; whichever is written next cleans up for all
// of them). Only files of this program's own temporary-name pattern, plain files of this user,
// unchanged for kStaleAfter and not locked (a write holds a lock on its temporary file while it
// writes it). Anything else stays.
void RemoveStaleTemporaries(const std::string& folder, std::span<const std::string> names) {
  struct CloseDir {
    void operator()(DIR* d) const { closedir(d); }
  };
  std::unique_ptr<DIR, CloseDir> dir(opendir(folder.c_str()));
  if (!dir) return;
  // A temporary file keeps at most 200 bytes of the name written.
  std::set<std::string, std::less<>> files;
  std::set<std::string, std::less<>> cut_files;
  for (const std::string& name : names) {
    const std::string_view file = BackedUpFile(name);
    files.emplace(file);
    cut_files.emplace(file.substr(0, 200));
  }
  const auto now = std::chrono::system_clock::now();
  while (const dirent* entry = readdir(dir.get())) {
    const std::string_view written = WrittenNameOf(entry->d_name);
    if (written.empty() ||
        (cut_files.count(written) == 0 && files.count(BackedUpFile(written)) == 0)) {
      continue;
    }
    struct stat info;
    if (fstatat(dirfd(dir.get()), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(info.st_mode) || info.st_uid != geteuid()) continue;
    const auto changed = std::chrono::system_clock::from_time_t(info.st_mtime);
    if (now - changed < kStaleAfter) continue;
    Descriptor fd(
        openat(dirfd(dir.get()), entry->d_name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (!fd.valid() || flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;
    (void)unlinkat(dirfd(dir.get()), entry->d_name, 0);
  }
}

// Whether this user may change the file: the system's own check, and, as the Windows
// read-only attribute does, no write bit at all means read-only even for the superuser.
int WriteRefusal(const std::string& target, const struct stat& info) {
  if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return errno;
  if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return EACCES;
  return 0;
}

// Writes content into a new file in folder, under a unique name made from name, with old's
// permissions and owner (or those of a new file when old is null), flushed unless it is one of
// a batch: its path, or the error, the file then removed.
Result<std::string> WriteTemporaryBeside(const std::string& folder, const std::string& name,
                                         std::string_view content, const struct stat* old,
                                         const std::string& reported_path,
                                         const WriteBatch* batch = nullptr) {
  if (batch == nullptr) RemoveStaleTemporaries(folder, {&name, 1});
  std::string temporary = folder + "/" + TemporaryPrefix(name) + "XXXXXX";
  Descriptor fd(mkostemp(temporary.data(), O_CLOEXEC));
  if (!fd.valid()) return SystemError(errno, NameInstead(reported_path, folder));
  (void)flock(fd.get(), LOCK_EX | LOCK_NB);  // marks it as being written, for the clean-up
  int error_number = FillReplacement(fd, content, old, batch);
  if (error_number == 0 && fd.Close() != 0) error_number = errno;
  if (error_number != 0) {
    unlink(temporary.c_str());
    return SystemError(error_number, reported_path);
  }
  return temporary;
}

// Writes content beside target under a unique name and renames it over target; old is the file
// it replaces, or null. The temporary file is removed on every failure, so only the old file or
// the new one is ever left.
Status WriteBesideAndRename(const std::string& target, std::string_view content,
                            const struct stat* old, const std::string& reported_path) {
  auto [folder, name] = SplitFolder(target);
  Result<std::string> temporary = WriteTemporaryBeside(folder, name, content, old, reported_path);
  if (!temporary.ok()) return temporary.error();
  if (rename(temporary->c_str(), target.c_str()) != 0) {
    const int error_number = errno;
    unlink(temporary->c_str());
    return SystemError(error_number, reported_path);
  }
  SyncFolder(folder);
  return {};
}

// What a replacement of a path writes: the file at the end of its links, and the file it
// replaces there, if any.
struct ReplaceTarget {
  std::string target;
  std::optional<struct stat> old;
};

// The target of a replacement of path. Only a regular file is replaced (after following
// links): a device, a FIFO or a folder is refused, and so is a file this user may not write
// (read-only), which stays untouched.
Result<ReplaceTarget> CheckReplaceable(const std::string& path, const std::string& reported_path) {
  Result<std::string> target = FinalTarget(path, reported_path);
  if (!target.ok()) return target.error();
  struct stat old;
  if (stat(target->c_str(), &old) != 0) {
    if (errno != ENOENT) return SystemError(errno, reported_path);
    return ReplaceTarget{std::move(*target), std::nullopt};
  }
  if (S_ISDIR(old.st_mode)) return SystemError(EISDIR, reported_path);
  if (!S_ISREG(old.st_mode)) return NotRegularError(NameInstead(reported_path, *target));
  if (int refusal = WriteRefusal(*target, old); refusal != 0) {
    return SystemError(refusal, reported_path);
  }
  return ReplaceTarget{std::move(*target), old};
}

// Writes content beside path's target under a unique name and renames it over the target.
Status ReplaceNativeFile(const std::string& path, std::string_view content,
                         const std::string& reported_path) {
  Result<ReplaceTarget> target = CheckReplaceable(path, reported_path);
  if (!target.ok()) return target.error();
  return WriteBesideAndRename(target->target, content, target->old ? &*target->old : nullptr,
                              reported_path);
}

// A new content of a batch, written beside its file and not yet renamed over it.
struct WrittenBeside {
  std::size_t index = 0;  // of the file in the batch
  std::string temporary;
  std::string target;
  std::string reported_path;
};

// Flushes the files written beside their targets to the disk: one syncfs for each file system
// they lie on (where it fails, each file on its own). A file that cannot be flushed is removed
// and left out, its outcome the failure.
void FlushWritten(std::vector<WrittenBeside>& written, std::vector<Status>& outcomes) {
  std::map<dev_t, std::vector<std::size_t>> by_device;
  std::vector<std::size_t> alone;  // flushed each on its own
  // The file system of each folder, looked up once per folder (none: not found).
  std::map<std::string, std::optional<dev_t>> devices;
  for (std::size_t i = 0; i < written.size(); ++i) {
    const std::string folder = SplitFolder(written[i].temporary).first;
    auto [known, added] = devices.try_emplace(folder);
    if (struct stat info; added && stat(folder.c_str(), &info) == 0) known->second = info.st_dev;
    if (known->second) {
      by_device[*known->second].push_back(i);
    } else {
      alone.push_back(i);
    }
  }
  for (const auto& [device, members] : by_device) {
    Descriptor any(OpenRetrying(written[members.front()].temporary, O_RDONLY | O_CLOEXEC));
    if (any.valid() && syncfs(any.get()) == 0) continue;
    alone.insert(alone.end(), members.begin(), members.end());
  }
  for (std::size_t i : alone) {
    Descriptor fd(OpenRetrying(written[i].temporary, O_RDONLY | O_CLOEXEC));
    if (fd.valid() && fsync(fd.get()) == 0) continue;
    outcomes[written[i].index] = SystemError(errno, written[i].reported_path);
    unlink(written[i].temporary.c_str());
  }
  std::erase_if(written,
                [&outcomes](const WrittenBeside& file) { return !outcomes[file.index].ok(); });
}

// ReplaceNativeFile for a batch: every content written beside its target, then all flushed
// together, then each renamed over its target, then each folder flushed once.
void ReplaceNativeFiles(std::span<const std::string> paths, std::span<const Replacement> files,
                        std::span<const std::string> reported_paths,
                        std::vector<Status>& outcomes) {
  std::vector<std::optional<ReplaceTarget>> targets(paths.size());
  std::map<std::string, std::vector<std::string>> names_by_folder;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (!outcomes[i].ok()) continue;
    Result<ReplaceTarget> target = CheckReplaceable(paths[i], reported_paths[i]);
    if (!target.ok()) {
      outcomes[i] = target.error();
      continue;
    }
    auto [folder, name] = SplitFolder(target->target);
    names_by_folder[folder].push_back(name);
    targets[i] = std::move(*target);
  }
  for (const auto& [folder, names] : names_by_folder) RemoveStaleTemporaries(folder, names);
  const WriteBatch batch{NewFileMode()};
  std::vector<WrittenBeside> written;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (!targets[i]) continue;
    const ReplaceTarget& target = *targets[i];
    auto [folder, name] = SplitFolder(target.target);
    Result<std::string> temporary =
        WriteTemporaryBeside(folder, name, files[i].content, target.old ? &*target.old : nullptr,
                             reported_paths[i], &batch);
    if (!temporary.ok()) {
      outcomes[i] = temporary.error();
      continue;
    }
    written.push_back({i, std::move(*temporary), target.target, reported_paths[i]});
  }
  FlushWritten(written, outcomes);
  std::set<std::string> folders;
  for (const WrittenBeside& file : written) {
    if (rename(file.temporary.c_str(), file.target.c_str()) != 0) {
      outcomes[file.index] = SystemError(errno, file.reported_path);
      unlink(file.temporary.c_str());
      continue;
    }
    folders.insert(SplitFolder(file.target).first);
  }
  for (const std::string& folder : folders) SyncFolder(folder);
}

// As ReplaceNativeFile, while this open file holds the old file (and its lock) to the end: the
// old file's descriptor is closed only after the rename, so that an open that waited for its
// lock finds the path naming the new file then, and opens that one (LockExclusive).
Status DescriptorRecordFile::ReplaceAndClose(std::string_view content) {
  Status replaced = [&]() -> Status {
    if (!fd_.valid()) return SystemError(EBADF, reported_path_);
    Result<std::string> target = FinalTarget(path_, reported_path_);
    if (!target.ok()) return target.error();
    struct stat old;
    if (fstat(fd_.get(), &old) != 0) return SystemError(errno, reported_path_);
    if (int refusal = WriteRefusal(*target, old); refusal != 0) {
      return SystemError(refusal, reported_path_);
    }
    return WriteBesideAndRename(*target, content, &old, reported_path_);
  }();
  Status closed = Close();
  return replaced.ok() ? closed : replaced;
}

// Gives the file `from` the name `to` as well, only when nothing has that name: a hard link,
// which fails when the name is taken; on a file system without hard links (FAT, some network
// shares), a rename that does not replace. 0 or the errno of the failure.
int NameWithoutReplacing(const std::string& from, const std::string& to) {
  if (link(from.c_str(), to.c_str()) == 0) return 0;
  const int error_number = errno;
  if (error_number != EPERM && error_number != EOPNOTSUPP && error_number != ENOSYS &&
      error_number != EMLINK) {
    return error_number;
  }
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  return errno == EINVAL ? error_number : errno;
}

// Writes content beside path under a unique name, flushes it, and then gives it path's name
// only when nothing has that name (kExists otherwise). The temporary file is removed whatever
// happens, so that only no file or the whole new one is ever found at path.
Status CreateNativeFile(const std::string& path, std::string_view content,
                        const std::string& reported_path) {
  struct stat info;
  if (lstat(path.c_str(), &info) == 0) return SystemError(EEXIST, reported_path);
  if (errno != ENOENT) return SystemError(errno, reported_path);
  auto [folder, name] = SplitFolder(path);
  if (name.empty()) return SystemError(EISDIR, reported_path);
  Result<std::string> temporary =
      WriteTemporaryBeside(folder, name, content, nullptr, reported_path);
  if (!temporary.ok()) return temporary.error();
  const int error_number = NameWithoutReplacing(*temporary, path);
  unlink(temporary->c_str());  // the other name of a link; nothing after a rename
  if (error_number != 0) return SystemError(error_number, reported_path);
  SyncFolder(folder);
  return {};
}

// Removes the file at path (a folder is refused), its folder not yet flushed.
Status UnlinkNativeFile(const std::string& path, const std::string& reported_path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return SystemError(errno, reported_path);
  if (S_ISDIR(info.st_mode)) return SystemError(EISDIR, reported_path);
  if (unlink(path.c_str()) != 0) return SystemError(errno, reported_path);
  return {};
}

// Removes the file at path and flushes its folder, so that it stays gone.
Status RemoveNativeFile(const std::string& path, const std::string& reported_path) {
  Status removed = UnlinkNativeFile(path, reported_path);
  if (removed.ok()) SyncFolder(SplitFolder(path).first);
  return removed;
}

// The regular files directly in folder, with their sizes and modification times (nanoseconds).
Result<std::vector<FolderEntry>> ListNativeFolder(const std::string& folder,
                                                  const std::string& reported_path) {
  Descriptor fd(OpenRetrying(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) return SystemError(errno, reported_path);
  DIR* dir = fdopendir(fd.get());
  if (dir == nullptr) return SystemError(errno, reported_path);
  const int dir_fd = fd.Release();  // closedir closes it now
  std::vector<FolderEntry> entries;
  while (const dirent* entry = readdir(dir)) {
    struct stat info;
    if (fstatat(dir_fd, entry->d_name, &info, 0) != 0 || !S_ISREG(info.st_mode)) continue;
    entries.push_back(
        {entry->d_name, static_cast<std::uint64_t>(info.st_size),
         static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec});
  }
  closedir(dir);
  return entries;
}

// Renames from to to, never over another file, and flushes both folders.
Status MoveNativeFile(const std::string& from, const std::string& to,
                      const std::string& reported_path) {
  struct stat info;
  if (lstat(from.c_str(), &info) != 0) return SystemError(errno, reported_path);
  if (S_ISDIR(info.st_mode)) return SystemError(EISDIR, reported_path);
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
    int error_number = errno;
    if (error_number != EINVAL && error_number != ENOSYS) {
      return SystemError(error_number, reported_path);
    }
    // A file system without the no-replace rename: a hard link, then the old name goes.
    error_number = NameWithoutReplacing(from, to);
    if (error_number != 0) return SystemError(error_number, reported_path);
    if (unlink(from.c_str()) != 0) return SystemError(errno, reported_path);
  }
  SyncFolder(SplitFolder(to).first);
  SyncFolder(SplitFolder(from).first);
  return {};
}

Status MakeNativeFolder(const std::string& path, const std::string& reported_path) {
  if (mkdir(path.c_str(), 0777) == 0) {
    SyncFolder(SplitFolder(path).first);
    return {};
  }
  const int error_number = errno;
  struct stat info;
  if (error_number == EEXIST && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return {};
  return SystemError(error_number, reported_path);
}

// The one implementation behind both views; they differ in how a path becomes native and in
// whether error texts name the native path (pointless when the caller gave that very path).
class PosixFileSystem : public FileSystem {
 public:
  PosixFileSystem(PathMapping mapping, bool show_native_paths)
      : mapping_(std::move(mapping)), show_native_paths_(show_native_paths) {}

  Result<std::string> ReadFile(std::string_view path) override {
    Result<std::string> native = mapping_(path);
    if (!native.ok()) return native.error();
    return ReadWhole(*native, ReportedPath(*native));
  }

  Status ReplaceWhole(std::string_view path, std::string_view content) override {
    Result<std::string> native = mapping_(path);
    if (!native.ok()) return native.error();
    return ReplaceNativeFile(*native, content, ReportedPath(*native));
  }

  Status CreateWhole(std::string_view path, std::string_view content) override {
    Result<std::string> native = mapping_(path);
    if (!native.ok()) return native.error();
    return CreateNativeFile(*native, content, ReportedPath(*native));
  }

  Status RemoveFile(std::string_view path) override {
    Result<std::string> native = mapping_(path);
    if (!native.ok()) return native.error();
    return RemoveNativeFile(*native, ReportedPath(*native));
  }

  std::vector<Status> ReplaceEach(std::span<const Replacement> files) override {
    std::vector<Status> outcomes(files.size());
    std::vector<std::string> natives(files.size());
    std::vector<std::string> reported(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
      Result<std::string> native = mapping_(files[i].path);
      if (!native.ok()) {
        outcomes[i] = native.error();
        continue;
      }
      natives[i] = std::move(*native);
      reported[i] = ReportedPath(natives[i]);
    }
    ReplaceNativeFiles(natives, files, reported, outcomes);
    return outcomes;
  }

  std::vector<Status> RemoveEach(std::span<const std::string> paths) override {
    std::vector<Status> outcomes;
    outcomes.reserve(paths.size());
    std::set<std::string> folders;
    for (const std::string& path : paths) {
      Result<std::string> native = mapping_(path);
      if (!native.ok()) {
        outcomes.push_back(native.error());
        continue;
      }
      outcomes.push_back(UnlinkNativeFile(*native, ReportedPath(*native)));
      if (outcomes.back().ok()) folders.insert(SplitFolder(*native).first);
    }
    for (const std::string& folder : folders) SyncFolder(folder);
    return outcomes;
  }

  Result<std::unique_ptr<InputFile>> OpenInput(std::string_view path) override {
    Result<std::string> native = mapping_(path);
    if (!native.ok()) return native.error();
    Result<Descriptor> fd = OpenForReading(*native, ReportedPath(*native));
    if (!fd.ok()) return fd.error();
    return std::unique_ptr<InputFile>(
        std::make_unique<PosixInputFile>(std::move(fd.value()), ReportedPath(*native)));
  }

  Result<std::unique_ptr<RecordFile>> OpenRecordFile(std::string_view path) override {
    Result<std::string> native = mapping_(path);
    if (!native.ok()) return native.error();
    return OpenRecords(*native, ReportedPath(*native));
  }

  bool IsFile(std::string_view path) override {
    Result<std::string> native = mapping_(path);
    struct stat info;
    return native.ok() && stat(native->c_str(), &info) == 0 && S_ISREG(info.st_mode);
  }

  Result<std::vector<FolderEntry>> ListFiles(std::string_view folder) override {
    Result<std::string> native = mapping_(folder);
    if (!native.ok()) return native.error();
    return ListNativeFolder(*native, ReportedPath(*native));
  }

  Status RenameFile(std::string_view from, std::string_view to) override {
    Result<std::string> native_from = mapping_(from);
    if (!native_from.ok()) return native_from.error();
    Result<std::string> native_to = mapping_(to);
    if (!native_to.ok()) return native_to.error();
    return MoveNativeFile(*native_from, *native_to, ReportedPath(*native_to));
  }

  Status MakeFolder(std::string_view path) override {
    Result<std::string> native = mapping_(path);
    if (!native.ok()) return native.error();
    return MakeNativeFolder(*native, ReportedPath(*native));
  }

 private:
  std::string ReportedPath(const std::string& native) const {
    return show_native_paths_ ? native : std::string();
  }

  PathMapping mapping_;
  bool show_native_paths_;
};

}  // namespace

std::unique_ptr<FileSystem> MakeHostFileSystem(WinePaths paths) {
  auto folders = std::make_shared<FolderCache>();
  PathMapping mapping = [paths = std::move(paths), folders](std::string_view path) {
    return paths.Resolve(path, folders.get());
  };
  return std::make_unique<PosixFileSystem>(std::move(mapping), true);
}

std::unique_ptr<FileSystem> MakeNativeFileSystem() {
  PathMapping mapping = [](std::string_view path) -> Result<std::string> {
    if (path.empty()) return ErrnoError(ENOENT);
    if (path.find('\0') != std::string_view::npos) return ErrnoError(EINVAL);
    return std::string(path);
  };
  return std::make_unique<PosixFileSystem>(std::move(mapping), false);
}

}  // namespace vexa::platform::posix
