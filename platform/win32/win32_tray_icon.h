#pragma once
// An icon in the notification area, with its tooltip, a menu on a right click (or the context
// menu key) and balloons. The icon belongs to a hidden window that a thread of its own makes and
// runs the messages of, so that the icon answers while the program's own thread waits or works.
// The window is a top-level one that is never shown rather than a message-only window: only
// top-level windows receive the shell's "TaskbarCreated" broadcast, on which the icon is added
// again (after Explorer restarted). Without a notification area (no shell) the icon is not
// shown, but the window and its menu's commands work all the same.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"

namespace vexa::platform::win32 {

struct TrayMenuItem {
  unsigned id = 0;  // from 1; the WM_COMMAND that choosing it sends
  std::string text;
  bool checked = false;
};

struct TrayIconParts {
  std::string tooltip;  // cut to kTrayTooltipMostChars
  // The menu's items as they are when it opens; called on the icon's thread.
  std::function<std::vector<TrayMenuItem>()> menu;
  // An item chosen (the WM_COMMAND of its id); called on the icon's thread.
  std::function<void(unsigned id)> chosen;
};

// The most characters of a tooltip that the shell shows (its buffer holds 128 with the end).
inline constexpr std::size_t kTrayTooltipMostChars = 127;
// The icon's id among its window's icons (the window has this one only).
inline constexpr unsigned kTrayIconId = 1;
// The message the shell sends the icon's window for the mouse and the keyboard on the icon
// (WM_APP + 1); its lParam is the event (WM_CONTEXTMENU, WM_RBUTTONUP ...).
inline constexpr unsigned kTrayCallbackMessage = 0x8000 + 1;

class TrayIcon {
 public:
  // Makes the window on a new thread and adds the icon: the program's icon resource 1 if it
  // has one, else the system's application icon. Fails when the window cannot be made.
  static Result<std::unique_ptr<TrayIcon>> Start(TrayIconParts parts);
  // Takes the icon away and ends the thread.
  ~TrayIcon();
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  // From any thread: the tooltip shown from now on.
  void SetTooltip(std::string text);
  // From any thread: a balloon over the icon.
  void ShowBalloon(std::string title, std::string text);

  // The icon's window (an HWND), for messages posted to it.
  std::uintptr_t Window() const;
  // The tooltip last handed to the shell (or kept for it when there is no notification area).
  std::string ShownTooltip() const;
  // Whether the shell took the icon.
  bool Shown() const;

  struct State;

 private:
  explicit TrayIcon(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// Opens path as the shell opens it when double-clicked (a folder in Explorer, a log in its
// editor).
Status OpenWithShell(const std::string& path);

}  // namespace vexa::platform::win32
