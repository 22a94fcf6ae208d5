#pragma once
// Requests from outside to stop the program: on POSIX the signals SIGTERM, SIGINT and SIGHUP;
// on Windows Ctrl+C, Ctrl+Break, the console's closing and the session's end. Once watched, a
// request no longer ends the program where it stands: it is kept, and the program asks for it
// between the steps of work that must not be left half done (the editor run, which has the
// host's settings changed while it lasts), puts back what it changed and ends.

namespace vexa::platform {

class StopRequests {
 public:
  virtual ~StopRequests() = default;
  // From now on until Release, a request to stop is kept for Requested instead of ending the
  // program. Before this call such a request ends the program as the system does by default.
  // Calling it again changes nothing.
  virtual void Watch() = 0;
  // From now on a request to stop ends the program as the system does by default again, for
  // what has no steps to end at (the interactive start's windows). A request that came before
  // stays for Requested.
  virtual void Release() = 0;
  // Whether a request to stop came since Watch. Cheap: may be asked as often as needed.
  virtual bool Requested() = 0;
};

}  // namespace vexa::platform
