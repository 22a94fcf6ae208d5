#include "app/run_program.h"

#include "app/context.h"
#include "app/exit_status.h"
#include "app/startup.h"
#include "base/program_title.h"
#include "ui/interactive_start.h"

namespace vexa {

int RunProgram(platform::Platform services, std::span<const std::string> args) {
  // The command line in the ANSI code page, as the host's names are; a character it lacks
  // would name another program, so the run ends before anything is touched.
  const Result<std::string> argument_text = services.app.AnsiArgumentText(args);
  if (!argument_text.ok()) {
    services.messages.Show("The command line cannot be read: " + argument_text.error().reason,
                           ProgramTitle, platform::box::kExclamation);
    return kExitFailure;
  }
  Context ctx(services);
  const StartupOutcome outcome = RunStartup(ctx, argument_text.value());
  if (!outcome.interactive) return outcome.exit_status;
  const SysInfoServices sys_info{services.registry, services.files, services.processes,
                                 services.messages};
  const InteractiveOutcome shown = RunInteractiveStart(ctx.editor_mode, sys_info, services.display);
  return shown == InteractiveOutcome::kClosed ? kExitOk : kExitFailure;
}

}  // namespace vexa
