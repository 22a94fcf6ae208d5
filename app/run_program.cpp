#include "app/run_program.h"

#include "app/context.h"
#include "app/exit_status.h"
#include "app/startup.h"
#include "base/program_title.h"
#include "platform/app_info.h"
#include "ui/interactive_start.h"

namespace vexa {
namespace {

// An argument text that begins with it names a list of programs, never a program.
constexpr std::string_view kListMark = "@";

}  // namespace

int RunProgram(platform::Platform services, std::span<const std::string> args) {
  // A request to stop that came while the program started: nothing is read or written.
  if (services.stop.Requested()) return kExitStopped;
  // A list names a file of this machine: its path is taken as the command line holds it,
  // neither turned into the ANSI code page nor upper-cased.
  if (const std::string raw = platform::JoinArguments(args); raw.starts_with(kListMark)) {
    Context ctx(services);
    return RunBatchStartup(ctx, std::string_view(raw).substr(kListMark.size()));
  }
  // The command line in the ANSI code page, as the host's names are; a character it lacks
  // would name another program, so the run ends before anything is touched.
  const Result<std::string> argument_text = services.app.AnsiArgumentText(args);
  if (!argument_text.ok()) {
    services.messages.Show("The command line cannot be read: " + argument_text.error().reason,
                           kProgramTitle, platform::box::kExclamation);
    return kExitFailure;
  }
  Context ctx(services);
  const StartupOutcome outcome = RunStartup(ctx, argument_text.value());
  if (!outcome.interactive) return outcome.exit_status;
  // The windows have no steps to end at: a request to stop ends them as the system does.
  services.stop.Release();
  if (services.stop.Requested()) return kExitStopped;
  const SysInfoServices sys_info{services.registry, services.files, services.processes,
                                 services.messages};
  const InteractiveOutcome window_outcome =
      RunInteractiveStart(ctx.editor_mode, sys_info, services.display);
  return window_outcome == InteractiveOutcome::kClosed ? kExitOk : kExitFailure;
}

}  // namespace vexa
