#pragma once
// vexa-watch's notification-area icon, drawn on Windows (ui/win32/watch_tray_win32.cpp) and
// not at all elsewhere (no_watch_tray.cpp): its tooltip names the folder and the last import,
// its menu opens the import folder or the log, pauses or resumes the watch and quits, and a
// balloon tells of a program that failed or a file refused. The state it shows and changes is
// shared with the watcher's thread, the icon running on a thread of its own.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

namespace vexa {

// The tooltip: "Vexa: <folder>", then " - last: <last>" when there is a last import, cut to
// the 127 characters that the notification area shows.
std::string WatchTooltip(std::string_view folder, std::string_view last);

// What the icon shows and its menu changes; every call from any thread.
class WatchTrayState {
 public:
  explicit WatchTrayState(std::string folder) : folder_(std::move(folder)) {}

  bool Paused() const { return paused_; }
  void SetPaused(bool paused) { paused_ = paused; }
  // The last import, in words ("3BRACKET imported 10:42").
  void SetLast(std::string last);
  std::string Tooltip() const;

 private:
  const std::string folder_;
  std::atomic<bool> paused_{false};
  mutable std::mutex mutex_;
  std::string last_;
};

struct WatchTrayPlaces {
  std::string folder;  // opened by the menu's "Open the import folder"
  std::string log;     // opened by "Open the log"
};

// The icon as the watcher's side sees it.
class WatchTray {
 public:
  virtual ~WatchTray() = default;
  // The state's tooltip changed: shown anew.
  virtual void Changed() = 0;
  // A balloon over the icon.
  virtual void Balloon(const std::string& title, const std::string& text) = 0;
};

// Shows the icon until the result goes. The menu's Quit requests a stop of the process, as
// Ctrl+C does. nullptr where no icon is drawn (Linux) or when it cannot be made.
std::unique_ptr<WatchTray> StartWatchTray(WatchTrayState& state, const WatchTrayPlaces& places);

}  // namespace vexa
