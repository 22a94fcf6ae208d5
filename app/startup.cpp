#include "app/startup.h"

#include <cmath>
#include <limits>

#include "app/host_settings.h"
#include "app/program_name.h"
#include "base/ansi_text.h"
#include "base/numbers.h"
#include "editor/editor_run.h"
#include "index/program_index.h"
#include "scan/header_analysis.h"
#include "ui/duplicate_instance.h"

namespace vexa {
namespace {

constexpr std::string_view kDefaultHostDir = "C:\\Winner90\\";
constexpr std::string_view kInitPrefix = "-INIT";

int RunInitForm(Context& ctx, std::string_view command_text) {
  WriteHostSetting(ctx, "VEXA", "LastUp", command_text.substr(command_text.size() - 1));
  return kExitOk;
}

int RunImport(Context& ctx, std::string_view command_text) {
  std::string source_dir = ReadHostSetting(ctx, "CNC90", "DIRSOR");
  if (source_dir.empty() || source_dir.back() != '\\') source_dir += '\\';
  WriteHostSetting(ctx, "edigraf-exec", "FileIn", "");
  WriteHostSetting(ctx, "edigraf-exec", "FileOut", "");

  ctx.SourcePath = MakeSourcePath(source_dir, command_text);
  ctx.Awk1.SetFileName(ctx.SourcePath);
  ctx.ProgramId = std::string(command_text);
  HeaderScanEvents events(ctx);
  ctx.Awk1.Run(events);
  if (events.failed()) return kExitScanError;

  ExitStatus index_status = UpdateProgramIndex(ctx);
  if (index_status == kExitIndexIoError) return index_status;
  ExitStatus editor_status = DriveEditor(ctx);
  return index_status != kExitOk ? index_status : editor_status;
}

}  // namespace

std::string ArgumentText(std::span<const std::string> args) {
  std::string text;
  for (const std::string& arg : args) {
    if (&arg != args.data()) text += ' ';
    text += arg;
  }
  return text;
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

void StoreEditorMode(Context& ctx, int index) {
  WriteHostSetting(ctx, "VEXA", "HideW90", " " + std::to_string(index));
}

void RestoreEditorMode(Context& ctx) {
  std::optional<int> mode = RoundHalfEven(LeadingNumber(ReadHostSetting(ctx, "VEXA", "HideW90")));
  // A stored value that names no option selects the first one, which is then stored back.
  if (!mode || *mode < 0 || *mode >= kEditorModeCount) mode = kEditorModeShow;
  ctx.HideW90.Select(*mode);
}

int SelectedEditorMode(const Context& ctx) {
  return ctx.HideW90.Selected().value_or(kEditorModeCount);
}

StartupOutcome RunStartup(Context& ctx, std::string_view argument_text) {
  ctx.ProgramQueue.assign(1, std::string());
  if (!ctx.platform.instance.Acquire()) {
    ActivatePreviousInstance(ctx);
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
  ctx.HostDir = MakeHostDir(ctx.platform.app.ExecutableDir());
  ctx.HostIniPath = ctx.HostDir + "TPA.INI";
  ctx.HideW90.SetChangeHandler([&ctx](int index) { StoreEditorMode(ctx, index); });
  RestoreEditorMode(ctx);

  if (command_text.empty()) return {true, kExitOk};
  if (command_text.starts_with(kInitPrefix)) return {false, RunInitForm(ctx, command_text)};
  return {false, RunImport(ctx, command_text)};
}

}  // namespace vexa
