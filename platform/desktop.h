#pragma once
// The desktop the program drives another program on: the front window, synthetic keystrokes,
// activating a window by its title, and the program's own pending window events.

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"

namespace vexa::platform {

// The keys a keystroke can name besides the characters.
enum class Key {
  kCharacter,  // KeyStroke::character types itself
  kEnter,
  kTab,
  kEscape,
  kBackspace,
  kDelete,
  kInsert,
  kHome,
  kEnd,
  kPageUp,
  kPageDown,
  kLeft,
  kRight,
  kUp,
  kDown,
  kBreak,
  kCapsLock,
  kNumLock,
  kScrollLock,
  kPrintScreen,
  kHelp,
  kNumpadAdd,
  kNumpadSubtract,
  kNumpadMultiply,
  kNumpadDivide,
  kF1,  // kF1 + n - 1 is the function key Fn, up to kF16
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
  kF13,
  kF14,
  kF15,
  kF16,
};

// One key pressed and released, with the modifiers held around it. A character key types the
// character (a byte in the ANSI code page); the backend adds the Shift (or other level) that
// the keyboard layout needs for it, so 'A' types a capital A without shift being set.
struct KeyStroke {
  Key key = Key::kCharacter;
  char character = 0;  // for Key::kCharacter only
  bool shift = false;
  bool ctrl = false;
  bool alt = false;

  bool operator==(const KeyStroke&) const = default;
};

class Desktop {
 public:
  virtual ~Desktop() = default;

  // The title of the window in front, in the ANSI code page; empty when there is no front
  // window (or no desktop at all).
  virtual std::string FrontWindowTitle() = 0;

  // Types keys into whatever window has the keyboard focus, in order. With wait, returns only
  // once the receiving program has had the keys delivered and has handled them (as far as the
  // backend can tell; each backend says how). Without a desktop the keys go nowhere and the
  // call succeeds. Fails only when keys cannot be synthesised on a desktop that exists.
  virtual Status SendKeys(std::span<const KeyStroke> keys, bool wait) = 0;

  // Brings the top-level window whose title equals title to the front, else one whose title
  // begins with it. kNotFound when there is none.
  virtual Status ActivateWindow(std::string_view title) = 0;

  // Gives the keyboard focus to the window of the process process_id, waiting up to wait for
  // it to appear, where nothing else does: a window manager gives a new window the focus
  // itself and is left to it. Without a desktop there is nothing to do and the call succeeds.
  // kNotFound when no window of the process is shown within wait.
  virtual Status FocusWindowOfProcess(std::uint64_t process_id, std::chrono::milliseconds wait) = 0;

  // One pass over the window events waiting for this program; returns without waiting.
  virtual void ProcessPendingEvents() = 0;
};

}  // namespace vexa::platform
