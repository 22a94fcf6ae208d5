#include "platform/win32/win32_stop_event.h"

#include <windows.h>

#include <atomic>

namespace vexa::platform::win32 {
namespace {

std::atomic<bool> requested{false};

}  // namespace

void* ProcessStopEvent() {
  // Made once, by whichever thread asks first (the console handler runs on a thread of its own).
  static const HANDLE kEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  return kEvent;
}

void RequestProcessStop() {
  requested = true;
  if (HANDLE event = ProcessStopEvent(); event != nullptr) SetEvent(event);
}

bool ProcessStopRequested() { return requested; }

void ClearProcessStopForTests() {
  requested = false;
  if (HANDLE event = ProcessStopEvent(); event != nullptr) ResetEvent(event);
  if (HANDLE event = ProcessWakeEvent(); event != nullptr) ResetEvent(event);
}

void* ProcessWakeEvent() {
  static const HANDLE kEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  return kEvent;
}

void WakeProcessWaits() {
  if (HANDLE event = ProcessWakeEvent(); event != nullptr) SetEvent(event);
}

}  // namespace vexa::platform::win32
