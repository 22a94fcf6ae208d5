#pragma once
// The folder watcher of the fakes: changes come when a test says so (Drop, Notify, Overflow,
// EndWatches). A wait with nothing to tell sleeps the fake clock in steps of kFakeWaitStep until
// a change comes, the watch ends, a request to stop comes (as the systems' waits end at once on
// one) or its limit passes, so that a test makes files arrive at chosen moments from the clock's
// on_sleep and no real time passes.

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fake/fake_platform.h"
#include "platform/folder_watch.h"

namespace vexa::platform::fake {

// The fake time a wait sleeps between its looks for a change.
inline constexpr std::chrono::milliseconds kFakeWaitStep{100};

class FakeFolderWatcher : public FolderWatcher {
 public:
  // stop: the requests that end a wait at once; none when null.
  FakeFolderWatcher(FakeFileSystem& files, FakeClock& clock, StopRequests* stop = nullptr)
      : files_(files), clock_(clock), stop_(stop) {}

  // A file put at path (folder\name) with content, told to the watch of its folder, as a
  // writer's close of it would be.
  void Drop(std::string_view path, std::string content);
  // A change of the file name in folder, told to its watch (when there is one).
  void Notify(std::string_view folder, std::string_view name);
  // The watch of folder loses its changes: it tells kRescan instead.
  void Overflow(std::string_view folder);
  // The watch of folder ends (the folder went away); its waits fail from now on.
  void EndWatches(std::string_view folder);
  // How many watches were made (a watcher makes a new one after one ended).
  int watches_made() const { return watches_made_; }
  // The limit of every wait of every watch, in their order.
  const std::vector<std::chrono::milliseconds>& wait_limits() const { return *wait_limits_; }

  Result<std::unique_ptr<FolderWatch>> Watch(std::string_view folder) override;

  // What a watch and the test share.
  struct Channel {
    std::vector<FolderChange> changes;
    bool ended = false;
  };

 private:
  Channel* LiveChannel(std::string_view folder);

  FakeFileSystem& files_;
  FakeClock& clock_;
  StopRequests* stop_;
  std::shared_ptr<std::vector<std::chrono::milliseconds>> wait_limits_ =
      std::make_shared<std::vector<std::chrono::milliseconds>>();
  std::map<std::string, std::shared_ptr<Channel>> channels_;
  int watches_made_ = 0;
};

}  // namespace vexa::platform::fake
