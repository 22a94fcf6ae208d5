// vexa: imports a G-code part program into the host system, stores the start delay
// (-INIT<n>), or shows the editor-mode window (no command line).

#include <string>
#include <vector>

#include "app/context.h"
#include "app/startup.h"
#include "platform/system_platform.h"
#include "ui/interactive_start.h"

int main(int argc, char** argv) {
  vexa::platform::SystemPlatform system;
  vexa::Context ctx(system.View());
  std::vector<std::string> args(argv + 1, argv + argc);
  vexa::StartupOutcome outcome = vexa::RunStartup(ctx, vexa::ArgumentText(args));
  return outcome.interactive ? vexa::RunInteractiveStart(ctx) : outcome.exit_status;
}
