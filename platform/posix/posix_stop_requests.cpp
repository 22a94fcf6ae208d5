#include "platform/posix/posix_stop_requests.h"

#include <signal.h>

#include <csignal>

namespace vexa::platform::posix {
namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

// One flag for the process, as signal dispositions are the process's.
volatile std::sig_atomic_t stop_requested = 0;

void NoteStopRequest(int /*signal*/) { stop_requested = 1; }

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

void PosixStopRequests::Watch() {
  const sigset_t watched = SetStopAction(NoteStopRequest);
  (void)sigprocmask(SIG_UNBLOCK, &watched, nullptr);
}

void PosixStopRequests::Release() { (void)SetStopAction(SIG_DFL); }

bool PosixStopRequests::Requested() { return stop_requested != 0; }

}  // namespace vexa::platform::posix
