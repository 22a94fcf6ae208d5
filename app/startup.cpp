#include "app/startup.h"

#include <optional>
#include <vector>

#include "app/batch_import.h"
#include "app/import.h"
#include "app/program_list.h"
#include "base/ansi_text.h"
#include "base/numbers.h"
#include "base/program_name.h"
#include "base/program_title.h"
#include "editor/editor_run.h"
#include "ui/duplicate_instance.h"

namespace vexa {
namespace {

constexpr std::string_view kDefaultHostDir = "C:\\Winner90\\";
constexpr std::string_view kInitPrefix = "-INIT";
constexpr std::string_view kOtherInstanceLine =
    "Another vexa runs for this host installation: nothing was done";

int RunInitForm(const Context& ctx, std::string_view command_text) {
  const Status stored = ctx.Settings().WriteHostSetting(
      "VEXA", "LastUp", command_text.substr(command_text.size() - 1));
  if (stored.ok()) return kExitOk;
  // The next import would type into an editor that is not ready yet: the caller must know.
  ctx.platform.messages.Show(
      "The start delay cannot be stored in " + ctx.HostIniPath + ": " + stored.error().reason,
      kProgramTitle, platform::box::kExclamation);
  return kExitSettingsNotWritten;
}

// The change handler of the editor-mode options: stores every selection. With report set (the
// interactive start) a store that fails says so in a message box, once until a store works
// again, so that a file that stays read-only does not bring a box at every choice; the choice
// stays selected on screen.
EditorModeOptions::ChangeHandler ModeStoreHandler(const Context& ctx, bool report) {
  return [&ctx, report, told = false](EditorMode mode) mutable {
    const Status stored = StoreEditorMode(ctx, mode);
    if (stored.ok()) {
      told = false;
      return;
    }
    if (!report || told) return;
    told = true;
    ctx.platform.messages.Show(
        "The editor mode cannot be stored in " + ctx.HostIniPath + ": " + stored.error().reason,
        kProgramTitle, platform::box::kExclamation);
  };
}

// The single-instance rule: whether this run may go on. When another instance runs for this
// host installation, this run says so on standard error (with a display too: whoever started
// it, a script, reads it there) and that one is brought to the front instead. The lock is the
// host installation's, so its folder comes first (reading no file).
bool AcquireInstance(Context& ctx) {
  ctx.HostDir = MakeHostDir(ctx.platform.app.ExecutableDir());
  if (ctx.platform.instance.Acquire(ctx.HostDir)) return true;
  ctx.platform.errors.WriteLine(kOtherInstanceLine);
  ActivatePreviousInstance(ctx.platform.desktop);
  return false;
}

void ReportUnusableList(const Context& ctx, const std::string& text) {
  ctx.platform.messages.Show(text, kProgramTitle, platform::box::kExclamation);
}

// The programs of the list file at list_path (a path of this machine), its lines read in the
// encoding of the command line. nullopt, reported, when the list cannot be read, is refused
// whole, or names no program that can be imported (the refused ones then on standard error).
std::optional<std::vector<ListedProgram>> ReadUsableList(const Context& ctx,
                                                         std::string_view list_path) {
  if (list_path.empty()) {
    ReportUnusableList(ctx, "A program list must be named right after \"@\": vexa @LISTFILE");
    return std::nullopt;
  }
  const std::string list_named = "The program list " + std::string(list_path);
  Result<std::string> text = ReadProgramListFile(ctx.platform.native_files, list_path);
  if (!text.ok()) {
    ReportUnusableList(ctx, list_named + " cannot be read: " + text.error().reason);
    return std::nullopt;
  }
  const ListLineToAnsi to_ansi = [&ctx](std::string_view line) {
    const std::string one(line);
    return ctx.platform.app.AnsiArgumentText(std::span<const std::string>(&one, 1));
  };
  Result<std::vector<ListedProgram>> list = ParseProgramList(*text, to_ansi);
  if (!list.ok()) {
    ReportUnusableList(ctx, list_named + " cannot be used: " + list.error().reason);
    return std::nullopt;
  }
  if (!NamesAnImportableProgram(*list)) {
    WriteRefusedPrograms(ctx.platform.errors, *list);
    ReportUnusableList(ctx, list_named + " names no program that can be imported: " +
                                RefusedProgramLine(list->front()));
    return std::nullopt;
  }
  return std::move(*list);
}

}  // namespace

void OpenHostSettings(Context& ctx, bool report_mode_store) {
  ctx.HostIniPath = ctx.HostDir + "TPA.INI";
  // An editor run that did not end (killed, or the power went) left PincoPalla blank and its
  // value in VEXA's section: put back first, now that no other instance runs.
  (void)RestoreSavedEditorSettings(ctx.Settings());
  ctx.editor_mode.SetChangeHandler(ModeStoreHandler(ctx, report_mode_store));
  RestoreEditorMode(ctx);
}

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

Status StoreEditorMode(const Context& ctx, EditorMode mode) {
  return ctx.Settings().WriteHostSetting("VEXA", "HideW90", EditorModeSettingText(mode));
}

void RestoreEditorMode(Context& ctx) {
  // A stored value that names no option selects the first one, which is then stored back.
  ctx.editor_mode.Select(EditorModeFromSetting(ctx.Settings().ReadHostSetting("VEXA", "HideW90")));
}

EditorMode SelectedEditorMode(const Context& ctx) {
  return ctx.editor_mode.Selected().value_or(EditorMode::kNoneSelected);
}

StartupOutcome RunStartup(Context& ctx, std::string_view argument_text) {
  if (!AcquireInstance(ctx)) return {false, kExitOtherInstance};
  std::string command_text = UpperAnsiText(argument_text);
  // A name that no file may have is refused before anything is written.
  if (!command_text.empty() && !command_text.starts_with(kInitPrefix)) {
    if (Status name = CheckProgramName(command_text); !name.ok()) {
      ctx.platform.messages.Show(RefusedProgramNameText(command_text, name.error()), kProgramTitle,
                                 platform::box::kExclamation);
      return {false, kExitFailure};
    }
  }
  // The other forms report a settings file that cannot be written by their own writes.
  OpenHostSettings(ctx, command_text.empty());

  if (command_text.empty()) return {true, kExitOk};
  if (command_text.starts_with(kInitPrefix)) return {false, RunInitForm(ctx, command_text)};
  return {false, RunImport(ctx, command_text)};
}

int RunBatchStartup(Context& ctx, std::string_view list_path) {
  if (!AcquireInstance(ctx)) return kExitOtherInstance;
  // The list is read whole and checked before anything is written, as a refused name is.
  std::optional<std::vector<ListedProgram>> list = ReadUsableList(ctx, list_path);
  if (!list) return kExitListUnusable;
  OpenHostSettings(ctx, false);
  return RunBatchImport(ctx, *list);
}

}  // namespace vexa
