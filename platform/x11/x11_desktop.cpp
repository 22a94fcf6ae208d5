#include "platform/x11/x11_desktop.h"

#include <poll.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/ansi_unicode.h"
#include "platform/named_key_table.h"

// Xlib's headers define macros that clash with our names; they come last and are tidied up.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#undef Status

namespace vexa::platform::posix {
namespace {

constexpr int kPingTimeoutMs = 2000;
constexpr int kSettleMs = 50;  // for a window that does not answer pings

// A window that goes away while we look at it must not end the program (Xlib's default
// handler exits on any error).
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// The keysyms of the named keys.
constexpr NamedKeyTable<KeySym> kNamedKeySyms{{
    {Key::kEnter, XK_Return},
    {Key::kTab, XK_Tab},
    {Key::kEscape, XK_Escape},
    {Key::kBackspace, XK_BackSpace},
    {Key::kDelete, XK_Delete},
    {Key::kInsert, XK_Insert},
    {Key::kHome, XK_Home},
    {Key::kEnd, XK_End},
    {Key::kPageUp, XK_Prior},
    {Key::kPageDown, XK_Next},
    {Key::kLeft, XK_Left},
    {Key::kRight, XK_Right},
    {Key::kUp, XK_Up},
    {Key::kDown, XK_Down},
    {Key::kBreak, XK_Break},
    {Key::kCapsLock, XK_Caps_Lock},
    {Key::kNumLock, XK_Num_Lock},
    {Key::kScrollLock, XK_Scroll_Lock},
    {Key::kPrintScreen, XK_Print},
    {Key::kHelp, XK_Help},
    {Key::kNumpadAdd, XK_KP_Add},
    {Key::kNumpadSubtract, XK_KP_Subtract},
    {Key::kNumpadMultiply, XK_KP_Multiply},
    {Key::kNumpadDivide, XK_KP_Divide},
}};
static_assert(IsNamedKeyTable(kNamedKeySyms), "every named key once, in the order of Key");

KeySym NamedKeySym(Key key) {
  if (std::optional<KeySym> sym = NamedKeyCode(kNamedKeySyms, key)) return *sym;
  if (int number = FunctionKeyNumber(key)) return XK_F1 + (number - 1);
  return NoSymbol;
}

// Latin-1 characters have keysyms equal to their code points; the rest of Unicode is
// 0x01000000 + the code point.
KeySym CharacterKeySym(char c) {
  char32_t cp = AnsiToUnicode(c);
  if ((cp >= 0x20 && cp <= 0x7E) || (cp >= 0xA0 && cp <= 0xFF)) return cp;
  return 0x01000000 | cp;
}

KeySym StrokeKeySym(const KeyStroke& stroke) {
  return stroke.key == Key::kCharacter ? CharacterKeySym(stroke.character)
                                       : NamedKeySym(stroke.key);
}

class X11Desktop : public Desktop {
 public:
  X11Desktop() = default;
  ~X11Desktop() override {
    if (display_ != nullptr) {
      RestoreSpareKey();
      XCloseDisplay(display_);
    }
  }
  X11Desktop(const X11Desktop&) = delete;
  X11Desktop& operator=(const X11Desktop&) = delete;

  std::string FrontWindowTitle() override;
  Status SendKeys(std::span<const KeyStroke> keys, bool wait) override;
  Status ActivateWindow(std::string_view title) override;
  Status FocusWindowOfProcess(std::uint64_t process_id, std::chrono::milliseconds wait) override;
  void ProcessPendingEvents() override;

 private:
  struct KeyCodeChoice {
    KeyCode code = 0;
    bool shift = false;
  };

  bool Open();
  Atom AtomOf(const char* name) { return XInternAtom(display_, name, False); }
  std::optional<std::vector<unsigned char>> Property(Window w, Atom name, Atom type, int format);
  Window FrontWindow();
  std::string Title(Window w);
  std::vector<Window> TopLevelWindows();
  bool WindowManagerRuns();
  Window ShownWindowOfProcess(std::uint64_t process_id);
  bool Encloses(Window ancestor, Window w);
  void LoadKeyboardMap();
  KeyCodeChoice FindKeyCode(KeySym sym) const;
  KeyCode SpareKeyCode();
  std::vector<Window> Children(Window w);
  void Press(KeyCode code, bool down) { XTestFakeKeyEvent(display_, code, down, CurrentTime); }
  void Type(const KeyStroke& stroke);
  bool AnswersPings(Window w);
  void WaitUntilHandled();
  bool AwaitPong(Window target, long token);
  void RestoreSpareKey();

  bool tried_ = false;
  Display* display_ = nullptr;
  bool has_xtest_ = false;
  Window root_ = 0;
  int min_code_ = 0;
  int max_code_ = 0;
  std::vector<KeySym> map_;  // the keyboard map, per_code_ keysyms for each keycode
  int per_code_ = 0;
  KeyCode spare_ = 0;  // a keycode without keysyms, borrowed for untypeable characters
  bool spare_used_ = false;
  long ping_token_ = 0x56580000;
};

bool X11Desktop::Open() {
  if (tried_) return display_ != nullptr;
  tried_ = true;
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == '\0') return false;
  display_ = XOpenDisplay(nullptr);
  if (display_ == nullptr) return false;
  XSetErrorHandler(IgnoreXError);
  root_ = DefaultRootWindow(display_);
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  has_xtest_ = XTestQueryExtension(display_, &event_base, &error_base, &major, &minor) != 0;
  XDisplayKeycodes(display_, &min_code_, &max_code_);
  // Pong answers go to the root window; we hear them with the root's substructure events.
  XSelectInput(display_, root_, SubstructureNotifyMask);
  return true;
}

std::optional<std::vector<unsigned char>> X11Desktop::Property(Window w, Atom name, Atom type,
                                                               int format) {
  Atom actual_type = 0;
  int actual_format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display_, w, name, 0, 1 << 16, False, type, &actual_type, &actual_format,
                         &count, &remaining, &data) != Success ||
      data == nullptr) {
    return std::nullopt;
  }
  std::optional<std::vector<unsigned char>> out;
  if (actual_type == type && actual_format == format) {
    // 32-bit items come as longs in Xlib's buffer.
    std::size_t unit = format == 32 ? sizeof(long) : static_cast<std::size_t>(format / 8);
    out.emplace(data, data + count * unit);
  }
  XFree(data);
  return out;
}

Window X11Desktop::FrontWindow() {
  auto active = Property(root_, AtomOf("_NET_ACTIVE_WINDOW"), XA_WINDOW, 32);
  if (active && active->size() >= sizeof(long)) {
    long w = 0;
    std::memcpy(&w, active->data(), sizeof(long));
    if (w != 0) return static_cast<Window>(w);
  }
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(display_, &focus, &revert);
  // The focus may sit on a child of the program's window: take the nearest named ancestor.
  while (focus != 0 && focus != PointerRoot && focus != root_) {
    if (!Title(focus).empty()) return focus;
    Window root_return = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (XQueryTree(display_, focus, &root_return, &parent, &children, &n) == 0) break;
    if (children != nullptr) XFree(children);
    focus = parent;
  }
  return 0;
}

std::string X11Desktop::Title(Window w) {
  auto utf8 = Property(w, AtomOf("_NET_WM_NAME"), AtomOf("UTF8_STRING"), 8);
  if (utf8) return Utf8ToAnsi(std::string(utf8->begin(), utf8->end()));
  XTextProperty text{};
  if (XGetWMName(display_, w, &text) == 0 || text.value == nullptr) return "";
  std::string title;
  if (text.encoding == XA_STRING) {  // Latin-1
    for (unsigned long i = 0; i < text.nitems; ++i) AppendUtf8(title, text.value[i]);
  } else {
    char** list = nullptr;
    int count = 0;
    if (Xutf8TextPropertyToTextList(display_, &text, &list, &count) >= Success && list) {
      for (int i = 0; i < count; ++i) title += list[i];
      XFreeStringList(list);
    }
  }
  XFree(text.value);
  return Utf8ToAnsi(title);
}

std::string X11Desktop::FrontWindowTitle() {
  if (!Open()) return "";
  Window w = FrontWindow();
  return w == 0 ? std::string() : Title(w);
}

void X11Desktop::LoadKeyboardMap() {
  int count = max_code_ - min_code_ + 1;
  int per = 0;
  KeySym* map = XGetKeyboardMapping(display_, static_cast<KeyCode>(min_code_), count, &per);
  map_.assign(map, map + static_cast<std::ptrdiff_t>(count) * per);
  per_code_ = per;
  XFree(map);
}

// The keycode that types sym, and whether it needs Shift: the first key with sym on its plain
// level, else the first with it on its shifted level; code 0 when no key has it.
X11Desktop::KeyCodeChoice X11Desktop::FindKeyCode(KeySym sym) const {
  for (int level = 0; level < 2 && level < per_code_; ++level) {
    for (int code = min_code_; code <= max_code_; ++code) {
      if (map_[static_cast<std::size_t>(code - min_code_) * static_cast<std::size_t>(per_code_) +
               static_cast<std::size_t>(level)] == sym) {
        return {static_cast<KeyCode>(code), level == 1};
      }
    }
  }
  return {};
}

// A keycode that has no keysym at all, to lend to a character the map cannot type.
KeyCode X11Desktop::SpareKeyCode() {
  if (spare_ != 0) return spare_;
  for (int code = max_code_; code >= min_code_; --code) {
    bool empty = true;
    for (int level = 0; level < per_code_ && empty; ++level) {
      empty =
          map_[static_cast<std::size_t>(code - min_code_) * static_cast<std::size_t>(per_code_) +
               static_cast<std::size_t>(level)] == NoSymbol;
    }
    if (empty) return spare_ = static_cast<KeyCode>(code);
  }
  return 0;
}

void X11Desktop::Type(const KeyStroke& stroke) {
  KeySym sym = StrokeKeySym(stroke);
  KeyCodeChoice choice = FindKeyCode(sym);
  bool borrowed = choice.code == 0;
  if (borrowed) {
    KeySym both[2] = {sym, sym};
    choice.code = SpareKeyCode();
    XChangeKeyboardMapping(display_, choice.code, 2, both, 1);
    XSync(display_, False);
    spare_used_ = true;
  }
  std::vector<KeyCode> modifiers;
  if (stroke.shift || choice.shift) modifiers.push_back(XKeysymToKeycode(display_, XK_Shift_L));
  if (stroke.ctrl) modifiers.push_back(XKeysymToKeycode(display_, XK_Control_L));
  if (stroke.alt) modifiers.push_back(XKeysymToKeycode(display_, XK_Alt_L));
  for (KeyCode m : modifiers) Press(m, true);
  Press(choice.code, true);
  Press(choice.code, false);
  for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m) Press(*m, false);
  // The receiver reads the borrowed key's meaning when it handles it: keep the loan until then.
  if (borrowed) WaitUntilHandled();
}

Status X11Desktop::SendKeys(std::span<const KeyStroke> keys, bool wait) {
  if (!Open()) return {};  // no desktop: the keys go nowhere
  if (!has_xtest_) {
    return Error{ErrorKind::kUnavailable, "the X server offers no XTEST extension"};
  }
  LoadKeyboardMap();
  // Everything is checked before the first key goes out, so that nothing is sent in part.
  for (const KeyStroke& stroke : keys) {
    KeySym sym = StrokeKeySym(stroke);
    if (sym == NoSymbol || (FindKeyCode(sym).code == 0 && SpareKeyCode() == 0)) {
      return Error{ErrorKind::kUnavailable, "the keyboard map has no key for keysym " +
                                                std::to_string(static_cast<unsigned long>(sym))};
    }
  }
  for (const KeyStroke& stroke : keys) Type(stroke);
  if (wait) {
    WaitUntilHandled();
  } else {
    XFlush(display_);
  }
  RestoreSpareKey();
  return {};
}

void X11Desktop::RestoreSpareKey() {
  if (!spare_used_) return;
  KeySym none[2] = {NoSymbol, NoSymbol};
  XChangeKeyboardMapping(display_, spare_, 2, none, 1);
  XSync(display_, False);
  spare_used_ = false;
}

bool X11Desktop::AnswersPings(Window w) {
  Atom* protocols = nullptr;
  int count = 0;
  if (XGetWMProtocols(display_, w, &protocols, &count) == 0) return false;
  Atom ping = AtomOf("_NET_WM_PING");
  bool found = false;
  for (int i = 0; i < count; ++i) found = found || protocols[i] == ping;
  XFree(protocols);
  return found;
}

void X11Desktop::WaitUntilHandled() {
  XSync(display_, False);  // the server has taken the keys and queued them to the receiver
  Window target = FrontWindow();
  if (target != 0 && AnswersPings(target) && AwaitPong(target, ++ping_token_)) return;
  std::this_thread::sleep_for(std::chrono::milliseconds(kSettleMs));
}

// Pings target and waits for the answer with our token, or until the time limit.
bool X11Desktop::AwaitPong(Window target, long token) {
  Atom protocols = AtomOf("WM_PROTOCOLS");
  Atom ping = AtomOf("_NET_WM_PING");
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = target;
  event.xclient.message_type = protocols;
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(ping);
  event.xclient.data.l[1] = token;
  event.xclient.data.l[2] = static_cast<long>(target);
  XSendEvent(display_, target, False, NoEventMask, &event);
  XFlush(display_);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPingTimeoutMs);
  for (;;) {
    while (XPending(display_) > 0) {
      XNextEvent(display_, &event);
      if (event.type == ClientMessage && event.xclient.message_type == protocols &&
          static_cast<Atom>(event.xclient.data.l[0]) == ping && event.xclient.data.l[1] == token) {
        return true;
      }
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd fd{ConnectionNumber(display_), POLLIN, 0};
    (void)poll(&fd, 1, static_cast<int>(left.count()));
  }
}

// The program windows: the window manager's client list, else the windows that carry
// WM_STATE among the root's children and grandchildren.
std::vector<Window> X11Desktop::TopLevelWindows() {
  std::vector<Window> out;
  auto list = Property(root_, AtomOf("_NET_CLIENT_LIST"), XA_WINDOW, 32);
  if (list) {
    for (std::size_t i = 0; i + sizeof(long) <= list->size(); i += sizeof(long)) {
      long w = 0;
      std::memcpy(&w, list->data() + i, sizeof(long));
      out.push_back(static_cast<Window>(w));
    }
    return out;
  }
  Atom wm_state = AtomOf("WM_STATE");
  std::vector<Window> frames = Children(root_);
  for (Window frame : frames) {
    if (Property(frame, wm_state, wm_state, 32)) {
      out.push_back(frame);
      continue;
    }
    for (Window child : Children(frame)) {
      if (Property(child, wm_state, wm_state, 32)) out.push_back(child);
    }
  }
  return out;
}

std::vector<Window> X11Desktop::Children(Window w) {
  Window root_return = 0, parent = 0, *children = nullptr;
  unsigned int n = 0;
  std::vector<Window> out;
  if (XQueryTree(display_, w, &root_return, &parent, &children, &n) != 0 && children) {
    out.assign(children, children + n);
    XFree(children);
  }
  return out;
}

Status X11Desktop::ActivateWindow(std::string_view title) {
  Error missing{ErrorKind::kNotFound, "no window titled \"" + std::string(title) + "\""};
  if (!Open()) return missing;
  std::vector<Window> windows = TopLevelWindows();
  Window target = 0;
  for (Window w : windows) {
    if (target == 0 && Title(w) == title) target = w;
  }
  for (Window w : windows) {
    if (target == 0 && Title(w).starts_with(title)) target = w;
  }
  if (target == 0) return missing;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = target;
  event.xclient.message_type = AtomOf("_NET_ACTIVE_WINDOW");
  event.xclient.format = 32;
  event.xclient.data.l[0] = 2;  // asked for by the user's tools, as a pager would
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XMapRaised(display_, target);
  if (!WindowManagerRuns()) XSetInputFocus(display_, target, RevertToParent, CurrentTime);
  XSync(display_, False);
  return {};
}

// Whether a window manager runs: the root names its check window, and that window (still
// there) names itself, so that one left behind by a manager that has ended does not count.
bool X11Desktop::WindowManagerRuns() {
  Atom check = AtomOf("_NET_SUPPORTING_WM_CHECK");
  auto named = Property(root_, check, XA_WINDOW, 32);
  if (!named || named->size() < sizeof(long)) return false;
  long w = 0;
  std::memcpy(&w, named->data(), sizeof(long));
  auto self = Property(static_cast<Window>(w), check, XA_WINDOW, 32);
  long s = 0;
  if (self && self->size() >= sizeof(long)) std::memcpy(&s, self->data(), sizeof(long));
  return w != 0 && s == w;
}

// The top-most shown window among the root's children and grandchildren (a window manager's
// frame holds the program's window) whose _NET_WM_PID is process_id; 0 when there is none.
Window X11Desktop::ShownWindowOfProcess(std::uint64_t process_id) {
  Atom pid = AtomOf("_NET_WM_PID");
  Window found = 0;
  auto consider = [&](Window w) {
    auto value = Property(w, pid, XA_CARDINAL, 32);
    if (!value || value->size() < sizeof(long)) return;
    unsigned long id = 0;
    std::memcpy(&id, value->data(), sizeof id);
    XWindowAttributes attributes{};
    if (id != process_id || XGetWindowAttributes(display_, w, &attributes) == 0) return;
    if (attributes.map_state == IsViewable && !attributes.override_redirect) found = w;
  };
  for (Window child : Children(root_)) {  // bottom to top
    consider(child);
    for (Window grandchild : Children(child)) consider(grandchild);
  }
  return found;
}

bool X11Desktop::Encloses(Window ancestor, Window w) {
  while (w != 0 && w != PointerRoot && w != root_) {
    if (w == ancestor) return true;
    Window root_return = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (XQueryTree(display_, w, &root_return, &parent, &children, &n) == 0) return false;
    if (children != nullptr) XFree(children);
    w = parent;
  }
  return false;
}

Status X11Desktop::FocusWindowOfProcess(std::uint64_t process_id, std::chrono::milliseconds wait) {
  if (!Open() || WindowManagerRuns()) return {};
  auto deadline = std::chrono::steady_clock::now() + wait;
  Window target = 0;
  while ((target = ShownWindowOfProcess(process_id)) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return Error{ErrorKind::kNotFound,
                   "no window of process " + std::to_string(process_id) + " is shown"};
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kSettleMs));
  }
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(display_, &focus, &revert);
  if (Encloses(target, focus)) return {};
  XRaiseWindow(display_, target);
  XSetInputFocus(display_, target, RevertToParent, CurrentTime);
  XSync(display_, False);
  return {};
}

void X11Desktop::ProcessPendingEvents() {
  if (display_ == nullptr) return;
  XEvent event;
  while (XPending(display_) > 0) XNextEvent(display_, &event);
}

}  // namespace

std::unique_ptr<Desktop> MakeX11Desktop() { return std::make_unique<X11Desktop>(); }

}  // namespace vexa::platform::posix
