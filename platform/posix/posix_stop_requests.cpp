#include "platform/posix/posix_stop_requests.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace vexa::platform::posix {
namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

// One flag for the process, as signal dispositions are the process's.
volatile std::sig_atomic_t stop_requested = 0;

// The pipe's write end, once made: the handler writes one byte to it (a full pipe already
// wakes every reader, so a failed write loses nothing).
volatile std::sig_atomic_t wake_write_end = -1;

void NoteStopRequest(int /*signal*/) {
  stop_requested = 1;
  const int saved_errno = errno;
  if (wake_write_end >= 0) (void)!write(wake_write_end, "", 1);
  errno = saved_errno;
}

// Both ends of the wake pipe: close-on-exec (an editor started later inherits neither) and
// non-blocking (the handler must never block on a full pipe).
int MakeWakePipe() {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
  wake_write_end = ends[1];
  // A request that came before the pipe was there is told through it too.
  if (stop_requested != 0) (void)!write(ends[1], "", 1);
  return ends[0];
}

// Sets the action of each stop signal that the program was not started with ignored, and
// gives the set of them.
sigset_t SetStopAction(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  sigset_t changed;
  sigemptyset(&changed);
  for (int signal_number : kStopSignals) {
    struct sigaction current {};
    if (sigaction(signal_number, nullptr, &current) != 0) continue;
    if (current.sa_handler == SIG_IGN) continue;
    if (sigaction(signal_number, &action, nullptr) == 0) sigaddset(&changed, signal_number);
  }
  return changed;
}

}  // namespace

int StopWakeDescriptor() {
  static int read_end = MakeWakePipe();  // made once, by the first caller
  return read_end;
}

void PosixStopRequests::Watch() {
  (void)StopWakeDescriptor();
  const sigset_t watched = SetStopAction(NoteStopRequest);
  (void)sigprocmask(SIG_UNBLOCK, &watched, nullptr);
}

void PosixStopRequests::Release() { (void)SetStopAction(SIG_DFL); }

bool PosixStopRequests::Requested() { return stop_requested != 0; }

}  // namespace vexa::platform::posix
