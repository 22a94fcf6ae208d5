#include "app/batch_import.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/import.h"
#include "base/control_bytes.h"
#include "base/program_name.h"
#include "base/program_title.h"
#include "index/program_index.h"

namespace vexa {
namespace {

// How far a listed program got before the index update.
enum class Stage {
  kRefused,      // its name cannot be imported
  kListedAgain,  // a later line names it (by its index key); that one counts
  kNotReached,   // a request to stop ended the batch before its scan
  kSourceError,  // its source cannot be read
  kScanned,      // its record goes into the index
};

struct BatchProgram {
  const ListedProgram* listed = nullptr;
  Stage stage = Stage::kNotReached;
  std::string detail;  // the refusal, the scan error's text, or the later line
  HeaderInfo header;
  std::size_t queued = 0;  // its place in the editor's queue, when scanned
};

// What the batch did after the scans; empty where it did not get there.
struct BatchEnd {
  std::optional<IndexOutcome> index;
  std::optional<EditorResult> edited;
  bool editor_started = true;  // false: no display to drive it on
};

// The programs of the list with what is known before any scan: the refused ones, and those
// that a later line names again.
std::vector<BatchProgram> PlanBatch(std::span<const ListedProgram> list) {
  std::map<std::string, std::size_t> last_of_key;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (!list[i].refused) last_of_key[IndexKey(list[i].ProgramId)] = i;
  }
  std::vector<BatchProgram> programs(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    BatchProgram& program = programs[i];
    program.listed = &list[i];
    if (list[i].refused) {
      program.stage = Stage::kRefused;
      program.detail = list[i].refused->reason;
    } else if (const std::size_t last = last_of_key[IndexKey(list[i].ProgramId)]; last != i) {
      program.stage = Stage::kListedAgain;
      program.detail = "listed again at line " + std::to_string(list[last].line);
    }
  }
  return programs;
}

// Scans the sources in list order; a request to stop ends the scans before the next one.
// Says whether every source was scanned (or found unreadable).
bool ScanSources(Context& ctx, const std::string& source_dir, std::vector<BatchProgram>& programs) {
  LineScanner scanner(ctx.platform.files);
  for (BatchProgram& program : programs) {
    if (program.stage != Stage::kNotReached) continue;
    if (ctx.platform.stop.Requested()) return false;
    const std::string& id = program.listed->ProgramId;
    if (std::optional<int> error = ScanProgramSource(scanner, source_dir, id, program.header)) {
      program.stage = Stage::kSourceError;
      program.detail = ScanErrorText(*error, id);
    } else {
      program.stage = Stage::kScanned;
    }
  }
  return !ctx.platform.stop.Requested();
}

bool LeftOut(const BatchProgram& program) {
  return program.stage == Stage::kRefused || program.stage == Stage::kSourceError;
}

// The outcome of a scanned program, after the index update and the editor run.
std::string ImportedOutcome(const BatchProgram& program, const BatchEnd& end) {
  if (!end.index) return "stopped: not imported, the batch ended before the index update";
  if (*end.index == IndexOutcome::kIoError) {
    return "index error: not imported, the index could not be updated";
  }
  const bool saved =
      end.edited && program.queued < end.edited->saved.size() && end.edited->saved[program.queued];
  if (*end.index == IndexOutcome::kDamaged) {
    return std::string("index error: not imported, the index is damaged") +
           (saved ? "; the editor saved it" : "; the editor did not save it");
  }
  if (saved) return "imported and saved";
  if (end.edited && end.edited->outcome == EditorOutcome::kStopped) {
    return "stopped: imported, the editor run ended before it was saved";
  }
  if (!end.editor_started) return "editor failed: imported, but no display to run the editor on";
  return "editor failed: imported, but the editor did not open and save it";
}

// "3BRACKET (line 2): "
std::string LinePrefix(const ListedProgram& listed) {
  return EscapeControlBytes(listed.ProgramId) + " (line " + std::to_string(listed.line) + "): ";
}

// What became of a refused name, after its line's prefix.
std::string RefusedOutcome(const ListedProgram& program) {
  const std::string reason = program.refused ? program.refused->reason : "";
  return "source error: the name cannot be imported: " + reason;
}

// What became of a program, after its line's prefix ("imported and saved").
std::string Outcome(const BatchProgram& program, const BatchEnd& end) {
  switch (program.stage) {
    case Stage::kRefused:
      return RefusedOutcome(*program.listed);
    case Stage::kListedAgain:
      return program.detail + ", which counts";
    case Stage::kNotReached:
      return "stopped: not imported, the batch ended before its scan";
    case Stage::kSourceError:
      return "source error: " + program.detail;
    case Stage::kScanned:
      break;
  }
  return ImportedOutcome(program, end);
}

BatchProgramOutcome OutcomeOf(const BatchProgram& program, const BatchEnd& end) {
  BatchProgramOutcome outcome;
  outcome.indexed =
      program.stage == Stage::kScanned && end.index && *end.index == IndexOutcome::kUpdated;
  outcome.outcome = Outcome(program, end);
  return outcome;
}

// At most this many programs are named in the message box of the programs left out.
constexpr std::size_t kMostNamedInTheBox = 20;

// Every program's outcome on standard error; the programs left out also in one message box,
// when a display shows it (without one, the lines say it all) and the batch was not stopped (a
// request to stop ends it without a box to wait on).
void ReportOutcomes(Context& ctx, const std::vector<BatchProgram>& programs, const BatchEnd& end,
                    bool stopped, std::vector<BatchProgramOutcome>* outcomes) {
  std::string left_out;
  std::size_t count = 0;
  for (const BatchProgram& program : programs) {
    const std::string line = LinePrefix(*program.listed) + Outcome(program, end);
    ctx.platform.errors.WriteLine(line);
    if (outcomes != nullptr) outcomes->push_back(OutcomeOf(program, end));
    if (!LeftOut(program)) continue;
    if (++count <= kMostNamedInTheBox) left_out += "\r\n" + line;
  }
  if (count == 0 || stopped || !ctx.platform.display.Present()) return;
  if (count > kMostNamedInTheBox) {
    left_out += "\r\nand " + std::to_string(count - kMostNamedInTheBox) + " more";
  }
  ctx.platform.messages.Show("These programs of the list were not imported:" + left_out,
                             kProgramTitle, platform::box::kExclamation);
}

// The records of the scanned programs in one update, then one editor run over them.
BatchEnd ImportScanned(Context& ctx, std::vector<BatchProgram>& programs) {
  std::vector<ScannedProgram> scanned;
  std::vector<std::string> ProgramQueue;
  for (BatchProgram& program : programs) {
    if (program.stage != Stage::kScanned) continue;
    scanned.push_back({program.listed->ProgramId, program.header});
    program.queued = ProgramQueue.size();
    ProgramQueue.push_back(QueueEntry(program.listed->ProgramId));
  }
  const platform::Platform& services = ctx.platform;
  BatchEnd end;
  end.index =
      UpdateProgramIndex(services.files, services.messages, services.clock.Today(), scanned);
  if (*end.index == IndexOutcome::kIoError) return end;
  if (!services.display.Present() && !services.stop.Requested()) {
    // No key can reach an editor without a display, and an editor that never ends would hold
    // the batch for ever: it is not started, and none of its settings is touched.
    services.messages.Show("The host editor was not started: there is no display to drive it on",
                           kProgramTitle, platform::box::kExclamation);
    end.edited = EditorResult{EditorOutcome::kIncomplete, true,
                              std::vector<bool>(ProgramQueue.size(), false)};
    end.editor_started = false;
    return end;
  }
  end.edited = RunEditor(ctx, ProgramQueue);
  return end;
}

ExitStatus BatchStatus(const std::vector<BatchProgram>& programs, const BatchEnd& end) {
  if (*end.index == IndexOutcome::kIoError) return kExitIndexIoError;
  const EditorResult& edited = *end.edited;
  return MostSeriousImportStatus(
      {edited.settings_written ? kExitOk : kExitSettingsNotWritten,
       *end.index == IndexOutcome::kDamaged ? kExitIndexDamaged : kExitOk,
       edited.outcome == EditorOutcome::kStopped ? kExitStopped : kExitOk,
       std::any_of(programs.begin(), programs.end(), LeftOut) ? kExitSomeNotImported : kExitOk,
       edited.outcome == EditorOutcome::kAllSaved ? kExitOk : kExitEditorIncomplete});
}

}  // namespace

bool NamesAnImportableProgram(std::span<const ListedProgram> list) {
  return std::any_of(list.begin(), list.end(),
                     [](const ListedProgram& program) { return !program.refused; });
}

std::string RefusedProgramLine(const ListedProgram& program) {
  return LinePrefix(program) + RefusedOutcome(program);
}

void WriteRefusedPrograms(platform::ErrorOutput& errors, std::span<const ListedProgram> list) {
  for (const ListedProgram& program : list) {
    if (program.refused) errors.WriteLine(RefusedProgramLine(program));
  }
}

ExitStatus RunBatchImport(Context& ctx, std::span<const ListedProgram> list,
                          std::vector<BatchProgramOutcome>* outcomes) {
  const std::optional<std::string> source_dir = BeginImport(ctx);
  if (!source_dir) return kExitSettingsNotWritten;
  std::vector<BatchProgram> programs = PlanBatch(list);
  BatchEnd end;
  if (!ScanSources(ctx, *source_dir, programs)) {
    ReportOutcomes(ctx, programs, end, true, outcomes);
    return kExitStopped;
  }
  if (std::none_of(programs.begin(), programs.end(),
                   [](const BatchProgram& p) { return p.stage == Stage::kScanned; })) {
    ReportOutcomes(ctx, programs, end, false, outcomes);
    return kExitScanError;
  }
  end = ImportScanned(ctx, programs);
  ReportOutcomes(ctx, programs, end, end.edited && end.edited->outcome == EditorOutcome::kStopped,
                 outcomes);
  return BatchStatus(programs, end);
}

}  // namespace vexa
