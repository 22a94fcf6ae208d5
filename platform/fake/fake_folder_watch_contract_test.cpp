// The folder-watch contract, kept by the fake.

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/fake/fake_folder_watch.h"
#include "platform/folder_watch_contract.h"

namespace vexa::platform::test {
namespace {

// Runs the shared contract against FakeFolderWatcher, translating each action on the folder into a
// change of the fake files plus, where needed, a call that tells the watch.
class FakeFolderWatchUnderTest : public FolderWatchUnderTest {
 public:
  FakeFolderWatchUnderTest() { files_.AddDirectory(kRoot); }
  FolderWatcher& watcher() override { return watcher_; }
  std::string Path(std::string_view relative) override {
    std::string path = std::string(kRoot) + "\\" + std::string(relative);
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
  }
  void MakeFolder(std::string_view relative) override { files_.AddDirectory(Path(relative)); }
  void WriteFile(std::string_view relative, std::string_view content) override {
    // Drop, not Put, because Put stores the file without telling a watch.
    watcher_.Drop(Path(relative), std::string(content));
  }
  void RemoveFolder(std::string_view relative) override {
    // Both steps are needed: removing the folder makes a later Watch fail with kNotFound, and
    // EndWatches makes the waits of the existing watch fail instead of timing out.
    files_.RemoveFolder(Path(relative));
    watcher_.EndWatches(Path(relative));
  }
  void Flood(std::string_view relative) override { watcher_.Overflow(Path(relative)); }

 private:
  static constexpr const char* kRoot = "C:\\Contract";
  // The order of these members matters: each is constructed from ones declared above it.
  fake::EventLog log_;
  fake::FakeFileSystem files_{log_};
  fake::FakeClock clock_{log_};
  fake::FakeFolderWatcher watcher_{files_, clock_};
};

INSTANTIATE_TEST_SUITE_P(Fake, FolderWatchContractTest,
                         ::testing::Values(FolderWatchBackend{
                             "fake", [] {
                               return std::unique_ptr<FolderWatchUnderTest>(
                                   std::make_unique<FakeFolderWatchUnderTest>());
                             }}));

}  // namespace
}  // namespace vexa::platform::test
