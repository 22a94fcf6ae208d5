#include "platform/win32/win32_stop_requests.h"

#include <windows.h>

#include <atomic>

#include "platform/win32/win32_stop_event.h"

namespace vexa::platform::win32 {
namespace {

std::atomic<bool> watching{false};

// How long a closing console, a log-off or a shutdown waits for the run to end by itself.
constexpr DWORD kEndingGraceMs = 5000;

BOOL WINAPI OnControl(DWORD event) {
  RequestProcessStop();
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    Sleep(kEndingGraceMs);
  }
  return TRUE;
}

}  // namespace

void Win32StopRequests::Watch() {
  if (watching.exchange(true)) return;
  // Made now rather than by the handler, on whose thread a failure would go unseen.
  (void)ProcessStopEvent();
  SetConsoleCtrlHandler(OnControl, TRUE);
}

void Win32StopRequests::Release() {
  if (!watching.exchange(false)) return;
  SetConsoleCtrlHandler(OnControl, FALSE);
}

bool Win32StopRequests::Requested() { return ProcessStopRequested(); }

}  // namespace vexa::platform::win32
