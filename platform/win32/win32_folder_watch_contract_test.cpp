// The folder-watch contract, kept by ReadDirectoryChangesW (in a scratch folder on C:). The
// buffer of changes is small, so that a few dozen files overflow it.

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "platform/folder_watch_contract.h"
#include "platform/win32/win32_folder_watch.h"
#include "platform/win32/win32_stop_event.h"
#include "testing/win32_scratch_folder.h"

namespace vexa::platform::test {
namespace {

// Room for a few changes of short names, not for the flood's.
constexpr std::size_t kSmallBuffer = 512;

class Win32FolderWatchUnderTest : public FolderWatchUnderTest {
 public:
  Win32FolderWatchUnderTest() = default;
  // A stop this test requested is taken back: the next tests run in the same process.
  ~Win32FolderWatchUnderTest() override {
    if (woken_) win32::ClearProcessStopForTests();
  }
  Win32FolderWatchUnderTest(const Win32FolderWatchUnderTest&) = delete;
  Win32FolderWatchUnderTest& operator=(const Win32FolderWatchUnderTest&) = delete;

  FolderWatcher& watcher() override { return *watcher_; }
  std::string Path(std::string_view relative) override { return scratch_.Inside(relative); }
  void MakeFolder(std::string_view relative) override {
    CreateDirectoryA(Path(relative).c_str(), nullptr);
  }
  void WriteFile(std::string_view relative, std::string_view content) override {
    HANDLE file = CreateFileA(Path(relative).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ::WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    CloseHandle(file);
  }
  void RemoveFolder(std::string_view relative) override {
    vexa::test::ScratchFolder::RemoveTree(Path(relative));
  }
  void Flood(std::string_view relative) override {
    for (int i = 0; i < 200; ++i) {
      WriteFile(std::string(relative) + "/FLOODED-FILE-" + std::to_string(i), "x");
    }
  }
  // The wake of the Windows watches is the process's stop event.
  bool Wake() override {
    woken_ = true;
    win32::RequestProcessStop();
    return true;
  }

 private:
  std::atomic<bool> woken_{false};
  vexa::test::ScratchFolder scratch_;
  std::unique_ptr<FolderWatcher> watcher_ = win32::MakeWin32FolderWatcher(kSmallBuffer);
};

INSTANTIATE_TEST_SUITE_P(Win32, FolderWatchContractTest,
                         ::testing::Values(FolderWatchBackend{
                             "win32",
                             [] {
                               return std::unique_ptr<FolderWatchUnderTest>(
                                   std::make_unique<Win32FolderWatchUnderTest>());
                             },
                             false}));

}  // namespace
}  // namespace vexa::platform::test
