#include "platform/win32/win32_instance_lock.h"

#include <windows.h>

#include "platform/instance_mutex_name.h"

namespace vexa::platform::win32 {

std::string CanonicalFolder(const std::string& folder) {
  std::string full(MAX_PATH, '\0');
  DWORD length =
      GetFullPathNameA(folder.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (length == 0) return folder;
  if (length >= full.size()) {
    full.resize(length);
    length = GetFullPathNameA(folder.c_str(), length, full.data(), nullptr);
    if (length == 0 || length >= full.size()) return folder;
  }
  full.resize(length);
  std::string long_name(full.size() + MAX_PATH, '\0');
  length = GetLongPathNameA(full.c_str(), long_name.data(), static_cast<DWORD>(long_name.size()));
  if (length == 0 || length >= long_name.size()) return full;
  long_name.resize(length);
  return long_name;
}

Win32InstanceLock::~Win32InstanceLock() {
  if (mutex_ != nullptr) CloseHandle(mutex_);
}

std::string InstanceMutexNameOf(const std::string& host_folder) {
  return InstanceMutexName(CanonicalFolder(host_folder));
}

void Win32InstanceLock::Release() {
  if (mutex_ == nullptr) return;
  CloseHandle(mutex_);  // the system removes the mutex with its last handle
  mutex_ = nullptr;
}

bool Win32InstanceLock::Acquire(std::string_view host_dir) {
  if (mutex_ != nullptr) return true;
  HANDLE mutex = CreateMutexA(nullptr, FALSE, InstanceMutexNameOf(std::string(host_dir)).c_str());
  DWORD code = GetLastError();
  if (mutex == nullptr) {
    // A mutex of that name made by another user's (or an elevated) instance cannot be opened:
    // it is there, so an instance runs. Any other failure cannot enforce the rule; the run goes
    // on rather than refusing every start.
    return code != ERROR_ACCESS_DENIED;
  }
  if (code == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    return false;
  }
  mutex_ = mutex;
  return true;
}

}  // namespace vexa::platform::win32
