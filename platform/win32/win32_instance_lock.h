#pragma once
// One instance per host installation on Windows: a named mutex whose name comes from the host
// folder (InstanceMutexName of its canonical form: full, with long names). The system removes
// the mutex when the last process holding it ends, however it ends.

#include <string>

#include "platform/instance_lock.h"

namespace vexa::platform::win32 {

class Win32InstanceLock : public InstanceLock {
 public:
  // host_folder: the folder of the host installation, in any spelling.
  explicit Win32InstanceLock(std::string host_folder);
  ~Win32InstanceLock() override;
  Win32InstanceLock(const Win32InstanceLock&) = delete;
  Win32InstanceLock& operator=(const Win32InstanceLock&) = delete;

  bool Acquire() override;

  // The mutex's name for the folder.
  std::string MutexName() const;

 private:
  std::string host_folder_;
  void* mutex_ = nullptr;  // the mutex handle, held until this object or the process ends
};

// The canonical form of a folder: its full path with long names (GetFullPathNameA, then
// GetLongPathNameA where the folder exists), so that "C:\WINNER~1" and "C:\Winner90\." are one.
std::string CanonicalFolder(const std::string& folder);

}  // namespace vexa::platform::win32
