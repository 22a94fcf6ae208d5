/*
 * Delivers scripted folder changes to waits that run on the fake clock. Watch gives each watch a
 * channel shared with the watcher, which finds it again by folder key; the test's calls fill or
 * end that channel, and the wait empties it. Nothing here runs in parallel, so a change can reach
 * a wait in progress only from within the clock's Sleep.
 */
#include "platform/fake/fake_folder_watch.h"

namespace vexa::platform::fake {
namespace {

std::string FolderKey(std::string_view folder) {
  // Trailing separators go, so "c:/in/" and "C:\IN" find the same channel.
  std::string key = FakeFileSystem::Key(folder);
  while (key.ends_with('\\')) key.pop_back();
  return key;
}

Error Ended() { return Error{ErrorKind::kNotFound, "the watched folder went away"}; }

class FakeFolderWatch : public FolderWatch {
 public:
  FakeFolderWatch(std::shared_ptr<FakeFolderWatcher::Channel> channel, FakeClock& clock,
                  StopRequests* stop,
                  std::shared_ptr<std::vector<std::chrono::milliseconds>> wait_limits)
      : channel_(std::move(channel)),
        clock_(clock),
        stop_(stop),
        wait_limits_(std::move(wait_limits)) {}

  Result<std::vector<FolderChange>> Wait(std::chrono::milliseconds limit) override {
    wait_limits_->push_back(limit);
    const std::chrono::milliseconds until = clock_.steady + limit;
    // Changes already queued return without a sleep, even with a zero limit. A limit of 250 ms
    // with no change sleeps 100, 100 and 50.
    while (!channel_->ended && channel_->changes.empty() && clock_.steady < until &&
           (stop_ == nullptr || !stop_->Requested())) {
      clock_.Sleep(std::min(kFakeWaitStep, until - clock_.steady));
    }
    // An ended watch fails even if changes are still queued; a stop or a passed limit gives an
    // empty list instead.
    if (channel_->ended) return Ended();
    return std::exchange(channel_->changes, {});
  }

 private:
  std::shared_ptr<FakeFolderWatcher::Channel> channel_;
  FakeClock& clock_;
  StopRequests* stop_;
  std::shared_ptr<std::vector<std::chrono::milliseconds>> wait_limits_;
};

}  // namespace

FakeFolderWatcher::Channel* FakeFolderWatcher::LiveChannel(std::string_view folder) {
  auto it = channels_.find(FolderKey(folder));
  if (it == channels_.end() || it->second->ended) return nullptr;
  return it->second.get();
}

void FakeFolderWatcher::Drop(std::string_view path, std::string content) {
  // The file is stored before the change is told, so whoever hears of it can read it.
  files_.Put(path, std::move(content));
  const std::string key = FakeFileSystem::Key(path);
  const std::size_t slash = key.rfind('\\');
  Notify(key.substr(0, slash), key.substr(slash + 1));
}

void FakeFolderWatcher::Notify(std::string_view folder, std::string_view name) {
  if (Channel* channel = LiveChannel(folder)) {
    channel->changes.push_back({FolderChangeKind::kFile, std::string(name)});
  }
}

void FakeFolderWatcher::Overflow(std::string_view folder) {
  if (Channel* channel = LiveChannel(folder)) {
    // Replaces whatever was queued; later changes queue up behind the rescan.
    channel->changes.assign(1, FolderChange{FolderChangeKind::kRescan, {}});
  }
}

void FakeFolderWatcher::EndWatches(std::string_view folder) {
  if (Channel* channel = LiveChannel(folder)) channel->ended = true;
}

Result<std::unique_ptr<FolderWatch>> FakeFolderWatcher::Watch(std::string_view folder) {
  Result<std::vector<FolderEntry>> listed = files_.ListFiles(folder);
  if (!listed.ok()) return listed.error();
  ++watches_made_;
  auto channel = std::make_shared<Channel>();
  // A second watch of the same folder takes over the entry: the earlier one keeps its own channel
  // but hears nothing more.
  channels_[FolderKey(folder)] = channel;
  return std::unique_ptr<FolderWatch>(
      std::make_unique<FakeFolderWatch>(channel, clock_, stop_, wait_limits_));
}

}  // namespace vexa::platform::fake
