#include "platform/posix/posix_stop_requests.h"

#include <signal.h>

#include <csignal>

namespace vexa::platform::posix {
namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

// One flag for the process, as signal dispositions are the process's.
volatile std::sig_atomic_t stop_requested = 0;

void NoteStopRequest(int /*signal*/) { stop_requested = 1; }

}  // namespace

void PosixStopRequests::Watch() {
  struct sigaction action {};
  action.sa_handler = NoteStopRequest;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  for (int signal_number : kStopSignals) {
    struct sigaction current {};
    if (sigaction(signal_number, nullptr, &current) != 0) continue;
    if (current.sa_handler == SIG_IGN) continue;
    (void)sigaction(signal_number, &action, nullptr);
  }
}

bool PosixStopRequests::Requested() { return stop_requested != 0; }

}  // namespace vexa::platform::posix
