#pragma once
// Waiting for something to happen to files, by inotify and within a time limit on the steady
// clock: a file of a folder written until a condition on it holds, a file opened. Only tests
// include this (Linux).

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

namespace vexa::test {

// An inotify watch of one path (a file or a folder) for the events of mask, from its making on.
class FileWatch {
 public:
  FileWatch(const std::filesystem::path& path, std::uint32_t mask)
      : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ >= 0) watch_ = inotify_add_watch(fd_, path.c_str(), mask);
  }
  ~FileWatch() {
    if (fd_ >= 0) close(fd_);
  }
  FileWatch(const FileWatch&) = delete;
  FileWatch& operator=(const FileWatch&) = delete;

  bool ok() const { return fd_ >= 0 && watch_ >= 0; }

  // Waits until deadline for the next event(s): whether one came (all that came are consumed).
  bool WaitUntil(std::chrono::steady_clock::time_point deadline) {
    if (!ok()) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd ready{fd_, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(std::max<long long>(0, left.count()))) <= 0) return false;
    alignas(inotify_event) char events[4096];
    while (read(fd_, events, sizeof events) > 0) {
    }
    return true;
  }

 private:
  int fd_;
  int watch_ = -1;
};

// Waits at most limit for condition to hold, looking again each time a file of folder is made,
// written or moved in (and, in case a change came before the watch, at least every second).
// Whether it held.
template <typename Condition>
bool WaitForFiles(const std::filesystem::path& folder, Condition condition,
                  std::chrono::milliseconds limit) {
  FileWatch watch(folder, IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    watch.WaitUntil(std::min(deadline, now + std::chrono::seconds(1)));
  }
  return true;
}

}  // namespace vexa::test
