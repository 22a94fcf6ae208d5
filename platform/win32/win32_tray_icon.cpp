#include "platform/win32/win32_tray_icon.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/win32/win32_errors.h"

namespace vexa::platform::win32 {

// Posted to the icon's window: the tooltip or a balloon changed, the icon is to go.
constexpr UINT kUpdateMessage = WM_APP + 2;
constexpr UINT kCloseMessage = WM_APP + 3;
// How long a balloon shows (the shell keeps it between 10 and 30 s whatever is asked).
constexpr UINT kBalloonMs = 10000;

struct TrayIcon::State {
  TrayIconParts parts;
  std::thread thread;
  std::atomic<HWND> window{nullptr};
  std::atomic<bool> shown{false};
  UINT taskbar_created = 0;
  HICON icon = nullptr;
  bool versioned = false;  // the shell sends WM_CONTEXTMENU for a right click and the menu key

  mutable std::mutex mutex;  // guards what follows: set by any thread, shown by the icon's
  std::string tooltip;
  std::string shown_tooltip;
  bool balloon_pending = false;
  std::string balloon_title;
  std::string balloon_text;
};

namespace {

using State = TrayIcon::State;

constexpr const char* kClassName = "VexaTrayIconWindow";

template <std::size_t N>
void CopyCut(char (&target)[N], const std::string& text) {
  const std::size_t size = std::min(text.size(), N - 1);
  text.copy(target, size);
  target[size] = '\0';
}

NOTIFYICONDATAA IconData(const State& state, UINT flags) {
  NOTIFYICONDATAA data{};
  // The size that every shell since Windows 2000 takes (tooltips of 128, balloons).
  data.cbSize = NOTIFYICONDATAA_V2_SIZE;
  data.hWnd = state.window;
  data.uID = kTrayIconId;
  data.uFlags = flags;
  return data;
}

// Adds the icon with the current tooltip (at the start and when the task bar was made anew).
void Add(State& state) {
  NOTIFYICONDATAA data = IconData(state, NIF_MESSAGE | NIF_ICON | NIF_TIP);
  data.uCallbackMessage = kTrayCallbackMessage;
  data.hIcon = state.icon;
  {
    const std::lock_guard lock(state.mutex);
    CopyCut(data.szTip, state.tooltip);
    state.shown_tooltip = data.szTip;
  }
  if (!Shell_NotifyIconA(NIM_ADD, &data)) return;
  state.shown = true;
  data.uVersion = NOTIFYICON_VERSION;
  state.versioned = Shell_NotifyIconA(NIM_SETVERSION, &data) != FALSE;
}

// Hands the shell the tooltip and the balloon that other threads set.
void Update(State& state) {
  NOTIFYICONDATAA data = IconData(state, NIF_TIP);
  {
    const std::lock_guard lock(state.mutex);
    CopyCut(data.szTip, state.tooltip);
    state.shown_tooltip = data.szTip;
    if (state.balloon_pending) {
      state.balloon_pending = false;
      data.uFlags |= NIF_INFO;
      CopyCut(data.szInfoTitle, state.balloon_title);
      CopyCut(data.szInfo, state.balloon_text);
      data.dwInfoFlags = NIIF_WARNING;
      data.uTimeout = kBalloonMs;
    }
  }
  if (state.shown) Shell_NotifyIconA(NIM_MODIFY, &data);
}

void Remove(State& state) {
  if (!state.shown.exchange(false)) return;
  NOTIFYICONDATAA data = IconData(state, 0);
  Shell_NotifyIconA(NIM_DELETE, &data);
}

// The menu at the mouse pointer; the item chosen comes back as WM_COMMAND.
void ShowMenu(State& state, HWND window) {
  if (!state.parts.menu) return;
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return;
  for (const TrayMenuItem& item : state.parts.menu()) {
    AppendMenuA(menu, MF_STRING | (item.checked ? MF_CHECKED : MF_UNCHECKED), item.id,
                item.text.c_str());
  }
  POINT at{};
  GetCursorPos(&at);
  // In front, so that the menu closes when the user clicks elsewhere.
  SetForegroundWindow(window);
  TrackPopupMenu(menu, TPM_RIGHTBUTTON, at.x, at.y, 0, window, nullptr);
  PostMessageA(window, WM_NULL, 0, 0);
  DestroyMenu(menu);
}

bool OnIconEvent(State& state, HWND window, LPARAM event) {
  const UINT what = LOWORD(event);
  if (what == WM_CONTEXTMENU || (!state.versioned && what == WM_RBUTTONUP)) {
    ShowMenu(state, window);
  }
  return true;
}

LRESULT CALLBACK TrayProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lparam);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* state = reinterpret_cast<State*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (state == nullptr) return DefWindowProcA(window, message, wparam, lparam);
  if (state->taskbar_created != 0 && message == state->taskbar_created) {
    // A new task bar holds none of the old one's icons; one that still holds this icon (the
    // broadcast without a restart) would refuse it as a second.
    Remove(*state);
    Add(*state);
    return 0;
  }
  switch (message) {
    case kTrayCallbackMessage:
      OnIconEvent(*state, window, lparam);
      return 0;
    case WM_COMMAND:
      if (HIWORD(wparam) == 0 && state->parts.chosen) state->parts.chosen(LOWORD(wparam));
      return 0;
    case kUpdateMessage:
      Update(*state);
      return 0;
    case kCloseMessage:
      Remove(*state);
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(window, message, wparam, lparam);
  }
}

bool RegisterTrayClass() {
  static const bool kRegistered = [] {
    WNDCLASSA window_class{};
    window_class.lpfnWndProc = TrayProc;
    window_class.hInstance = GetModuleHandleA(nullptr);
    window_class.lpszClassName = kClassName;
    return RegisterClassA(&window_class) != 0;
  }();
  return kRegistered;
}

HICON ProgramIcon() {
  HICON icon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(1));
  return icon != nullptr ? icon : LoadIconA(nullptr, IDI_APPLICATION);
}

// The icon's thread: makes the window, tells made, adds the icon and runs the messages until
// the window goes.
void RunIcon(State& state, std::promise<Status>& made) {
  HWND window = nullptr;
  if (RegisterTrayClass()) {
    // A popup window never shown: no task bar button, yet it receives broadcasts.
    window = CreateWindowExA(WS_EX_TOOLWINDOW, kClassName, "Vexa", WS_POPUP, 0, 0, 0, 0, nullptr,
                             nullptr, GetModuleHandleA(nullptr), &state);
  }
  if (window == nullptr) {
    made.set_value(LastError());
    return;
  }
  state.window = window;
  state.taskbar_created = RegisterWindowMessageA("TaskbarCreated");
  state.icon = ProgramIcon();
  Add(state);
  made.set_value(Status{});
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

}  // namespace

Result<std::unique_ptr<TrayIcon>> TrayIcon::Start(TrayIconParts parts) {
  auto state = std::make_unique<State>();
  state->tooltip = parts.tooltip;
  state->parts = std::move(parts);
  std::promise<Status> made;
  std::future<Status> result = made.get_future();
  State& running = *state;
  state->thread = std::thread([&running, &made] { RunIcon(running, made); });
  Status status = result.get();
  if (!status.ok()) {
    state->thread.join();
    return status.error();
  }
  return std::unique_ptr<TrayIcon>(new TrayIcon(std::move(state)));
}

TrayIcon::TrayIcon(std::unique_ptr<State> state) : state_(std::move(state)) {}

TrayIcon::~TrayIcon() {
  PostMessageA(state_->window, kCloseMessage, 0, 0);
  state_->thread.join();
}

void TrayIcon::SetTooltip(std::string text) {
  {
    const std::lock_guard lock(state_->mutex);
    state_->tooltip = std::move(text);
  }
  PostMessageA(state_->window, kUpdateMessage, 0, 0);
}

void TrayIcon::ShowBalloon(std::string title, std::string text) {
  {
    const std::lock_guard lock(state_->mutex);
    state_->balloon_pending = true;
    state_->balloon_title = std::move(title);
    state_->balloon_text = std::move(text);
  }
  PostMessageA(state_->window, kUpdateMessage, 0, 0);
}

std::uintptr_t TrayIcon::Window() const {
  return reinterpret_cast<std::uintptr_t>(state_->window.load());
}

std::string TrayIcon::ShownTooltip() const {
  const std::lock_guard lock(state_->mutex);
  return state_->shown_tooltip;
}

bool TrayIcon::Shown() const { return state_->shown; }

Status OpenWithShell(const std::string& path) {
  const auto opened = reinterpret_cast<INT_PTR>(
      ShellExecuteA(nullptr, "open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  // Above 32: opened; else one of the shell's error codes, which are system error codes.
  if (opened > 32) return {};
  return WindowsError(static_cast<std::uint32_t>(opened), path);
}

}  // namespace vexa::platform::win32
