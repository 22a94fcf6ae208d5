#pragma once
// One instance per host installation: the programs started on one host folder see one
// another, whatever Wine prefix or path reaches the folder; those of separate installations do
// not. The lock is an advisory lock (flock) on a file named after the host folder's canonical
// native path, in the user's runtime folder (else a private folder under /tmp); the system
// drops it when the process ends, however it ends.

#include <string>
#include <string_view>
#include <vector>

#include "platform/instance_lock.h"
#include "platform/posix/wine_paths.h"

namespace vexa::platform::posix {

class PosixInstanceLock : public InstanceLock {
 public:
  // paths: resolves the host folder; runtime_dir: where lock files live (empty:
  // $XDG_RUNTIME_DIR, else a private folder under /tmp).
  explicit PosixInstanceLock(WinePaths paths, std::string runtime_dir = {});
  ~PosixInstanceLock() override;
  PosixInstanceLock(const PosixInstanceLock&) = delete;
  PosixInstanceLock& operator=(const PosixInstanceLock&) = delete;

  // Tries the lock folders in turn; when none can hold a lock file, says so on standard error
  // and goes on without the lock rather than refusing every start.
  bool Acquire(std::string_view host_dir) override;
  void Release() override;

  // The name of the lock file for a host folder (without its folder).
  std::string LockName(std::string_view host_dir) const;
  // The folders a lock file is tried in, in order.
  std::vector<std::string> LockFolders() const;

 private:
  WinePaths paths_;
  std::string runtime_dir_;
  int fd_ = -1;
};

}  // namespace vexa::platform::posix
