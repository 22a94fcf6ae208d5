#pragma once
// Requests to stop on POSIX: SIGTERM, SIGINT and SIGHUP, kept by a handler that only sets a
// flag.

#include "platform/stop_requests.h"

namespace vexa::platform::posix {

class PosixStopRequests : public StopRequests {
 public:
  // Installs the handler for the three signals, without SA_RESTART, so that a call blocked in
  // the system returns early (EINTR) and its caller can look at the flag, and unblocks them: a
  // signal mask inherited from whoever started the program would otherwise hold a request back
  // until the end (one that came before is then taken at once). A signal that the program was
  // started with ignored (nohup; a background job's SIGINT) stays ignored.
  void Watch() override;
  // Gives the signals that Watch took their default action back.
  void Release() override;
  bool Requested() override;
};

}  // namespace vexa::platform::posix
