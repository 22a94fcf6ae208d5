#pragma once
// The program's exit statuses. Documented in the README; scripts rely on them.

#include <array>
#include <initializer_list>
#include <span>

namespace vexa {

enum ExitStatus : int {
  kExitOk = 0,             // the job was done
  kExitFailure = 1,        // the job could not be done for another reason (reported)
  kExitScanError = 2,      // the G-code source could not be read; the index was not touched
  kExitIndexIoError = 3,   // the index file could not be opened, read or written
  kExitIndexDamaged = 4,   // the index file's length is not a multiple of 82; left untouched
  kExitOtherInstance = 5,  // another instance runs for this host installation; nothing done
  // The index was updated, but the editor did not open and save every queued program (it
  // could not be started, a title check failed, the operator stopped, or keys could not be
  // sent); the editor settings were put back.
  kExitEditorIncomplete = 6,
  // A request to stop (SIGTERM, SIGINT, SIGHUP; on Windows Ctrl+C, the console's closing, the
  // session's end) ended the import before its end: after the scan the index is not touched;
  // during the editor run the index was updated and the editor settings were put back.
  kExitStopped = 7,
  // The host settings file could not be written (reported): -INIT stored nothing; an import
  // either stopped before its scan with nothing done, or updated the index and could not set or
  // put back an editor setting (the report names each key).
  kExitSettingsNotWritten = 8,
  // A batch import's list (vexa @LISTFILE) could not be read, is too long, holds a NUL byte, or
  // names no program that can be imported (reported): nothing was written.
  kExitListUnusable = 9,
  // A batch import left out some of its programs (their sources could not be read or their
  // names were refused; each is reported) and imported the others.
  kExitSomeNotImported = 10,
};

// The outcomes that can meet in imports, the most serious first: the host's own settings not as
// they must be, then an index that could not be updated (it ends an import before its editor
// run, so it meets others only across the batches of vexa-watch), then the damaged index, then a
// stop, then the programs a batch left out, then the editor run. The one-program import, the
// batch and the watcher all end with the first of these that their run met.
inline constexpr std::array<ExitStatus, 6> kImportStatusPrecedence = {
    kExitSettingsNotWritten, kExitIndexIoError,    kExitIndexDamaged, kExitStopped,
    kExitSomeNotImported,    kExitEditorIncomplete};

// The status of highest precedence (kImportStatusPrecedence) among those met; kExitOk when none
// of them is. Statuses outside the table (kExitOk among them) count as none, so that a caller
// can pass kExitOk for an outcome that did not happen.
ExitStatus MostSeriousImportStatus(std::span<const ExitStatus> met);
ExitStatus MostSeriousImportStatus(std::initializer_list<ExitStatus> met);

}  // namespace vexa
