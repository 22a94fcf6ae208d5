// vexa: imports a G-code part program into the host system, stores the start delay
// (-INIT<n>), or shows the editor-mode window (no command line).

#include <string>
#include <vector>

#include "app/run_program.h"
#include "platform/system_platform.h"

int main(int argc, char** argv) {
  vexa::platform::SystemPlatform system;
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return vexa::RunProgram(system.View(), args);
}
