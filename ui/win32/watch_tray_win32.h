#pragma once
// vexa-watch's notification-area icon on Windows (ui/watch_tray.h), on the icon of
// platform/win32/win32_tray_icon.h.

#include <memory>

#include "base/result.h"
#include "platform/win32/win32_tray_icon.h"
#include "ui/watch_tray.h"

namespace vexa::win32_ui {

// The menu's items, as the WM_COMMAND ids of the icon's window.
enum WatchTrayCommand : unsigned {
  kOpenFolderCommand = 1,
  kOpenLogCommand,
  kPauseCommand,  // "Pause", or "Resume" while paused
  kQuitCommand,
};

class Win32WatchTray : public WatchTray {
 public:
  Win32WatchTray(WatchTrayState& state, WatchTrayPlaces places);
  // Shows the icon; fails when its window cannot be made.
  Status Start();

  void Changed() override;
  void Balloon(const std::string& title, const std::string& text) override;

  // The icon, for the tests that post messages to its window.
  const platform::win32::TrayIcon& icon() const { return *icon_; }

 private:
  std::vector<platform::win32::TrayMenuItem> Menu() const;
  void Chosen(unsigned id);
  void Open(const std::string& path);

  WatchTrayState& state_;
  const WatchTrayPlaces places_;
  std::unique_ptr<platform::win32::TrayIcon> icon_;
};

}  // namespace vexa::win32_ui
