#pragma once
// The import form of start-up: scan the program's source, update the index, drive the editor;
// and the steps of it that a batch import takes too.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/context.h"
#include "app/exit_status.h"
#include "editor/editor_run.h"
#include "scan/header_info.h"
#include "scan/line_scanner.h"

namespace vexa {

// Imports the program of the upper-cased command text and returns the exit status.
ExitStatus RunImport(Context& ctx, std::string_view command_text);

// The first steps of every import: from now on a request to stop is kept (the import ends at
// its next step); reads the source folder (DIRSOR, made to end in "\") and blanks FileIn and
// FileOut. nullopt, reported, when the settings file cannot be written: nothing is changed.
std::optional<std::string> BeginImport(Context& ctx);

// Scans the source of ProgramId below source_dir into header with scanner (which keeps its
// buffers from one scan to the next). The scanner's error number when the source cannot be
// read (not reported).
std::optional<int> ScanProgramSource(LineScanner& scanner, std::string_view source_dir,
                                     std::string_view ProgramId, HeaderInfo& header);

// The report of a source that cannot be read: "File Error  (n)  ProgramId".
std::string ScanErrorText(int number, std::string_view ProgramId);

// The editor run over the queue, in the selected editor mode.
EditorResult RunEditor(Context& ctx, std::span<const std::string> queue);

// The entry of the editor's queue for ProgramId: without its trailing blanks.
std::string QueueEntry(std::string_view ProgramId);

}  // namespace vexa
