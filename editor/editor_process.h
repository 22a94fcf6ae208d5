#pragma once
// The lowest layer of the editor run: starting the host editor, waiting for its end, and the
// pauses between keystrokes. Each call blocks the calling thread while it works.

#include <memory>
#include <string_view>

#include "base/result.h"
#include "editor/editor_mode.h"
#include "platform/clock.h"
#include "platform/desktop.h"
#include "platform/message_box.h"
#include "platform/process.h"
#include "platform/stop_requests.h"

namespace vexa {

// The editor process of one pass; null when there is none.
using EditorHandle = std::unique_ptr<platform::Process>;

// Starts the program at path (a host path, no arguments), hidden when RunEditorMode is
// EditorMode::kHide and shown normally otherwise, then pauses one second whatever the outcome. A
// started editor's window then gets the keyboard focus where nothing else gives it (see
// Desktop::FocusWindowOfProcess; waited for at most five seconds). When the start fails, shows
// path + " Not Loaded" (caption "Error", OK only) after the pause and returns null.
EditorHandle LaunchEditor(platform::Processes& processes, platform::Clock& clock,
                          platform::MessageBoxes& messages, platform::Desktop& desktop,
                          std::string_view path, EditorMode RunEditorMode);

// Returns at once for a null handle. Otherwise processes the waiting window events once,
// waits without a time limit for the editor's end and releases the handle. A request to stop
// (asked every tenth of a second) ends the wait early: the handle is released all the same and
// the editor, which runs on its own, is left running; then returns false.
bool WaitForEditorExit(platform::Desktop& desktop, EditorHandle& handle,
                       platform::StopRequests& stop);

// Sleeps seconds * 1000 milliseconds, rounded to the nearest whole number (halves to the even
// neighbour), processing nothing meanwhile. A negative duration is no pause. A duration that
// is not a number or does not fit a signed 32-bit count of milliseconds sleeps nothing and
// fails with kInvalid.
Status PauseSeconds(platform::Clock& clock, float seconds);

// PauseSeconds in slices of at most one second, with stop asked before each: a request to stop
// ends the pause early (and is no error). So a long start delay does not hold up the end.
Status PauseSeconds(platform::Clock& clock, float seconds, platform::StopRequests& stop);

}  // namespace vexa
