// A stand-in for the host's program editor, for the demo and the end-to-end tests: one X11
// window that answers the keystroke dialogue of an import the way the editor does, and writes
// every key it receives and every action it takes to a log, one line each:
//   start                      the window is up
//   key <keys>                 a key press: "ctrl+o", "Y", "shift+Tab", "Return", "alt+F4"
//   open <ID>                  Ctrl+O ... Shift+Tab, the identifier, Enter, Enter: the title
//                              becomes "Edigraf - Program <ID>"
//   open failed <ID>           the same for an identifier it is told to fail: the title becomes
//                              "Edigraf - Cannot open <ID>"
//   save <ID>                  Ctrl+S with a program open
//   close                      Alt+F4, or the window manager's close
// Set by the environment:
//   STANDIN_EDITOR_LOG   the log file (default: the program's own path with ".log" for its
//                        extension, e.g. Edigraf.log beside Edigraf.exe)
//   STANDIN_EDITOR_FAIL  identifiers to fail, separated by commas; "ID:N" fails only the first
//                        N opens of ID that the log holds (so a later run of the editor can
//                        succeed)
// The window answers _NET_WM_PING, so that a sender can tell when its keys were handled.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "tools/standin_editor/standin_common.h"

namespace {

struct Editor {
  Display* display = nullptr;
  Window window = 0;
  Atom protocols = 0, delete_window = 0, ping = 0, net_wm_name = 0, utf8 = 0;
  FILE* log = nullptr;
  std::map<std::string, int> fail;  // identifier -> opens to fail (-1: all)
  std::string log_path;
  std::string title = "Edigraf";
  std::string program;  // the open program's identifier
  // Where the dialogue stands: idle, open dialog (after Ctrl+O), name field (after Shift+Tab),
  // name entered (after the first Enter).
  enum class Stage { kIdle, kOpenDialog, kNameField, kNameEntered } stage = Stage::kIdle;
  std::string name;
};

void Log(Editor& e, const std::string& line) {
  std::fprintf(e.log, "%s\n", line.c_str());
  std::fflush(e.log);
}

std::string DefaultLogPath(const char* argv0) {
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  return vexa::standin::LogPathBeside(n > 0 ? std::string(self, static_cast<std::size_t>(n))
                                            : std::string(argv0));
}

// The character a keysym types, as UTF-8; empty for a key that types none.
std::string CharacterOf(KeySym sym) {
  std::string out;
  if ((sym >= 0x20 && sym <= 0x7E) || (sym >= 0xA0 && sym <= 0xFF)) {
    vexa::standin::AppendUtf8(out, sym);
  } else if ((sym & 0xFF000000) == 0x01000000) {
    vexa::standin::AppendUtf8(out, sym & 0x00FFFFFF);
  }
  return out;
}

void SetTitle(Editor& e, const std::string& title) {
  e.title = title;
  XChangeProperty(e.display, e.window, e.net_wm_name, e.utf8, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(title.data()),
                  static_cast<int>(title.size()));
  XStoreName(e.display, e.window, title.c_str());
  XClearArea(e.display, e.window, 0, 0, 0, 0, True);
}

void Draw(Editor& e) {
  GC gc = DefaultGC(e.display, DefaultScreen(e.display));
  const std::string lines[] = {"Stand-in editor", e.title,
                               e.program.empty() ? "(no program)" : "program " + e.program};
  int y = 30;
  for (const std::string& line : lines) {
    XDrawString(e.display, e.window, gc, 20, y, line.c_str(), static_cast<int>(line.size()));
    y += 25;
  }
}

// Whether this open of the program is one to fail.
bool FailsNow(const Editor& e) {
  auto it = e.fail.find(e.name);
  if (it == e.fail.end()) return false;
  if (it->second < 0) return true;
  std::ifstream in(e.log_path);
  int failed = 0;
  for (std::string line; std::getline(in, line);) failed += line == "open failed " + e.name;
  return failed < it->second;
}

void OpenProgram(Editor& e) {
  if (FailsNow(e)) {
    Log(e, "open failed " + e.name);
    e.program.clear();
    SetTitle(e, "Edigraf - Cannot open " + e.name);
  } else {
    Log(e, "open " + e.name);
    e.program = e.name;
    SetTitle(e, "Edigraf - Program " + e.name);
  }
  e.stage = Editor::Stage::kIdle;
}

// Moves the open dialogue on by one key; false when the key ends the program.
bool Handle(Editor& e, KeySym sym, unsigned int state) {
  bool ctrl = state & ControlMask, alt = state & Mod1Mask, shift = state & ShiftMask;
  if (alt && sym == XK_F4) {
    Log(e, "close");
    return false;
  }
  if (ctrl && (sym == XK_o || sym == XK_O)) {
    e.stage = Editor::Stage::kOpenDialog;
    e.name.clear();
  } else if (ctrl && (sym == XK_s || sym == XK_S)) {
    if (!e.program.empty()) Log(e, "save " + e.program);
  } else if (e.stage == Editor::Stage::kOpenDialog && shift && sym == XK_Tab) {
    e.stage = Editor::Stage::kNameField;
  } else if (e.stage == Editor::Stage::kNameField && sym == XK_Return) {
    e.stage = Editor::Stage::kNameEntered;
  } else if (e.stage == Editor::Stage::kNameField && !ctrl && !alt) {
    e.name += CharacterOf(sym);
  } else if (e.stage == Editor::Stage::kNameEntered && sym == XK_Return) {
    OpenProgram(e);
  }
  return true;
}

std::string Describe(KeySym sym, unsigned int state) {
  std::string out;
  if (state & ShiftMask) out += "shift+";
  if (state & ControlMask) out += "ctrl+";
  if (state & Mod1Mask) out += "alt+";
  std::string character = CharacterOf(sym);
  if (!character.empty() && sym != ' ') return out + character;
  const char* name = XKeysymToString(sym);
  return out + (name ? name : "?");
}

bool OnKey(Editor& e, XKeyEvent& key) {
  // The keysym without Shift's effect on Tab, with it on characters (so "Y", not "y").
  KeySym sym = XLookupKeysym(&key, (key.state & ShiftMask) ? 1 : 0);
  if (sym == XK_ISO_Left_Tab) sym = XK_Tab;
  if (sym == NoSymbol) sym = XLookupKeysym(&key, 0);
  if (IsModifierKey(sym)) return true;
  Log(e, "key " + Describe(sym, key.state));
  return Handle(e, sym, key.state);
}

// Handles one event; false when the program is to end.
bool OnEvent(Editor& e, XEvent& event) {
  switch (event.type) {
    case Expose:
      if (event.xexpose.count == 0) Draw(e);
      return true;
    case MappingNotify:
      XRefreshKeyboardMapping(&event.xmapping);
      return true;
    case KeyPress:
      return OnKey(e, event.xkey);
    case ClientMessage:
      if (event.xclient.message_type != e.protocols) return true;
      if (static_cast<Atom>(event.xclient.data.l[0]) == e.delete_window) {
        Log(e, "close");
        return false;
      }
      if (static_cast<Atom>(event.xclient.data.l[0]) == e.ping) {
        Window root = DefaultRootWindow(e.display);
        event.xclient.window = root;
        XSendEvent(e.display, root, False, SubstructureNotifyMask | SubstructureRedirectMask,
                   &event);
        XFlush(e.display);
      }
      return true;
    default:
      return true;
  }
}

void CreateWindow(Editor& e) {
  int screen = DefaultScreen(e.display);
  e.window = XCreateSimpleWindow(e.display, DefaultRootWindow(e.display), 40, 40, 420, 120, 1,
                                 BlackPixel(e.display, screen), WhitePixel(e.display, screen));
  e.protocols = XInternAtom(e.display, "WM_PROTOCOLS", False);
  e.delete_window = XInternAtom(e.display, "WM_DELETE_WINDOW", False);
  e.ping = XInternAtom(e.display, "_NET_WM_PING", False);
  e.net_wm_name = XInternAtom(e.display, "_NET_WM_NAME", False);
  e.utf8 = XInternAtom(e.display, "UTF8_STRING", False);
  Atom wanted[] = {e.delete_window, e.ping};
  XSetWMProtocols(e.display, e.window, wanted, 2);
  XWMHints hints{};
  hints.flags = InputHint;
  hints.input = True;
  XSetWMHints(e.display, e.window, &hints);
  // The process that owns the window, as toolkits and Wine set it.
  long pid = static_cast<long>(getpid());
  XChangeProperty(e.display, e.window, XInternAtom(e.display, "_NET_WM_PID", False), XA_CARDINAL,
                  32, PropModeReplace, reinterpret_cast<unsigned char*>(&pid), 1);
  XSelectInput(e.display, e.window, KeyPressMask | ExposureMask | StructureNotifyMask);
  SetTitle(e, e.title);
  XMapRaised(e.display, e.window);
  XFlush(e.display);
}

}  // namespace

int main(int, char** argv) {
  Editor e;
  const char* log_path = std::getenv("STANDIN_EDITOR_LOG");
  e.log_path = log_path && *log_path ? log_path : DefaultLogPath(argv[0]);
  e.log = std::fopen(e.log_path.c_str(), "a");
  if (e.log == nullptr) {
    std::perror(e.log_path.c_str());
    return 2;
  }
  e.fail = vexa::standin::FailList(std::getenv("STANDIN_EDITOR_FAIL"));
  e.display = XOpenDisplay(nullptr);
  if (e.display == nullptr) {
    Log(e, "no display");
    return 1;
  }
  CreateWindow(e);
  Log(e, "start");
  XEvent event;
  do {
    XNextEvent(e.display, &event);
  } while (OnEvent(e, event));
  XCloseDisplay(e.display);
  std::fclose(e.log);
  return 0;
}
