#include "platform/posix/inotify_folder_watch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <functional>
#include <limits>
#include <utility>

#include "platform/posix/posix_errors.h"

namespace vexa::platform::posix {
namespace {

using PathMapping = std::function<Result<std::string>(std::string_view)>;

// What a watch is told: every change of a file's content or name in the folder, and the end of
// the folder itself.
constexpr std::uint32_t kWatchedEvents = IN_CREATE | IN_CLOSE_WRITE | IN_MODIFY | IN_MOVED_TO |
                                         IN_MOVED_FROM | IN_DELETE | IN_ATTRIB | IN_DELETE_SELF |
                                         IN_MOVE_SELF | IN_ONLYDIR;
// The events after which the watch is gone: the folder removed, moved or unmounted.
constexpr std::uint32_t kEndEvents = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED;

Error WatchEnded() {
  return Error{ErrorKind::kNotFound, "the watched folder was removed, moved or unmounted"};
}

class InotifyFolderWatch : public FolderWatch {
 public:
  InotifyFolderWatch(int fd, int wake) : fd_(fd), wake_(wake) {}
  ~InotifyFolderWatch() override { close(fd_); }
  InotifyFolderWatch(const InotifyFolderWatch&) = delete;
  InotifyFolderWatch& operator=(const InotifyFolderWatch&) = delete;

  Result<std::vector<FolderChange>> Wait(std::chrono::milliseconds limit) override {
    if (ended_) return WatchEnded();
    // The wake descriptor is never read: once readable it ends every later wait at once too.
    pollfd ready[2] = {{fd_, POLLIN, 0}, {wake_, POLLIN, 0}};
    const int timeout =
        static_cast<int>(std::clamp<long long>(limit.count(), 0, std::numeric_limits<int>::max()));
    const int polled = poll(ready, wake_ >= 0 ? 2 : 1, timeout);
    if (polled < 0 && errno == EINTR) return std::vector<FolderChange>();  // a signal came
    if (polled < 0) return ErrnoError(errno);
    if ((ready[0].revents & POLLIN) == 0) return std::vector<FolderChange>();
    return ReadChanges();
  }

 private:
  Result<std::vector<FolderChange>> ReadChanges() {
    alignas(inotify_event) char buffer[64 * 1024];
    const ssize_t got = read(fd_, buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return std::vector<FolderChange>();
    if (got < 0) return ErrnoError(errno);
    std::vector<FolderChange> changes;
    // Events vary in length: the step is the header plus len, which counts the name and the null
    // bytes that pad it. For "A.PRG" the kernel gives len 16, so at moves on by 32 bytes and
    // strnlen finds the 5 that count.
    for (ssize_t at = 0; at < got;) {
      inotify_event event;
      std::memcpy(&event, buffer + at, sizeof event);
      const char* name = buffer + at + sizeof event;
      at += static_cast<ssize_t>(sizeof event + event.len);
      // An overflow event belongs to no watch and carries no name. Events were lost, so an unnamed
      // kRescan stands in for them.
      if ((event.mask & IN_Q_OVERFLOW) != 0) {
        changes.push_back({FolderChangeKind::kRescan, {}});
      } else if ((event.mask & kEndEvents) != 0) {
        ended_ = true;
      } else if (event.len > 0) {
        changes.push_back({FolderChangeKind::kFile, std::string(name, strnlen(name, event.len))});
      }
    }
    // The folder's end outweighs changes read along with it: they are dropped, and ended_ makes
    // later waits fail before they poll.
    if (ended_) return WatchEnded();
    return changes;
  }

  int fd_;
  int wake_;
  bool ended_ = false;
};

class InotifyFolderWatcher : public FolderWatcher {
 public:
  InotifyFolderWatcher(PathMapping mapping, int wake) : mapping_(std::move(mapping)), wake_(wake) {}

  Result<std::unique_ptr<FolderWatch>> Watch(std::string_view folder) override {
    Result<std::string> native = mapping_(folder);
    if (!native.ok()) return native.error();
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) return ErrnoError(errno);
    if (inotify_add_watch(fd, native->c_str(), kWatchedEvents) < 0) {
      const int error_number = errno;
      close(fd);
      return ErrnoError(error_number);
    }
    return std::unique_ptr<FolderWatch>(std::make_unique<InotifyFolderWatch>(fd, wake_));
  }

 private:
  PathMapping mapping_;
  int wake_;
};

}  // namespace

std::unique_ptr<FolderWatcher> MakeHostFolderWatcher(WinePaths paths, int wake_descriptor) {
  return std::make_unique<InotifyFolderWatcher>(
      [paths = std::move(paths)](std::string_view path) { return paths.Resolve(path); },
      wake_descriptor);
}

std::unique_ptr<FolderWatcher> MakeNativeFolderWatcher(int wake_descriptor) {
  return std::make_unique<InotifyFolderWatcher>(
      [](std::string_view path) -> Result<std::string> {
        if (path.empty() || path.find('\0') != std::string_view::npos) return ErrnoError(ENOENT);
        return std::string(path);
      },
      wake_descriptor);
}

}  // namespace vexa::platform::posix
