#pragma once
// One instance per host installation on Windows: a named mutex whose name comes from the host
// folder (InstanceMutexName of its canonical form: full, with long names). The system removes
// the mutex when the last process holding it ends, however it ends.

#include <string>

#include "platform/instance_lock.h"

namespace vexa::platform::win32 {

class Win32InstanceLock : public InstanceLock {
 public:
  Win32InstanceLock() = default;
  ~Win32InstanceLock() override;
  Win32InstanceLock(const Win32InstanceLock&) = delete;
  Win32InstanceLock& operator=(const Win32InstanceLock&) = delete;

  // host_dir: the folder of the host installation, in any spelling (on Windows a host path is
  // this machine's own path).
  bool Acquire(std::string_view host_dir) override;
  void Release() override;

 private:
  void* mutex_ = nullptr;  // the mutex handle, held until this object or the process ends
};

// The mutex's name for a host folder in any spelling.
std::string InstanceMutexNameOf(const std::string& host_folder);

// The canonical form of a folder: its full path with long names (GetFullPathNameA, then
// GetLongPathNameA where the folder exists), so that "C:\WINNER~1" and "C:\Winner90\." are one.
std::string CanonicalFolder(const std::string& folder);

}  // namespace vexa::platform::win32
