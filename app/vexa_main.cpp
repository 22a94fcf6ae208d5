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
  // The command line in the ANSI code page, as the host's names are; a character it lacks
  // would name another program, so the run ends before anything is touched.
  vexa::Result<std::string> text = ctx.platform.app.AnsiArgumentText(args);
  if (!text.ok()) {
    ctx.platform.messages.Show("The command line cannot be read: " + text.error().reason,
                               vexa::ProgramTitle, vexa::platform::box::kExclamation);
    return vexa::kExitFailure;
  }
  vexa::StartupOutcome outcome = vexa::RunStartup(ctx, *text);
  return outcome.interactive ? vexa::RunInteractiveStart(ctx) : outcome.exit_status;
}
