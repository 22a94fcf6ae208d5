#pragma once
// Requests to stop on POSIX: SIGTERM, SIGINT and SIGHUP, kept by a handler that only sets a
// flag and writes a byte to a pipe that waits can watch.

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

// A descriptor that becomes readable when a request to stop comes and stays readable from then
// on, so that a wait in poll() can end at once instead of looking for the request now and then.
// Made on the first call (before Watch, so that the handler finds it); -1 when no pipe can be
// made, and a wait then ends only by its time limit or by EINTR.
int StopWakeDescriptor();

}  // namespace vexa::platform::posix
