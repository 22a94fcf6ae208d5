// vexa: imports a G-code part program into the host system, stores the start delay
// (-INIT<n>), or shows the editor-mode window (no command line).

#include <string>
#include <vector>

#include "app/run_program.h"
#include "platform/system_platform.h"

int main(int argc, char** argv) {
  // First of all: from here on a request to stop (a signal; Ctrl+C and the others on Windows)
  // is kept, and the run ends at its next step with its own status, never where it stands.
  vexa::platform::ProcessStopRequests().Watch();
  vexa::platform::SystemPlatform system;
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return vexa::RunProgram(system.View(), args);
}
