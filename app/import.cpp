#include "app/import.h"

#include <string>
#include <vector>

#include "app/startup.h"
#include "base/program_title.h"
#include "base/trim.h"
#include "editor/volume_switch.h"
#include "index/program_index.h"
#include "scan/header_analysis.h"

namespace vexa {

std::string QueueEntry(std::string_view ProgramId) {
  return std::string(TrimRight(ProgramId, kSpaces));
}

std::string ScanErrorText(int number, std::string_view ProgramId) {
  return "File Error  (" + std::to_string(number) + ")  " + std::string(ProgramId);
}

std::optional<std::string> BeginImport(Context& ctx) {
  const platform::Platform& services = ctx.platform;
  // From here on a signal (or on Windows Ctrl+C, the console's closing) does not end the
  // program where it stands: the import ends at its next step with the settings put back.
  services.stop.Watch();
  const HostSettings settings = ctx.Settings();
  std::string source_dir = settings.ReadHostSetting("CNC90", "DIRSOR");
  if (source_dir.empty() || source_dir.back() != '\\') source_dir += '\\';
  // A settings file that cannot be written would leave the editor run unable to set and put
  // back the editor's settings: the import ends here, before anything else is changed.
  for (const char* key : {"FileIn", "FileOut"}) {
    if (Status blanked = settings.WriteHostSetting("edigraf-exec", key, ""); !blanked.ok()) {
      services.messages.Show(
          "The host settings file " + settings.Path() +
              " cannot be written, so nothing was imported: " + blanked.error().reason,
          kProgramTitle, platform::box::kExclamation);
      return std::nullopt;
    }
  }
  return source_dir;
}

std::optional<int> ScanProgramSource(LineScanner& scanner, std::string_view source_dir,
                                     std::string_view ProgramId, HeaderInfo& header) {
  scanner.SetFileName(MakeSourcePath(source_dir, ProgramId));
  HeaderScanEvents events(header);
  scanner.Run(events);
  if (events.failed()) return scanner.ErrorNumber();
  return std::nullopt;
}

EditorResult RunEditor(Context& ctx, std::span<const std::string> queue) {
  const platform::Platform& services = ctx.platform;
  VolumeSwitch volume_switch(services.volume);
  const EditorServices editor{services.desktop,  services.processes, services.clock,
                              services.messages, volume_switch,      services.stop};
  return DriveEditor(editor, ctx.Settings(), ctx.HostDir, queue, SelectedEditorMode(ctx));
}

ExitStatus RunImport(Context& ctx, std::string_view command_text) {
  const platform::Platform& services = ctx.platform;
  const std::optional<std::string> source_dir = BeginImport(ctx);
  if (!source_dir) return kExitSettingsNotWritten;

  const std::string ProgramId(command_text);
  HeaderInfo header;
  LineScanner scanner(services.files);
  if (std::optional<int> error = ScanProgramSource(scanner, *source_dir, ProgramId, header)) {
    services.messages.Show(ScanErrorText(*error, ProgramId), kProgramTitle,
                           platform::box::kOkOnly | platform::box::kExclamation);
    return kExitScanError;
  }
  if (services.stop.Requested()) return kExitStopped;

  // The programs for the editor run: this import's one.
  const std::vector<std::string> ProgramQueue{QueueEntry(ProgramId)};
  const IndexOutcome index = UpdateProgramIndex(services.files, services.messages,
                                                services.clock.Today(), ProgramId, header);
  if (index == IndexOutcome::kIoError) return kExitIndexIoError;

  const EditorResult edited = RunEditor(ctx, ProgramQueue);
  return MostSeriousImportStatus(
      {edited.settings_written ? kExitOk : kExitSettingsNotWritten,
       index == IndexOutcome::kDamaged ? kExitIndexDamaged : kExitOk,
       edited.outcome == EditorOutcome::kStopped ? kExitStopped : kExitOk,
       edited.outcome == EditorOutcome::kAllSaved ? kExitOk : kExitEditorIncomplete});
}

}  // namespace vexa
