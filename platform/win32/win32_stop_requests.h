#pragma once
// Requests to stop on Windows: Ctrl+C, Ctrl+Break, the console's closing, the user's logging off
// and the system's shutting down, kept by a console control handler that only sets a flag and the
// process's stop event (win32_stop_event.h); the notification-area icon's Quit sets the same.

#include "platform/stop_requests.h"

namespace vexa::platform::win32 {

class Win32StopRequests : public StopRequests {
 public:
  // Installs the console control handler. For the console's closing, logging off and shutting
  // down, Windows ends the program once the handler returns, so the handler holds those for a
  // few seconds: time for the run to put back what it changed and end by itself.
  void Watch() override;
  // Takes the console control handler away again.
  void Release() override;
  bool Requested() override;
};

}  // namespace vexa::platform::win32
