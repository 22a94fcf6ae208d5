/*
 * Plays the desktop and the sound switch in memory: requests become events in the shared log, and
 * answers come from fields that a test fills beforehand. Keystrokes pass through DescribeKeys, so
 * the records hold readable text instead of key structures. A scripted error makes SendKeys and
 * both volume calls return before they record or change anything, whereas ActivateWindow logs the
 * request first and may then fail.
 */
#include "platform/fake/fake_desktop.h"

#include <array>

namespace vexa::platform::fake {
namespace {

// Indexed by the numeric value of Key, so the order here must follow the enumerators below kF1.
constexpr std::array<const char*, 25> kKeyNames{
    "",           "ENTER", "TAB",  "ESC",   "BACKSPACE", "DEL",      "INS",   "HOME",     "END",
    "PGUP",       "PGDN",  "LEFT", "RIGHT", "UP",        "DOWN",     "BREAK", "CAPSLOCK", "NUMLOCK",
    "SCROLLLOCK", "PRTSC", "HELP", "ADD",   "SUBTRACT",  "MULTIPLY", "DIVIDE"};

std::string KeyName(Key key) {
  int index = static_cast<int>(key);
  // Function keys are computed: the key four places after kF1 gives 4 + 1, so "F5".
  if (key >= Key::kF1) return "F" + std::to_string(index - static_cast<int>(Key::kF1) + 1);
  return kKeyNames[static_cast<std::size_t>(index)];
}

}  // namespace

std::string DescribeKeys(std::span<const KeyStroke> keys) {
  std::string out;
  for (const KeyStroke& k : keys) {
    if (k.shift) out += '+';
    if (k.ctrl) out += '^';
    if (k.alt) out += '%';
    if (k.key == Key::kCharacter) {
      // Reserved characters in braces, so that the text reads back as the same keys.
      if (std::string_view("+^%~(){}[]").find(k.character) != std::string_view::npos) {
        out += std::string("{") + k.character + "}";
      } else {
        out += k.character;
      }
    } else {
      out += "{" + KeyName(k.key) + "}";
    }
  }
  return out;
}

std::string FakeDesktop::FrontWindowTitle() {
  std::string title = front_title;
  // Once the queue is empty the title falls back to front_title, not to the last queued one.
  if (!titles.empty()) {
    title = titles.front();
    titles.pop_front();
  }
  log_.push_back(TitleRead{title});
  return title;
}

Status FakeDesktop::SendKeys(std::span<const KeyStroke> keys, bool wait) {
  if (send_error) return *send_error;
  KeysSent entry{DescribeKeys(keys), wait};
  sent.push_back(entry);
  log_.push_back(entry);
  // Runs after both records are made, so whatever the callback logs comes after the keys that
  // caused it.
  if (on_keys) on_keys(entry);
  return {};
}

Status FakeDesktop::FocusWindowOfProcess(std::uint64_t process_id, std::chrono::milliseconds wait) {
  log_.push_back(ProcessFocused{process_id, wait});
  focused.push_back(process_id);
  return {};
}

Status FakeDesktop::ActivateWindow(std::string_view title) {
  log_.push_back(WindowActivated{std::string(title)});
  for (const std::string& w : windows) {
    if (w == title) {
      activated.push_back(w);
      return {};
    }
  }
  // Prefixes count only when no exact title was found: with windows "Notes - A" and "Notes",
  // asking for "Notes" activates the second.
  for (const std::string& w : windows) {
    if (w.starts_with(title)) {
      activated.push_back(w);
      return {};
    }
  }
  return Error{ErrorKind::kNotFound, "no window titled " + std::string(title)};
}

void FakeDesktop::ProcessPendingEvents() {
  ++event_passes;
  log_.push_back(EventsProcessed{});
}

Result<Mute> FakeVolume::MuteState() {
  if (error) return *error;
  return state;
}

Status FakeVolume::SetMute(Mute value) {
  if (error) return *error;
  state = value;
  log_.push_back(MixerSet{value});
  return {};
}

}  // namespace vexa::platform::fake
