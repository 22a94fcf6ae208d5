#include "editor/editor_process.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "platform/message_box.h"

namespace vexa {
namespace {

// How long the editor's window may take to show after the start pause before the run goes on
// without giving it the focus.
constexpr std::chrono::milliseconds kEditorWindowWait{5000};
// How often the wait for the editor's end asks whether to stop.
constexpr std::chrono::milliseconds kStopPollInterval{100};
// The longest slice of a pause that a request to stop can cut short.
constexpr std::chrono::milliseconds kPauseSlice{1000};

// The milliseconds of a pause of seconds, rounded as PauseSeconds says; an error when out of
// range.
Result<std::chrono::milliseconds> PauseMilliseconds(float seconds) {
  float product = seconds * 1000.0f;
  double milliseconds = std::nearbyint(static_cast<double>(product));  // ties to even
  if (!std::isfinite(milliseconds) ||
      milliseconds > static_cast<double>(std::numeric_limits<std::int32_t>::max()) ||
      milliseconds < static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
    return Error{ErrorKind::kInvalid,
                 "a pause of " + std::to_string(seconds) + " seconds is out of range"};
  }
  auto count = static_cast<std::int32_t>(milliseconds);
  return std::chrono::milliseconds(count < 0 ? 0 : count);
}

}  // namespace

EditorHandle LaunchEditor(platform::Processes& processes, platform::Clock& clock,
                          platform::MessageBoxes& messages, platform::Desktop& desktop,
                          std::string_view path, EditorMode RunEditorMode) {
  platform::StartRequest request;
  request.program = std::string(path);
  request.show_state = StartsHidden(RunEditorMode) ? 0 : 1;
  // Only WaitForEditorExit waits for the editor: a run that stops on an error leaves it to the
  // operator instead of blocking until it ends.
  request.detached = true;
  auto started = processes.Start(request);
  (void)PauseSeconds(clock, 1.0f);
  if (started.ok()) {
    // Where no window manager gives the new window the keyboard, the keys would go nowhere.
    // Not found in time, the run goes on as before and its title check tells.
    (void)desktop.FocusWindowOfProcess(started.value()->Id(), kEditorWindowWait);
    return std::move(started.value());
  }
  messages.Show(std::string(path) + " Not Loaded", "Error", platform::box::kOkOnly);
  return nullptr;
}

bool WaitForEditorExit(platform::Desktop& desktop, EditorHandle& handle,
                       platform::StopRequests& stop) {
  if (!handle) return true;
  desktop.ProcessPendingEvents();
  bool ended = false;
  while (!ended) {
    if (stop.Requested()) break;
    auto waited = handle->WaitFor(kStopPollInterval);
    // An editor that cannot be waited for is gone as far as the run can tell; how it ended
    // does not matter here.
    ended = !waited.ok() || waited->ended();
  }
  handle.reset();  // detached: an editor still running is left to the operator
  return ended;
}

Status PauseSeconds(platform::Clock& clock, float seconds) {
  Result<std::chrono::milliseconds> duration = PauseMilliseconds(seconds);
  if (!duration.ok()) return duration.error();
  clock.Sleep(duration.value());
  return {};
}

Status PauseSeconds(platform::Clock& clock, float seconds, platform::StopRequests& stop) {
  Result<std::chrono::milliseconds> duration = PauseMilliseconds(seconds);
  if (!duration.ok()) return duration.error();
  std::chrono::milliseconds left = duration.value();
  do {
    if (stop.Requested()) return {};
    const std::chrono::milliseconds slice = std::min(left, kPauseSlice);
    clock.Sleep(slice);
    left -= slice;
  } while (left.count() > 0);
  return {};
}

}  // namespace vexa
