#include "app/startup.h"

#include "app/import.h"
#include "app/program_name.h"
#include "base/ansi_text.h"
#include "base/numbers.h"
#include "base/program_title.h"
#include "editor/editor_run.h"
#include "ui/duplicate_instance.h"

namespace vexa {
namespace {

constexpr std::string_view kDefaultHostDir = "C:\\Winner90\\";
constexpr std::string_view kInitPrefix = "-INIT";

int RunInitForm(const Context& ctx, std::string_view command_text) {
  ctx.Settings().WriteHostSetting("VEXA", "LastUp", command_text.substr(command_text.size() - 1));
  return kExitOk;
}

}  // namespace

std::string MakeHostDir(std::string_view executable_dir) {
  std::string host_dir = std::string(executable_dir) + "\\";
  if (UpperAnsiText(host_dir).find("WINNER90") == std::string::npos) {
    return std::string(kDefaultHostDir);
  }
  return host_dir;
}

std::string MakeSourcePath(std::string_view source_dir, std::string_view command_text) {
  std::string path(source_dir);
  if (command_text.size() == 1) return path + "SRG\\00\\" + std::string(command_text);
  path += "SRG\\";
  path += command_text.substr(0, 1);
  path += '\\';
  path += command_text.substr(1, 8);
  return path;
}

void StoreEditorMode(const Context& ctx, int index) {
  ctx.Settings().WriteHostSetting("VEXA", "HideW90", " " + std::to_string(index));
}

void RestoreEditorMode(Context& ctx) {
  std::optional<int> mode =
      RoundHalfEven(LeadingNumber(ctx.Settings().ReadHostSetting("VEXA", "HideW90")));
  // A stored value that names no option selects the first one, which is then stored back.
  if (!mode || *mode < 0 || *mode >= kEditorModeCount) mode = kEditorModeShow;
  ctx.editor_mode.Select(*mode);
}

int SelectedEditorMode(const Context& ctx) {
  return ctx.editor_mode.Selected().value_or(kEditorModeCount);
}

StartupOutcome RunStartup(Context& ctx, std::string_view argument_text) {
  // The lock is the host installation's, so its folder comes first (reading no file).
  ctx.HostDir = MakeHostDir(ctx.platform.app.ExecutableDir());
  if (!ctx.platform.instance.Acquire(ctx.HostDir)) {
    ActivatePreviousInstance(ctx.platform.desktop);
    return {false, kExitOtherInstance};
  }

  std::string command_text = UpperAnsiText(argument_text);
  // A name that no file may have is refused before anything is written.
  if (!command_text.empty() && !command_text.starts_with(kInitPrefix)) {
    if (Status name = CheckProgramName(command_text); !name.ok()) {
      ctx.platform.messages.Show(RefusedProgramNameText(command_text, name.error()), ProgramTitle,
                                 platform::box::kExclamation);
      return {false, kExitFailure};
    }
  }
  ctx.HostIniPath = ctx.HostDir + "TPA.INI";
  // An editor run that did not end (killed, or the power went) left PincoPalla blank and its
  // value in VEXA's section: put back first, now that no other instance runs.
  (void)RestoreSavedEditorSettings(ctx.Settings());
  ctx.editor_mode.SetChangeHandler([&ctx](int index) { StoreEditorMode(ctx, index); });
  RestoreEditorMode(ctx);

  if (command_text.empty()) return {true, kExitOk};
  if (command_text.starts_with(kInitPrefix)) return {false, RunInitForm(ctx, command_text)};
  return {false, RunImport(ctx, command_text)};
}

}  // namespace vexa
