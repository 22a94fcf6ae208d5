/*
 * Ties the watch to a notification-area icon. StartWatchTray builds the tray and starts its icon,
 * which then calls back for the menu and with the chosen command, while Changed and Balloon send
 * text to it. Pausing goes through the shared WatchTrayState, quitting through the process's stop
 * request.
 */
#include "ui/win32/watch_tray_win32.h"

#include <utility>

#include "platform/win32/win32_stop_event.h"

namespace vexa {
namespace win32_ui {

namespace win32 = platform::win32;

Win32WatchTray::Win32WatchTray(WatchTrayState& state, WatchTrayPlaces places)
    : state_(state), places_(std::move(places)) {}

Status Win32WatchTray::Start() {
  // The callbacks capture this, so the tray must outlive any call the icon can make.
  Result<std::unique_ptr<win32::TrayIcon>> icon = win32::TrayIcon::Start(
      {state_.Tooltip(), [this] { return Menu(); }, [this](unsigned id) { Chosen(id); }});
  if (!icon.ok()) return icon.error();
  icon_ = std::move(icon.value());
  return {};
}

// Needs a successful Start first: icon_ is null until then.
void Win32WatchTray::Changed() { icon_->SetTooltip(state_.Tooltip()); }

void Win32WatchTray::Balloon(const std::string& title, const std::string& text) {
  icon_->ShowBalloon(title, text);
}

std::vector<win32::TrayMenuItem> Win32WatchTray::Menu() const {
  return {{kOpenFolderCommand, "Open the import folder", false},
          {kOpenLogCommand, "Open the log", false},
          {kPauseCommand, state_.Paused() ? "Resume" : "Pause", state_.Paused()},
          {kQuitCommand, "Quit", false}};
}

void Win32WatchTray::Chosen(unsigned id) {
  switch (id) {
    case kOpenFolderCommand:
      Open(places_.folder);
      break;
    case kOpenLogCommand:
      Open(places_.log);
      break;
    case kPauseCommand:
      // Set before the wake, so that the woken watcher finds the new value: false becomes true,
      // and the next Menu offers "Resume".
      state_.SetPaused(!state_.Paused());
      // The watcher looks at once (a pause is logged then, not at its next rescan).
      win32::WakeProcessWaits();
      break;
    case kQuitCommand:
      // As Ctrl+C: the watch ends between its steps, a batch as a batch ends.
      win32::RequestProcessStop();
      break;
    default:
      break;
  }
}

void Win32WatchTray::Open(const std::string& path) {
  if (Status opened = win32::OpenWithShell(path); !opened.ok()) {
    icon_->ShowBalloon("Vexa", "Cannot open " + path + ": " + opened.error().reason);
  }
}

}  // namespace win32_ui

std::unique_ptr<WatchTray> StartWatchTray(WatchTrayState& state, const WatchTrayPlaces& places) {
  auto tray = std::make_unique<win32_ui::Win32WatchTray>(state, places);
  // A failed start gives null, which callers must check; a returned tray has its icon_ set.
  if (!tray->Start().ok()) return nullptr;
  return tray;
}

}  // namespace vexa
