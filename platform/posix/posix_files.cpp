#include "platform/posix/posix_files.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <utility>

#include "platform/posix/posix_errors.h"

namespace vexa::platform::posix {
namespace {

// Turns a path given to the file system into a native one.
using PathMapping = std::function<Result<std::string>(std::string_view)>;

// An errno failure; the native path follows the system's text when shown is not empty.
Error SystemError(int error_number, const std::string& shown) {
  return shown.empty() ? ErrnoError(error_number) : ErrnoError(error_number, shown);
}

// In an error about another path than the one asked for: that path, when paths are shown.
std::string NameInstead(const std::string& shown, const std::string& path) {
  return shown.empty() ? std::string() : path;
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

// Opens path for reading; a folder is refused with "Is a directory".
Result<Descriptor> OpenForReading(const std::string& path, const std::string& shown) {
  Descriptor fd(OpenRetrying(path, O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return SystemError(errno, shown);
  struct stat info;
  if (fstat(fd.get(), &info) != 0) return SystemError(errno, shown);
  if (S_ISDIR(info.st_mode)) return SystemError(EISDIR, shown);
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
  PosixInputFile(Descriptor fd, std::string shown) : fd_(std::move(fd)), shown_(std::move(shown)) {
    posix_fadvise(fd_.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
  }

  Result<std::size_t> Read(std::span<char> out) override {
    ssize_t count = ReadSome(fd_.get(), out);
    if (count < 0) return SystemError(errno, shown_);
    return static_cast<std::size_t>(count);
  }

 private:
  Descriptor fd_;
  std::string shown_;
};

// A file of records served from a shared memory mapping of the whole file: reading or writing
// a record inside the file is a memcpy, with no system call per record, and only changes
// blocks the file already has, so it cannot fail for a full disk; growing goes through pwrite,
// which can, and then the mapping follows. Moves go a page at a time through the descriptor.
// (Like any mapping, this assumes no other program shortens the file while it is open.)
class MappedRecordFile : public RecordFile {
 public:
  MappedRecordFile(Descriptor fd, std::string shown)
      : fd_(std::move(fd)), shown_(std::move(shown)) {}
  ~MappedRecordFile() override { (void)Close(); }

  // Maps the file's current content (an empty file is mapped once it grows).
  Status MapExisting(std::size_t size) {
    if (size == 0) return {};
    if (Status status = Remap(size); !status.ok()) return status;
    size_ = size;
    return {};
  }

  std::uint64_t Size() const override { return size_; }

  Status Read(std::uint64_t offset, std::span<char> out) override {
    if (!fd_.valid()) return SystemError(EBADF, shown_);
    if (offset > size_ || out.size() > size_ - offset) {
      return Error{ErrorKind::kIo, "read past the end of the file"};
    }
    if (!out.empty()) std::memcpy(out.data(), map_ + offset, out.size());
    return {};
  }

  Status Write(std::uint64_t offset, std::span<const char> data) override {
    if (!fd_.valid()) return SystemError(EBADF, shown_);
    if (offset > size_) return Error{ErrorKind::kInvalid, "write beyond the end"};
    std::size_t inside = std::min<std::size_t>(data.size(), size_ - offset);
    if (inside < data.size()) {
      if (Status status = Grow(data.subspan(inside)); !status.ok()) return status;
    }
    if (inside > 0) std::memcpy(map_ + offset, data.data(), inside);
    return {};
  }

  // Moves through the descriptor, a page of the file at a time from the end downwards, not
  // through the mapping: the system copies each page into the file whole, so a program killed
  // midway stops between two pages, and on some machines (virtual ones) the first touch of each
  // page of a fresh mapping costs more than copying it. The mapping sees every change, as the
  // system keeps one cache of the file's pages for both.
  Status MoveUp(std::uint64_t from, std::uint64_t length, std::uint64_t by) override {
    if (!fd_.valid()) return SystemError(EBADF, shown_);
    if (length == 0 || by == 0) return {};
    if (from + by + length > size_) return Error{ErrorKind::kInvalid, "move beyond the end"};
    const auto page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    page_.resize(static_cast<std::size_t>(page));
    // The bytes to move are read kReadAhead at a time, downwards: every step reads below all
    // that the steps before it wrote, so what was read ahead is still what the file holds.
    constexpr std::uint64_t kReadAhead = std::uint64_t{64} << 10;
    window_.resize(static_cast<std::size_t>(kReadAhead));
    std::uint64_t window_begin = 0;
    std::uint64_t window_end = 0;
    auto read = [&](std::uint64_t offset, std::span<char> out) -> Status {
      if (offset < window_begin || offset + out.size() > window_end) {
        window_end = offset + out.size();
        window_begin = window_end - std::min(window_end - from, kReadAhead);
        const std::span<char> window(window_.data(), window_end - window_begin);
        if (Status status = ReadAt(window_begin, window); !status.ok()) return status;
      }
      std::memcpy(out.data(), window_.data() + (offset - window_begin), out.size());
      return {};
    };
    return MoveUpInSteps(
        from, length, by, 0, page, page_, read,
        [this](std::uint64_t offset, std::span<const char> data) { return WriteAt(offset, data); });
  }

  Status Close() override {
    if (!fd_.valid()) return {};
    int error_number = 0;
    if (map_ != nullptr && munmap(map_, size_) != 0) error_number = errno;
    map_ = nullptr;
    if (fd_.Close() != 0 && error_number == 0) error_number = errno;
    if (error_number != 0) return SystemError(error_number, shown_);
    return {};
  }

 private:
  // Appends tail at the end of the file and maps the longer file. On any failure the file is
  // cut back to its old length, so it stays as it was.
  Status Grow(std::span<const char> tail) {
    const std::size_t old_size = size_;
    std::size_t written = 0;
    int error_number = 0;
    while (written < tail.size() && error_number == 0) {
      ssize_t count = pwrite(fd_.get(), tail.data() + written, tail.size() - written,
                             static_cast<off_t>(old_size + written));
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0) error_number = count < 0 ? errno : ENOSPC;
      if (count > 0) written += static_cast<std::size_t>(count);
    }
    Status status = error_number == 0 ? Remap(old_size + tail.size())
                                      : Status(SystemError(error_number, shown_));
    if (!status.ok()) {
      // Cutting back only drops bytes this write added; if even that fails, the old records
      // are still all there, followed by part of the new one.
      (void)ftruncate(fd_.get(), static_cast<off_t>(old_size));
      return status;
    }
    size_ = old_size + tail.size();
    return {};
  }

  // Reads or writes exactly the bytes asked for at offset through the descriptor.
  Status ReadAt(std::uint64_t offset, std::span<char> out) {
    for (std::size_t done = 0; done < out.size();) {
      ssize_t count =
          pread(fd_.get(), out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
      if (count < 0 && errno == EINTR) continue;
      if (count < 0) return SystemError(errno, shown_);
      if (count == 0) return Error{ErrorKind::kIo, "read past the end of the file"};
      done += static_cast<std::size_t>(count);
    }
    return {};
  }
  Status WriteAt(std::uint64_t offset, std::span<const char> data) {
    for (std::size_t done = 0; done < data.size();) {
      ssize_t count = pwrite(fd_.get(), data.data() + done, data.size() - done,
                             static_cast<off_t>(offset + done));
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0) return SystemError(count < 0 ? errno : ENOSPC, shown_);
      done += static_cast<std::size_t>(count);
    }
    return {};
  }

  // Maps the first new_size bytes of the file in place of the current mapping, which stays
  // valid when this fails.
  Status Remap(std::size_t new_size) {
    void* address;
    if (map_ == nullptr) {
      address = mmap(nullptr, new_size, PROT_READ | PROT_WRITE, MAP_SHARED, fd_.get(), 0);
    } else {
#if defined(__linux__)
      address = mremap(map_, size_, new_size, MREMAP_MAYMOVE);
#else
      address = mmap(nullptr, new_size, PROT_READ | PROT_WRITE, MAP_SHARED, fd_.get(), 0);
      if (address != MAP_FAILED) munmap(map_, size_);
#endif
    }
    if (address == MAP_FAILED) return SystemError(errno, shown_);
    map_ = static_cast<char*>(address);
    return {};
  }

  Descriptor fd_;
  std::string shown_;
  char* map_ = nullptr;
  std::size_t size_ = 0;      // the file's length, and the mapping's
  std::vector<char> page_;    // one page, for the moves
  std::vector<char> window_;  // the bytes a move has read ahead
};

Result<std::unique_ptr<RecordFile>> OpenRecords(const std::string& path, const std::string& shown) {
  Descriptor fd(OpenRetrying(path, O_RDWR | O_CREAT | O_CLOEXEC, 0666));
  if (!fd.valid()) return SystemError(errno, shown);
  struct stat info;
  if (fstat(fd.get(), &info) != 0) return SystemError(errno, shown);
  if (S_ISDIR(info.st_mode)) return SystemError(EISDIR, shown);
  if (!S_ISREG(info.st_mode)) return SystemError(EINVAL, shown);
  if (static_cast<std::uint64_t>(info.st_size) > std::numeric_limits<std::size_t>::max()) {
    return SystemError(EFBIG, shown);
  }
  auto file = std::make_unique<MappedRecordFile>(std::move(fd), shown);
  if (Status status = file->MapExisting(static_cast<std::size_t>(info.st_size)); !status.ok()) {
    return status.error();
  }
  return std::unique_ptr<RecordFile>(std::move(file));
}

Result<std::string> ReadWhole(const std::string& path, const std::string& shown) {
  Result<Descriptor> fd = OpenForReading(path, shown);
  if (!fd.ok()) return fd.error();
  std::string content;
  char block[65536];
  while (true) {
    ssize_t count = ReadSome(fd->get(), block);
    if (count < 0) return SystemError(errno, shown);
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

Result<std::string> ReadLink(const std::string& path, const std::string& shown) {
  std::string target(256, '\0');
  while (true) {
    ssize_t count = readlink(path.c_str(), target.data(), target.size());
    if (count < 0) return SystemError(errno, NameInstead(shown, path));
    if (static_cast<std::size_t>(count) < target.size()) {
      target.resize(static_cast<std::size_t>(count));
      return target;
    }
    target.resize(target.size() * 2);
  }
}

// The file that a write to path replaces: symbolic links followed to their last target,
// which need not exist; the folder it lies in must. The folder is given by its real path.
Result<std::string> FinalTarget(std::string path, const std::string& shown) {
  for (int links = 0;; ++links) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) {
      if (errno == ENOENT) break;
      return SystemError(errno, NameInstead(shown, path));
    }
    if (!S_ISLNK(info.st_mode)) break;
    if (links == 40) return SystemError(ELOOP, NameInstead(shown, path));
    Result<std::string> link = ReadLink(path, shown);
    if (!link.ok()) return link.error();
    path = link->front() == '/' ? *link : SplitFolder(path).first + "/" + *link;
  }
  auto [folder, name] = SplitFolder(path);
  if (name.empty()) return SystemError(EISDIR, NameInstead(shown, path));
  std::unique_ptr<char, decltype(&std::free)> real(realpath(folder.c_str(), nullptr), &std::free);
  if (!real) return SystemError(errno, NameInstead(shown, folder));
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

// Fills the new file and gives it the old file's permissions (and owner, where allowed);
// 0 or the errno of the first failure.
int FillReplacement(Descriptor& fd, std::string_view content, const struct stat* old) {
  if (int error_number = WriteAll(fd.get(), content); error_number != 0) return error_number;
  if (fsync(fd.get()) != 0) return errno;
  mode_t mode = old != nullptr ? (old->st_mode & 07777) : NewFileMode();
  if (fchmod(fd.get(), mode) != 0) return errno;
  if (old != nullptr) (void)fchown(fd.get(), old->st_uid, old->st_gid);  // only root can
  return fd.Close() != 0 ? errno : 0;
}

// Flushes a folder's entries, so that a rename in it survives a power cut.
void SyncFolder(const std::string& folder) {
  Descriptor fd(OpenRetrying(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.valid()) (void)fsync(fd.get());
}

// Writes content beside target under a unique name and renames it over target. The temporary
// file is removed on every failure, so only the old file or the new one is ever left.
Status ReplaceNativeFile(const std::string& path, std::string_view content,
                         const std::string& shown) {
  Result<std::string> target = FinalTarget(path, shown);
  if (!target.ok()) return target.error();
  struct stat old;
  bool exists = stat(target->c_str(), &old) == 0;
  if (!exists && errno != ENOENT) return SystemError(errno, shown);
  if (exists && S_ISDIR(old.st_mode)) return SystemError(EISDIR, shown);

  auto [folder, name] = SplitFolder(*target);
  std::string temporary = folder + "/." + name.substr(0, 200) + ".XXXXXX";
  Descriptor fd(mkostemp(temporary.data(), O_CLOEXEC));
  if (!fd.valid()) return SystemError(errno, NameInstead(shown, folder));
  int error_number = FillReplacement(fd, content, exists ? &old : nullptr);
  if (error_number == 0 && rename(temporary.c_str(), target->c_str()) != 0) error_number = errno;
  if (error_number != 0) {
    unlink(temporary.c_str());
    return SystemError(error_number, shown);
  }
  SyncFolder(folder);
  return {};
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
    return ReadWhole(*native, Shown(*native));
  }

  Status ReplaceWhole(std::string_view path, std::string_view content) override {
    Result<std::string> native = mapping_(path);
    if (!native.ok()) return native.error();
    return ReplaceNativeFile(*native, content, Shown(*native));
  }

  Result<std::unique_ptr<InputFile>> OpenInput(std::string_view path) override {
    Result<std::string> native = mapping_(path);
    if (!native.ok()) return native.error();
    Result<Descriptor> fd = OpenForReading(*native, Shown(*native));
    if (!fd.ok()) return fd.error();
    return std::unique_ptr<InputFile>(
        std::make_unique<PosixInputFile>(std::move(fd.value()), Shown(*native)));
  }

  Result<std::unique_ptr<RecordFile>> OpenRecordFile(std::string_view path) override {
    Result<std::string> native = mapping_(path);
    if (!native.ok()) return native.error();
    return OpenRecords(*native, Shown(*native));
  }

  bool IsFile(std::string_view path) override {
    Result<std::string> native = mapping_(path);
    struct stat info;
    return native.ok() && stat(native->c_str(), &info) == 0 && S_ISREG(info.st_mode);
  }

 private:
  std::string Shown(const std::string& native) const {
    return show_native_paths_ ? native : std::string();
  }

  PathMapping mapping_;
  bool show_native_paths_;
};

}  // namespace

std::unique_ptr<FileSystem> MakeHostFileSystem(WinePaths paths) {
  PathMapping mapping = [paths = std::move(paths)](std::string_view path) {
    return paths.Resolve(path);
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
