// The folder-watch contract, kept by inotify (folders named by this machine's paths, in a
// scratch folder of their own).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/folder_watch_contract.h"
#include "platform/posix/inotify_folder_watch.h"

namespace vexa::platform::test {
namespace {

// The most events an inotify queue keeps before it overflows (the system's setting).
long QueuedEventsLimit() {
  std::ifstream limit("/proc/sys/fs/inotify/max_queued_events");
  long events = 16384;
  limit >> events;
  return events;
}

class InotifyUnderTest : public FolderWatchUnderTest {
 public:
  InotifyUnderTest() {
    if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
    watcher_ = posix::MakeNativeFolderWatcher(wake_[0]);
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vexa-watch-contract-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
  }
  ~InotifyUnderTest() override {
    for (int end : wake_) {
      if (end >= 0) close(end);
    }
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  InotifyUnderTest(const InotifyUnderTest&) = delete;
  InotifyUnderTest& operator=(const InotifyUnderTest&) = delete;

  FolderWatcher& watcher() override { return *watcher_; }
  std::string Path(std::string_view relative) override {
    return root_ + "/" + std::string(relative);
  }
  void MakeFolder(std::string_view relative) override {
    std::filesystem::create_directory(Path(relative));
  }
  void WriteFile(std::string_view relative, std::string_view content) override {
    std::ofstream(Path(relative), std::ios::binary) << content;
  }
  void RemoveFolder(std::string_view relative) override {
    std::filesystem::remove_all(Path(relative));
  }
  // Each new file is two events (made, closed after writing): past the queue's limit.
  void Flood(std::string_view relative) override {
    const long files = QueuedEventsLimit() / 2 + 100;
    for (long i = 0; i < files; ++i) {
      std::ofstream(Path(relative) + "/F" + std::to_string(i));
    }
  }
  bool Wake() override { return wake_[1] >= 0 && write(wake_[1], "", 1) == 1; }

 private:
  int wake_[2] = {-1, -1};  // as the program's stop requests make it: a pipe
  std::string root_;
  std::unique_ptr<FolderWatcher> watcher_;
};

INSTANTIATE_TEST_SUITE_P(Inotify, FolderWatchContractTest,
                         ::testing::Values(FolderWatchBackend{
                             "inotify", [] {
                               return std::unique_ptr<FolderWatchUnderTest>(
                                   std::make_unique<InotifyUnderTest>());
                             }}));

}  // namespace
}  // namespace vexa::platform::test
