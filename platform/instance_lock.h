#pragma once
// The rule that one host installation runs one instance of the program at a time.

#include <string_view>

namespace vexa::platform {

class InstanceLock {
 public:
  virtual ~InstanceLock() = default;
  // Takes the instance lock of the host installation in host_dir (a host path, as the program
  // names the folder of TPA.INI) for the rest of this process's life, or until Release. Returns
  // false when another running instance holds it. The installation is told by its folder, however
  // it is reached: the backend resolves host_dir and keys the lock by the folder's canonical path.
  virtual bool Acquire(std::string_view host_dir) = 0;
  // Gives the lock back before the process ends (a resident program holds it only while it
  // works), so that another instance can take it. Nothing when it is not held.
  virtual void Release() = 0;
};

}  // namespace vexa::platform
