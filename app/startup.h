#pragma once
// Start-up: the single-instance rule, the host paths, the restore of the editor mode and the
// dispatch on the command line to the interactive start, the -INIT form, an import or a batch
// import.

#include <string>
#include <string_view>

#include "app/context.h"
#include "app/exit_status.h"

namespace vexa {

struct StartupOutcome {
  bool interactive = false;   // the interactive start goes on in the main window
  int exit_status = kExitOk;  // otherwise the program ends with this status
};

// Runs the start-up sequence for the argument text of the command line.
StartupOutcome RunStartup(Context& ctx, std::string_view argument_text);

// The start-up of a batch import (the command line "@" followed by list_path, a path of this
// machine): the single-instance rule, the list read and checked (status 9, nothing written,
// when it cannot be used), the host settings as for an import, then the batch. Returns the
// exit status.
int RunBatchStartup(Context& ctx, std::string_view list_path);

// The host settings file, once a run holds the instance lock (ctx.HostDir set): what an earlier
// run left is put back and the stored editor mode is selected. With report_mode_store (the
// interactive start) a mode that cannot be stored is reported.
void OpenHostSettings(Context& ctx, bool report_mode_store);

// The steps of start-up, each usable on its own.
std::string MakeHostDir(std::string_view executable_dir);
std::string MakeSourcePath(std::string_view source_dir, std::string_view command_text);
// Reads the stored editor mode and selects its option (which stores it back).
void RestoreEditorMode(Context& ctx);
// Stores the selected editor-mode index (HideW90 of [VEXA]); says whether that worked.
Status StoreEditorMode(const Context& ctx, EditorMode mode);
// The selected editor mode, or EditorMode::kNoneSelected when no option is selected.
EditorMode SelectedEditorMode(const Context& ctx);

}  // namespace vexa
