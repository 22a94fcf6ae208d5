#pragma once
// Finding a window of the X display by its name and answering it as an operator would (xdotool,
// each call within a time limit), for the whole-program tests: the boxes of vexa, the stand-in
// editor's windows, whether shown by a Linux program or by one under Wine. Every wait is bounded
// on the steady clock. Only tests include this.

#include <stdio.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <sstream>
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

// What a shell command writes on its standard output; every command given here ends by itself
// (each of its programs under timeout).
inline std::string CommandOutput(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char block[4096];
    for (std::size_t got; (got = fread(block, 1, sizeof block, pipe)) > 0;) out.append(block, got);
    pclose(pipe);
  }
  return out;
}

// A window's place on the screen, in pixels.
struct ScreenBox {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// One look: the place of the first shown window larger than a dot that xdotool's search finds
// with these options ("--name 'Wine System Tray'", "--class 'vexa-watch.exe'"); none while no
// such window is shown.
inline std::optional<ScreenBox> ShownWindowBox(const std::string& search) {
  std::istringstream ids(
      CommandOutput("timeout 10 xdotool search --onlyvisible " + search + " 2>/dev/null"));
  for (std::string id; ids >> id;) {
    std::istringstream info(CommandOutput("timeout 10 xwininfo -id " + id + " 2>/dev/null"));
    ScreenBox box;
    for (std::string line; std::getline(info, line);) {
      const auto value = [&line](const char* label, int& into) {
        if (const std::size_t at = line.find(label); at != std::string::npos) {
          into = std::atoi(line.c_str() + at + std::string(label).size());
        }
      };
      value("Absolute upper-left X:", box.x);
      value("Absolute upper-left Y:", box.y);
      value("Width:", box.width);
      value("Height:", box.height);
    }
    if (box.width > 1 && box.height > 1) return box;
  }
  return std::nullopt;
}

// Waits at most limit for ShownWindowBox(search) to find a window.
inline std::optional<ScreenBox> WaitForWindowBox(const std::string& search,
                                                 std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (std::optional<ScreenBox> box = ShownWindowBox(search)) return box;
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(kWindowLookPause);
  }
}

// Waits at most limit until ShownWindowBox(search) finds no window; whether it found none.
inline bool WaitForNoWindow(const std::string& search, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (ShownWindowBox(search)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kWindowLookPause);
  }
  return true;
}

// Moves the pointer to x, y of the screen and clicks button there (1 the left one, 3 the right
// one), as an operator's mouse does; whether xdotool did.
inline bool ClickAt(int x, int y, int button) {
  const std::string click = "timeout 10 xdotool mousemove " + std::to_string(x) + " " +
                            std::to_string(y) + " click " + std::to_string(button) +
                            " >/dev/null 2>&1";
  return std::system(click.c_str()) == 0;
}

// Lets go of the modifier keys on the display: keys held by a run that was cut would reach the
// next one.
inline void ReleaseModifiers() {
  (void)std::system(
      "timeout 10 xdotool keyup Shift_L Shift_R Control_L Control_R Alt_L Alt_R Super_L "
      ">/dev/null 2>&1");
}

}  // namespace vexa::test
