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

namespace vexa::platform::posix {
namespace {

// A folder only this user can write to; /tmp itself is shared, so its subfolder is checked
// for its owner and mode before a lock file is placed in it.
std::string DefaultRuntimeDir() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime) {
    struct stat st {};
    if (stat(runtime, &st) == 0 && S_ISDIR(st.st_mode)) return runtime;
  }
  std::string dir = "/tmp/vexa-" + std::to_string(getuid());
  mkdir(dir.c_str(), 0700);
  struct stat st {};
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
      (st.st_mode & 077) != 0) {
    return {};
  }
  return dir;
}

std::string CanonicalPrefix(const std::string& prefix) {
  char resolved[PATH_MAX];
  if (realpath(prefix.c_str(), resolved) != nullptr) return resolved;
  return prefix;
}

// FNV-1a: a short, stable name for the prefix's path.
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

PosixInstanceLock::PosixInstanceLock(std::string prefix, std::string runtime_dir)
    : prefix_(std::move(prefix)), runtime_dir_(std::move(runtime_dir)) {}

PosixInstanceLock::~PosixInstanceLock() {
  if (fd_ >= 0) close(fd_);
}

std::string PosixInstanceLock::LockPath() const {
  std::string dir = runtime_dir_.empty() ? DefaultRuntimeDir() : runtime_dir_;
  if (dir.empty()) return {};
  return dir + "/vexa-" + HashName(CanonicalPrefix(prefix_)) + ".lock";
}

bool PosixInstanceLock::Acquire() {
  if (fd_ >= 0) return true;
  std::string path = LockPath();
  // Without a usable lock file the rule cannot be enforced; the run goes on rather than
  // refusing every start.
  if (path.empty()) return true;
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return true;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    bool held_elsewhere = errno == EWOULDBLOCK;
    close(fd);
    return !held_elsewhere;
  }
  fd_ = fd;
  return true;
}

}  // namespace vexa::platform::posix
