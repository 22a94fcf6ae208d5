#pragma once
// Finding a window of the X display by its name and answering it as an operator would (xdotool,
// each call within a time limit), for the whole-program tests: the boxes of vexa, the stand-in
// editor's windows, whether shown by a Linux program or by one under Wine. Every wait is bounded
// on the steady clock. Only tests include this.

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/process.h"

namespace vexa::test {

// The pause between two looks for a window: a window shows no event to a program that does not
// own it or its frame.
inline constexpr std::chrono::milliseconds kWindowLookPause{200};

// A name (an extended regular expression, matched case-insensitively by xdotool) in single
// quotes for the shell.
inline std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// One look: whether a shown window whose name matches name is there.
inline bool WindowShown(const std::string& name) {
  const std::string look =
      "timeout 10 xdotool search --onlyvisible --name " + Quoted(name) + " >/dev/null 2>&1";
  return std::system(look.c_str()) == 0;
}

// Waits at most limit for a shown window whose name matches name.
inline bool WaitForWindow(const std::string& name, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!WindowShown(name)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kWindowLookPause);
  }
  return true;
}

// One try: the first shown window named name is brought to the front and, once it has the
// keyboard, gets key (xdotool's notation: Return, n, alt+F4). Whether the key was sent.
inline bool TryKeyToWindow(const std::string& name, const std::string& key) {
  const std::string answer =
      "timeout 20 sh -c 'w=$(xdotool search --onlyvisible --name \"$0\" | head -1); "
      "[ -n \"$w\" ] && xdotool windowactivate --sync \"$w\" && "
      "[ \"$(xdotool getactivewindow)\" = \"$w\" ] && exec xdotool key --clearmodifiers \"$1\"' " +
      Quoted(name) + " " + Quoted(key) + " >/dev/null 2>&1";
  return std::system(answer.c_str()) == 0;
}

// Waits at most limit for a shown window named name and sends it key once.
inline bool KeyToWindow(const std::string& name, const std::string& key,
                        std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!TryKeyToWindow(name, key)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kWindowLookPause);
  }
  return true;
}

// Sends key to each shown window named name until process ends, at most limit: a key that comes
// before the window has the keyboard is lost, so it is sent again. Whether one was sent.
inline bool KeyToWindowUntilTheEnd(platform::Process& process, const std::string& name,
                                   const std::string& key, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  bool sent = false;
  while (std::chrono::steady_clock::now() < deadline) {
    auto ended = process.WaitFor(std::chrono::milliseconds(0));
    if (!ended.ok() || ended->ended()) break;
    sent = TryKeyToWindow(name, key) || sent;
    (void)process.WaitFor(std::chrono::seconds(1));
  }
  return sent;
}

// Lets go of the modifier keys on the display: keys held by a run that was cut would reach the
// next one.
inline void ReleaseModifiers() {
  (void)std::system(
      "timeout 10 xdotool keyup Shift_L Shift_R Control_L Control_R Alt_L Alt_R Super_L "
      ">/dev/null 2>&1");
}

}  // namespace vexa::test
