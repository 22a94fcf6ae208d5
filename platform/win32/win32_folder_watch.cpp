#include "platform/win32/win32_folder_watch.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/win32_errors.h"
#include "platform/win32/win32_stop_event.h"

namespace vexa::platform::win32 {
namespace {

constexpr DWORD kNotifyFilter =
    FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE;

Error WatchEnded() {
  return Error{ErrorKind::kNotFound, "the watched folder was removed, moved or is unreachable"};
}

// A file name of a change (UTF-16) in the ANSI code page, as the "A" file functions name it.
std::string AnsiName(const WCHAR* name, int length) {
  // The first call only measures. The length is explicit, so no terminator is needed or counted; a
  // failed conversion gives 0 and so an empty name.
  const int size = WideCharToMultiByte(CP_ACP, 0, name, length, nullptr, 0, nullptr, nullptr);
  std::string ansi(static_cast<std::size_t>(std::max(size, 0)), '\0');
  if (size > 0) WideCharToMultiByte(CP_ACP, 0, name, length, ansi.data(), size, nullptr, nullptr);
  return ansi;
}

class Win32FolderWatch : public FolderWatch {
 public:
  // Takes over both handles. The size is rounded up to whole DWORDs: 510 bytes give 513 / 4 = 128
  // elements, which is 512 bytes.
  Win32FolderWatch(HANDLE folder, HANDLE event, std::size_t buffer_bytes)
      : folder_(folder), event_(event), buffer_((buffer_bytes + 3) / 4) {}
  ~Win32FolderWatch() override {
    if (pending_) {
      CancelIo(folder_);
      DWORD ignored = 0;
      // Cancelling only asks the read to stop. Waiting for it keeps the buffer and the OVERLAPPED
      // alive until Windows no longer writes to them.
      GetOverlappedResult(folder_, &overlapped_, &ignored, TRUE);
    }
    CloseHandle(folder_);
    CloseHandle(event_);
  }
  Win32FolderWatch(const Win32FolderWatch&) = delete;
  Win32FolderWatch& operator=(const Win32FolderWatch&) = delete;

  // Starts the first read, so that changes from now on are kept.
  Status Start() { return Issue(); }

  Result<std::vector<FolderChange>> Wait(std::chrono::milliseconds limit) override {
    if (ended_) return WatchEnded();
    if (!pending_) {
      if (Status issued = Issue(); !issued.ok()) return Ended();
    }
    const DWORD timeout = static_cast<DWORD>(std::clamp<long long>(limit.count(), 0, 0x7FFFFFFE));
    // A request to stop or a wake ends the wait at once, with no changes; changes that came too
    // are told first (the lower index wins).
    HANDLE events[3] = {event_};
    DWORD count = 1;
    for (void* other : {ProcessStopEvent(), ProcessWakeEvent()}) {
      if (other != nullptr) events[count++] = static_cast<HANDLE>(other);
    }
    const DWORD waited = WaitForMultipleObjects(count, events, FALSE, timeout);
    if (waited == WAIT_TIMEOUT || (waited > WAIT_OBJECT_0 && waited < WAIT_OBJECT_0 + count)) {
      return std::vector<FolderChange>();
    }
    if (waited != WAIT_OBJECT_0) return LastError();
    pending_ = false;
    DWORD bytes = 0;
    if (!GetOverlappedResult(folder_, &overlapped_, &bytes, FALSE)) {
      // The changes did not fit the buffer: they are lost, the folder is still watched.
      if (GetLastError() == ERROR_NOTIFY_ENUM_DIR) return Overflowed();
      return Ended();
    }
    if (bytes == 0) return Overflowed();
    return Changes(bytes);
  }

 private:
  // The buffer, the OVERLAPPED and the event are reused by each read, so this may run only while
  // no read is pending.
  Status Issue() {
    std::memset(&overlapped_, 0, sizeof overlapped_);
    overlapped_.hEvent = event_;
    ResetEvent(event_);
    if (!ReadDirectoryChangesW(folder_, buffer_.data(), static_cast<DWORD>(buffer_.size() * 4),
                               FALSE, kNotifyFilter, nullptr, &overlapped_, nullptr)) {
      return LastError();
    }
    pending_ = true;
    return {};
  }

  Result<std::vector<FolderChange>> Ended() {
    ended_ = true;
    return WatchEnded();
  }

  static std::vector<FolderChange> Overflowed() {
    return {FolderChange{FolderChangeKind::kRescan, {}}};
  }

  // Walks the chain of variable-length entries. The action of an entry is not looked at, so a
  // creation, a removal and both names of a rename all become kFile, and one name can occur
  // several times.
  std::vector<FolderChange> Changes(DWORD bytes) {
    std::vector<FolderChange> changes;
    const char* base = reinterpret_cast<const char*>(buffer_.data());
    for (DWORD at = 0; at < bytes;) {
      const auto* info = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(base + at);
      // FileNameLength counts bytes and the name has no terminator: 24 bytes are 12 UTF-16 units.
      changes.push_back(
          {FolderChangeKind::kFile,
           AnsiName(info->FileName, static_cast<int>(info->FileNameLength / sizeof(WCHAR)))});
      if (info->NextEntryOffset == 0) break;
      // The offset is relative to the current entry, not to the start of the buffer.
      at += info->NextEntryOffset;
    }
    return changes;
  }

  HANDLE folder_;
  HANDLE event_;
  std::vector<DWORD> buffer_;  // DWORD-aligned, as the call requires
  OVERLAPPED overlapped_{};
  bool pending_ = false;
  bool ended_ = false;
};

class Win32FolderWatcher : public FolderWatcher {
 public:
  explicit Win32FolderWatcher(std::size_t buffer_bytes) : buffer_bytes_(buffer_bytes) {}

  Result<std::unique_ptr<FolderWatch>> Watch(std::string_view folder) override {
    const std::string path(folder);
    // Shared for deleting too, so that the watch does not keep the folder from being removed.
    HANDLE handle = CreateFileA(
        path.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return LastError(path);
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (event == nullptr) {
      Error error = LastError();
      CloseHandle(handle);
      return error;
    }
    auto watch = std::make_unique<Win32FolderWatch>(handle, event, buffer_bytes_);
    // On failure the watch is destroyed here, and its destructor closes both handles.
    if (Status started = watch->Start(); !started.ok()) return started.error();
    return std::unique_ptr<FolderWatch>(std::move(watch));
  }

 private:
  std::size_t buffer_bytes_;
};

}  // namespace

std::unique_ptr<FolderWatcher> MakeWin32FolderWatcher(std::size_t buffer_bytes) {
  return std::make_unique<Win32FolderWatcher>(buffer_bytes);
}

}  // namespace vexa::platform::win32
