#pragma once
// In-memory desktop and sound switch for tests. Both write what they are asked to do into the
// shared event log of FakePlatform, so a test sees keystrokes, pauses, settings writes and
// program starts in one order.

#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/fake/event_log.h"
#include "platform/volume.h"

namespace vexa::platform::fake {

// Keystrokes written back in the notation, e.g. "^oYN+{TAB}A1{ENTER}": Shift, Ctrl, Alt as
// "+^%" in that order, named keys in braces, reserved characters in braces.
std::string DescribeKeys(std::span<const KeyStroke> keys);

class FakeDesktop : public Desktop {
 public:
  explicit FakeDesktop(EventLog& log) : log_(log) {}

  // The titles the front window shows at the next reads, one per read; when none is left,
  // front_title.
  std::deque<std::string> titles;
  std::string front_title;
  // Runs after every send, before it returns (to script a program reacting to keys).
  std::function<void(const KeysSent&)> on_keys;
  // When set, every send fails with this error.
  std::optional<Error> send_error;
  // Windows that ActivateWindow can find.
  std::vector<std::string> windows;

  std::vector<KeysSent> sent;
  std::vector<std::string> activated;
  // The process ids whose window was to get the focus, in order.
  std::vector<std::uint64_t> focused;
  int event_passes = 0;

  std::string FrontWindowTitle() override;
  Status SendKeys(std::span<const KeyStroke> keys, bool wait) override;
  Status ActivateWindow(std::string_view title) override;
  Status FocusWindowOfProcess(std::uint64_t process_id, std::chrono::milliseconds wait) override;
  void ProcessPendingEvents() override;

 private:
  EventLog& log_;
};

class FakeVolume : public Volume {
 public:
  explicit FakeVolume(EventLog& log) : log_(log) {}
  Mute state = Mute::kOff;
  // When set, every call fails with this error.
  std::optional<Error> error;

  Result<Mute> MuteState() override;
  Status SetMute(Mute value) override;

 private:
  EventLog& log_;
};

}  // namespace vexa::platform::fake
