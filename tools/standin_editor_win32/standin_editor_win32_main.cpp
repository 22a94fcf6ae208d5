// A stand-in for the host's program editor on Windows (and under Wine), for the end-to-end
// tests: one Win32 window that answers the keystroke dialogue of an import the way the editor
// does, and writes every key it receives and every action it takes to a log, one line each,
// exactly as the X11 stand-in (tools/standin_editor) does:
//   start                      the window is up
//   key <keys>                 a key press: "ctrl+o", "shift+Y", "shift+Tab", "Return",
//                              "alt+F4" (modifiers first; a character as it types with Shift,
//                              in UTF-8; other keys by their X11 key names)
//   open <ID>                  Ctrl+O ... Shift+Tab, the identifier, Enter, Enter: the title
//                              becomes "Edigraf - Program <ID>"
//   open failed <ID>           the same for an identifier it is told to fail: the title becomes
//                              "Edigraf - Cannot open <ID>"
//   save <ID>                  Ctrl+S with a program open
//   close                      Alt+F4, or the window's close button
// Set by the environment:
//   STANDIN_EDITOR_LOG   the log file (default: the program's own path with ".log" for its
//                        extension, e.g. Edigraf.log beside Edigraf.exe)
//   STANDIN_EDITOR_FAIL  identifiers to fail, separated by commas; "ID:N" fails only the first
//                        N opens of ID that the log holds (so a later run of the editor can
//                        succeed)
// A sender can tell when its keys were handled with SendMessageTimeout(WM_NULL), which the
// window answers from its message loop in order.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "tools/standin_editor/standin_common.h"

namespace {

struct Editor {
  HWND window = nullptr;
  FILE* log = nullptr;
  std::map<std::string, int> fail;  // identifier -> opens to fail (-1: all)
  std::string log_path;
  std::string title = "Edigraf";  // UTF-8
  std::string program;            // the open program's identifier
  // Where the dialogue stands: idle, open dialog (after Ctrl+O), name field (after Shift+Tab),
  // name entered (after the first Enter).
  enum class Stage { kIdle, kOpenDialog, kNameField, kNameEntered } stage = Stage::kIdle;
  std::string name;     // UTF-8
  bool packet = false;  // the key down was a character sent as Unicode (VK_PACKET)
};

Editor editor;

void Log(const std::string& line) {
  std::fprintf(editor.log, "%s\n", line.c_str());
  std::fflush(editor.log);
}

std::string DefaultLogPath() {
  char self[MAX_PATH * 4];
  DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
  return vexa::standin::LogPathBeside(n > 0 && n < sizeof self ? std::string(self, n)
                                                               : "standin-editor.exe");
}

std::wstring Wide(const std::string& utf8) {
  int length = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(length > 0 ? length : 1), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, out.data(), length);
  out.resize(out.size() - 1);
  return out;
}

// The character a key types with Shift as held now and no other modifier, as UTF-8; empty for
// a key that types none (or only a control character).
std::string CharacterOf(UINT vk, UINT scan, bool shift) {
  BYTE state[256] = {};
  if (shift) state[VK_SHIFT] = 0x80;
  wchar_t out[4] = {};
  int n = ToUnicodeEx(vk, scan, state, out, 4, 0, GetKeyboardLayout(0));
  if (n != 1 || out[0] < 0x20 || out[0] == 0x7F) {
    // A dead key leaves its accent waiting: clear it so the next key types plainly.
    if (n < 0) ToUnicodeEx(vk, scan, state, out, 4, 0, GetKeyboardLayout(0));
    return {};
  }
  std::string text;
  vexa::standin::AppendUtf8(text, out[0]);
  return text;
}

// The X11 names of the keys that type no character (besides the function keys).
struct VirtualKeyName {
  UINT vk;
  const char* name;
};
constexpr VirtualKeyName kKeyNames[] = {
    {VK_RETURN, "Return"},
    {VK_TAB, "Tab"},
    {VK_ESCAPE, "Escape"},
    {VK_BACK, "BackSpace"},
    {VK_DELETE, "Delete"},
    {VK_INSERT, "Insert"},
    {VK_HOME, "Home"},
    {VK_END, "End"},
    {VK_PRIOR, "Prior"},
    {VK_NEXT, "Next"},
    {VK_LEFT, "Left"},
    {VK_RIGHT, "Right"},
    {VK_UP, "Up"},
    {VK_DOWN, "Down"},
    {VK_SPACE, "space"},
    {VK_CANCEL, "Break"},
    {VK_PAUSE, "Pause"},
    {VK_CAPITAL, "Caps_Lock"},
    {VK_NUMLOCK, "Num_Lock"},
    {VK_SCROLL, "Scroll_Lock"},
    {VK_SNAPSHOT, "Print"},
    {VK_HELP, "Help"},
    {VK_ADD, "KP_Add"},
    {VK_SUBTRACT, "KP_Subtract"},
    {VK_MULTIPLY, "KP_Multiply"},
    {VK_DIVIDE, "KP_Divide"},
};

// The keys that only modify others: the editor logs them with the key they modify.
constexpr UINT kModifierKeys[] = {VK_SHIFT,    VK_LSHIFT,   VK_RSHIFT, VK_CONTROL,
                                  VK_LCONTROL, VK_RCONTROL, VK_MENU,   VK_LMENU,
                                  VK_RMENU,    VK_LWIN,     VK_RWIN};

// The X11 name of a key that types no character; "?" for one it does not know.
std::string KeyName(UINT vk) {
  if (vk >= VK_F1 && vk <= VK_F24) return "F" + std::to_string(vk - VK_F1 + 1);
  for (const VirtualKeyName& key : kKeyNames) {
    if (key.vk == vk) return key.name;
  }
  return "?";
}

bool IsModifierKey(UINT vk) {
  return std::find(std::begin(kModifierKeys), std::end(kModifierKeys), vk) !=
         std::end(kModifierKeys);
}

void SetTitle(const std::string& title) {
  editor.title = title;
  SetWindowTextW(editor.window, Wide(title).c_str());
  InvalidateRect(editor.window, nullptr, TRUE);
}

void Draw(HDC dc) {
  const std::string lines[] = {
      "Stand-in editor", editor.title,
      editor.program.empty() ? "(no program)" : "program " + editor.program};
  int y = 15;
  for (const std::string& line : lines) {
    std::wstring text = Wide(line);
    TextOutW(dc, 20, y, text.c_str(), static_cast<int>(text.size()));
    y += 25;
  }
}

// Whether this open of the program is one to fail.
bool FailsNow() {
  auto it = editor.fail.find(editor.name);
  if (it == editor.fail.end()) return false;
  if (it->second < 0) return true;
  std::ifstream in(editor.log_path);
  int failed = 0;
  for (std::string line; std::getline(in, line);) failed += line == "open failed " + editor.name;
  return failed < it->second;
}

void OpenProgram() {
  if (FailsNow()) {
    Log("open failed " + editor.name);
    editor.program.clear();
    SetTitle("Edigraf - Cannot open " + editor.name);
  } else {
    Log("open " + editor.name);
    editor.program = editor.name;
    SetTitle("Edigraf - Program " + editor.name);
  }
  editor.stage = Editor::Stage::kIdle;
}

// Moves the open dialogue on by one key; false when the key ends the program. character is
// what the key types (UTF-8), empty for a named key.
bool Handle(UINT vk, const std::string& character, bool shift, bool ctrl, bool alt) {
  using Stage = Editor::Stage;
  if (alt && vk == VK_F4) {
    Log("close");
    return false;
  }
  if (ctrl && vk == 'O') {
    editor.stage = Stage::kOpenDialog;
    editor.name.clear();
  } else if (ctrl && vk == 'S') {
    if (!editor.program.empty()) Log("save " + editor.program);
  } else if (editor.stage == Stage::kOpenDialog && shift && vk == VK_TAB) {
    editor.stage = Stage::kNameField;
  } else if (editor.stage == Stage::kNameField && vk == VK_RETURN) {
    editor.stage = Stage::kNameEntered;
  } else if (editor.stage == Stage::kNameField && !ctrl && !alt) {
    editor.name += character;
  } else if (editor.stage == Stage::kNameEntered && vk == VK_RETURN) {
    OpenProgram();
  }
  return true;
}

// Logs and handles one key press; false when the program is to end.
bool OnKey(UINT vk, const std::string& character) {
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  const bool ctrl = GetKeyState(VK_CONTROL) < 0;
  const bool alt = GetKeyState(VK_MENU) < 0;
  std::string described;
  if (shift) described += "shift+";
  if (ctrl) described += "ctrl+";
  if (alt) described += "alt+";
  described += !character.empty() && character != " " ? character : KeyName(vk);
  Log("key " + described);
  return Handle(vk, character, shift, ctrl, alt);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      const auto vk = static_cast<UINT>(wparam);
      // A character sent as its code point arrives as VK_PACKET and then WM_CHAR.
      editor.packet = vk == VK_PACKET;
      if (editor.packet || IsModifierKey(vk)) return 0;
      const UINT scan = (static_cast<UINT>(lparam) >> 16) & 0xFF;
      if (!OnKey(vk, CharacterOf(vk, scan, GetKeyState(VK_SHIFT) < 0))) DestroyWindow(window);
      // Not passed on: the system's own Alt handling would close the window a second time or
      // open the window menu and take the next keys.
      return 0;
    }
    case WM_CHAR:
      if (editor.packet) {
        editor.packet = false;
        std::string character;
        vexa::standin::AppendUtf8(character, static_cast<unsigned long>(wparam));
        if (!OnKey(0, character)) DestroyWindow(window);
      }
      return 0;
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      Draw(dc);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_CLOSE:
      Log("close");
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  const char* log_path = std::getenv("STANDIN_EDITOR_LOG");
  editor.log_path = log_path && *log_path ? log_path : DefaultLogPath();
  editor.log = std::fopen(editor.log_path.c_str(), "a");
  if (editor.log == nullptr) {
    std::perror(editor.log_path.c_str());
    return 2;
  }
  editor.fail = vexa::standin::FailList(std::getenv("STANDIN_EDITOR_FAIL"));
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = WindowProc;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursor(nullptr, IDC_ARROW);
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  window_class.lpszClassName = L"VexaStandinEditor";
  if (RegisterClassW(&window_class) == 0) {
    Log("no display");
    return 1;
  }
  editor.window =
      CreateWindowExW(0, window_class.lpszClassName, Wide(editor.title).c_str(),
                      WS_OVERLAPPEDWINDOW, 40, 40, 420, 160, nullptr, nullptr, instance, nullptr);
  if (editor.window == nullptr) {
    Log("no display");
    return 1;
  }
  // Shown as the starter asked (hidden or normal), in front, with the keyboard focus.
  ShowWindow(editor.window, show);
  SetForegroundWindow(editor.window);
  SetFocus(editor.window);
  Log("start");
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  std::fclose(editor.log);
  return 0;
}
