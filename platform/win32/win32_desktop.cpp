#include "platform/win32/win32_desktop.h"

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "base/ansi_unicode.h"
#include "platform/named_key_table.h"
#include "platform/win32/win32_errors.h"

namespace vexa::platform::win32 {
namespace {

constexpr UINT kWaitMilliseconds = 2000;

std::string WindowTitle(HWND window) {
  int length = GetWindowTextLengthA(window);
  if (length <= 0) return {};
  std::string title(static_cast<std::size_t>(length) + 1, '\0');
  int got = GetWindowTextA(window, title.data(), length + 1);
  title.resize(static_cast<std::size_t>(got > 0 ? got : 0));
  return title;
}

// The virtual-key code of a named key, and whether it lies on the extended part of the
// keyboard (the arrow and editing block, the numeric pad's divide, Num Lock, Print Screen).
struct NamedKey {
  WORD vk = 0;
  bool extended = false;
};

// The named keys' virtual-key codes.
constexpr NamedKeyTable<NamedKey> kNamedKeys{{
    {Key::kEnter, {VK_RETURN}},
    {Key::kTab, {VK_TAB}},
    {Key::kEscape, {VK_ESCAPE}},
    {Key::kBackspace, {VK_BACK}},
    {Key::kDelete, {VK_DELETE, true}},
    {Key::kInsert, {VK_INSERT, true}},
    {Key::kHome, {VK_HOME, true}},
    {Key::kEnd, {VK_END, true}},
    {Key::kPageUp, {VK_PRIOR, true}},
    {Key::kPageDown, {VK_NEXT, true}},
    {Key::kLeft, {VK_LEFT, true}},
    {Key::kRight, {VK_RIGHT, true}},
    {Key::kUp, {VK_UP, true}},
    {Key::kDown, {VK_DOWN, true}},
    {Key::kBreak, {VK_CANCEL, true}},
    {Key::kCapsLock, {VK_CAPITAL}},
    {Key::kNumLock, {VK_NUMLOCK, true}},
    {Key::kScrollLock, {VK_SCROLL}},
    {Key::kPrintScreen, {VK_SNAPSHOT, true}},
    {Key::kHelp, {VK_HELP}},
    {Key::kNumpadAdd, {VK_ADD}},
    {Key::kNumpadSubtract, {VK_SUBTRACT}},
    {Key::kNumpadMultiply, {VK_MULTIPLY}},
    {Key::kNumpadDivide, {VK_DIVIDE, true}},
}};
static_assert(IsNamedKeyTable(kNamedKeys), "every named key once, in the order of Key");

NamedKey NamedKeyOf(Key key) {
  if (std::optional<NamedKey> named = NamedKeyCode(kNamedKeys, key)) return *named;
  if (int number = FunctionKeyNumber(key)) return {static_cast<WORD>(VK_F1 + number - 1)};
  return {};
}

INPUT KeyInput(WORD vk, bool down, bool extended = false) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = vk;
  input.ki.wScan = static_cast<WORD>(MapVirtualKeyA(vk, MAPVK_VK_TO_VSC));
  input.ki.dwFlags = (down ? 0u : KEYEVENTF_KEYUP) | (extended ? KEYEVENTF_EXTENDEDKEY : 0u);
  return input;
}

INPUT UnicodeInput(WORD code_point, bool down) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wScan = code_point;
  input.ki.dwFlags = KEYEVENTF_UNICODE | (down ? 0u : KEYEVENTF_KEYUP);
  return input;
}

// The input events of one keystroke: modifiers down, the key down and up, modifiers up.
void AddStroke(std::vector<INPUT>& inputs, const KeyStroke& stroke, HKL layout) {
  bool shift = stroke.shift, ctrl = stroke.ctrl, alt = stroke.alt;
  NamedKey key = NamedKeyOf(stroke.key);
  bool unicode = false;
  if (stroke.key == Key::kCharacter) {
    SHORT scan = VkKeyScanExA(stroke.character, layout);
    if (scan == -1 || LOBYTE(scan) == 0xFF) {
      unicode = true;
    } else {
      key.vk = LOBYTE(scan);
      const BYTE needs = HIBYTE(scan);
      shift = shift || (needs & 1) != 0;
      ctrl = ctrl || (needs & 2) != 0;
      alt = alt || (needs & 4) != 0;
    }
  }
  std::vector<WORD> modifiers;
  if (shift) modifiers.push_back(VK_SHIFT);
  if (ctrl) modifiers.push_back(VK_CONTROL);
  if (alt) modifiers.push_back(VK_MENU);
  for (WORD m : modifiers) inputs.push_back(KeyInput(m, true));
  if (unicode) {
    const auto code_point = static_cast<WORD>(AnsiToUnicode(stroke.character));
    inputs.push_back(UnicodeInput(code_point, true));
    inputs.push_back(UnicodeInput(code_point, false));
  } else {
    inputs.push_back(KeyInput(key.vk, true, key.extended));
    inputs.push_back(KeyInput(key.vk, false, key.extended));
  }
  for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m) {
    inputs.push_back(KeyInput(*m, false));
  }
}

// Waits until the thread of the front window has handled what is in its queue (see the header).
void WaitUntilHandled() {
  HWND front = GetForegroundWindow();
  if (front == nullptr) return;
  for (int round = 0; round < 2; ++round) {
    DWORD_PTR answer = 0;
    if (SendMessageTimeoutA(front, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kWaitMilliseconds, &answer) ==
        0) {
      return;
    }
  }
}

struct Search {
  std::string title;
  HWND exact = nullptr;
  HWND prefix = nullptr;
};

BOOL CALLBACK VisitWindow(HWND window, LPARAM data) {
  auto& search = *reinterpret_cast<Search*>(data);
  if (!IsWindowVisible(window)) return TRUE;
  const std::string title = WindowTitle(window);
  if (title == search.title) {
    search.exact = window;
    return FALSE;
  }
  if (search.prefix == nullptr && title.starts_with(search.title)) search.prefix = window;
  return TRUE;
}

class Win32Desktop : public Desktop {
 public:
  std::string FrontWindowTitle() override {
    HWND front = GetForegroundWindow();
    return front == nullptr ? std::string() : WindowTitle(front);
  }

  Status SendKeys(std::span<const KeyStroke> keys, bool wait) override {
    if (keys.empty()) return {};
    HWND front = GetForegroundWindow();
    HKL layout = GetKeyboardLayout(front != nullptr ? GetWindowThreadProcessId(front, nullptr) : 0);
    std::vector<INPUT> inputs;
    for (const KeyStroke& stroke : keys) AddStroke(inputs, stroke, layout);
    const UINT sent =
        SendInput(static_cast<UINT>(inputs.size()), inputs.data(), static_cast<int>(sizeof(INPUT)));
    if (sent != inputs.size()) {
      Error error = LastError();
      error.reason = "keystrokes could not be sent: " + error.reason;
      return error;
    }
    if (wait) WaitUntilHandled();
    return {};
  }

  Status ActivateWindow(std::string_view title) override {
    Search search{std::string(title)};
    EnumWindows(VisitWindow, reinterpret_cast<LPARAM>(&search));
    HWND window = search.exact != nullptr ? search.exact : search.prefix;
    if (window == nullptr) {
      return Error{ErrorKind::kNotFound, "no window is titled \"" + search.title + "\""};
    }
    if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
    if (!SetForegroundWindow(window)) {
      // Windows hands the front only to the program that has it or received the latest input.
      // Sharing the front window's input state for a moment makes this thread one of those.
      const DWORD own = GetCurrentThreadId();
      HWND front = GetForegroundWindow();
      const DWORD front_thread = front != nullptr ? GetWindowThreadProcessId(front, nullptr) : 0;
      if (front_thread != 0 && front_thread != own && AttachThreadInput(own, front_thread, TRUE)) {
        SetForegroundWindow(window);
        AttachThreadInput(own, front_thread, FALSE);
      }
    }
    return {};
  }

  // Windows gives the keyboard focus to the window that a started program shows first (the
  // started program may take the front): there is nothing to do here.
  Status FocusWindowOfProcess(std::uint64_t /*process_id*/,
                              std::chrono::milliseconds /*wait*/) override {
    return {};
  }

  void ProcessPendingEvents() override {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        // The end of the program is for its main loop to see: put it back.
        PostQuitMessage(static_cast<int>(message.wParam));
        return;
      }
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }
};

}  // namespace

std::unique_ptr<Desktop> MakeWin32Desktop() { return std::make_unique<Win32Desktop>(); }

}  // namespace vexa::platform::win32
