#pragma once
// One instance per host installation: the programs of one Wine prefix see one another, those
// of separate prefixes do not. The lock is an advisory lock (flock) on a file named after the
// prefix, in the user's runtime folder; the system drops it when the process ends, however it
// ends.

#include <string>

#include "platform/instance_lock.h"

namespace vexa::platform::posix {

class PosixInstanceLock : public InstanceLock {
 public:
  // prefix: the Wine prefix of the host installation; runtime_dir: where lock files live
  // (empty: $XDG_RUNTIME_DIR, else a private folder under /tmp).
  explicit PosixInstanceLock(std::string prefix, std::string runtime_dir = {});
  ~PosixInstanceLock() override;
  PosixInstanceLock(const PosixInstanceLock&) = delete;
  PosixInstanceLock& operator=(const PosixInstanceLock&) = delete;

  bool Acquire() override;

  // The lock file used for the prefix.
  std::string LockPath() const;

 private:
  std::string prefix_;
  std::string runtime_dir_;
  int fd_ = -1;
};

}  // namespace vexa::platform::posix
