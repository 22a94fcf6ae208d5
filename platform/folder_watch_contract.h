#pragma once
// The contract every FolderWatcher backend keeps, as one suite of tests run against each of
// them: the fake, inotify, ReadDirectoryChangesW. A backend's test file instantiates the suite
// with a factory of FolderWatchUnderTest (see folder_watch_contract_test.cpp). Only tests
// include this.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "platform/folder_watch.h"

namespace vexa::platform::test {

// A folder watcher with an empty folder of its own to work in, and the means to change files
// there as another program would.
class FolderWatchUnderTest {
 public:
  virtual ~FolderWatchUnderTest() = default;
  virtual FolderWatcher& watcher() = 0;
  // The watcher's path of relative ("a/b", "/"-separated) inside the folder.
  virtual std::string Path(std::string_view relative) = 0;
  virtual void MakeFolder(std::string_view relative) = 0;
  // Writes a whole file and closes it.
  virtual void WriteFile(std::string_view relative, std::string_view content) = 0;
  // Removes a folder with its files.
  virtual void RemoveFolder(std::string_view relative) = 0;
  // Makes more changes in the folder than a watch can keep before they are read.
  virtual void Flood(std::string_view relative) = 0;
  // Fires the wake that the watcher's waits end at (the program's request to stop), from any
  // thread; false when the backend has none.
  virtual bool Wake() { return false; }
};

struct FolderWatchBackend {
  std::string name;
  std::function<std::unique_ptr<FolderWatchUnderTest>()> make;
  // Whether the removal of a watched folder ends its watch at once (on Windows a folder that a
  // watch holds open goes only when the watch closes it).
  bool tells_removal = true;
};

inline void PrintTo(const FolderWatchBackend& backend, std::ostream* os) { *os << backend.name; }

class FolderWatchContractTest : public ::testing::TestWithParam<FolderWatchBackend> {
 protected:
  void SetUp() override { under_test_ = GetParam().make(); }

  std::unique_ptr<FolderWatchUnderTest> under_test_;
  std::atomic<bool> woken_{false};
};

}  // namespace vexa::platform::test
