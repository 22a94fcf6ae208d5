#include "platform/posix/posix_instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vexa::platform::posix {
namespace {

// A folder only this user can write to; /tmp itself is shared, so its subfolder is checked
// for its owner and mode before a lock file is placed in it. Empty when it cannot be had.
std::string PrivateTemporaryDir() {
  std::string dir = "/tmp/vexa-" + std::to_string(getuid());
  mkdir(dir.c_str(), 0700);
  struct stat st {};
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
      (st.st_mode & 077) != 0) {
    return {};
  }
  return dir;
}

std::string Canonical(const std::string& path) {
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) != nullptr) return resolved;
  return path;
}

// FNV-1a: a short, stable name for a folder's path.
std::string HashName(const std::string& text) {
  std::uint64_t hash = 1469598103934665603ULL;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ULL;
  }
  char buffer[17];
  std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(hash));
  return buffer;
}

}  // namespace

PosixInstanceLock::PosixInstanceLock(WinePaths paths, std::string runtime_dir)
    : paths_(std::move(paths)), runtime_dir_(std::move(runtime_dir)) {}

PosixInstanceLock::~PosixInstanceLock() {
  if (fd_ >= 0) close(fd_);
}

std::string PosixInstanceLock::LockName(std::string_view host_dir) const {
  // The installation is its folder: the canonical native path, whichever prefix, drive or
  // link leads to it. A host folder that does not resolve is named by prefix and text.
  Result<std::string> native = paths_.Resolve(host_dir);
  std::string key =
      native.ok() ? Canonical(*native) : Canonical(paths_.prefix()) + "\n" + std::string(host_dir);
  return "vexa-" + HashName(key) + ".lock";
}

std::vector<std::string> PosixInstanceLock::LockFolders() const {
  std::vector<std::string> folders;
  if (!runtime_dir_.empty()) {
    folders.push_back(runtime_dir_);
  } else if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime) {
    folders.emplace_back(runtime);
  }
  if (std::string dir = PrivateTemporaryDir(); !dir.empty()) folders.push_back(std::move(dir));
  return folders;
}

void PosixInstanceLock::Release() {
  if (fd_ < 0) return;
  close(fd_);  // the lock goes with the last descriptor of the open file
  fd_ = -1;
}

bool PosixInstanceLock::Acquire(std::string_view host_dir) {
  if (fd_ >= 0) return true;
  const std::string name = LockName(host_dir);
  int last_error = ENOENT;
  for (const std::string& folder : LockFolders()) {
    std::string path = folder;
    path.append("/").append(name);
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
      last_error = errno;
      continue;  // this folder cannot hold it: the next one
    }
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      fd_ = fd;
      return true;
    }
    last_error = errno;
    close(fd);
    if (last_error == EWOULDBLOCK) return false;  // another instance holds it
  }
  // Without a usable lock file the rule cannot be enforced; the run goes on rather than
  // refusing every start, and says so. (The index update is serialised on the index itself.)
  std::fprintf(stderr, "Vexa: no instance lock could be made (%s); running without it\n",
               std::strerror(last_error));
  return true;
}

}  // namespace vexa::platform::posix
