#include "app/watch_import.h"

#include <vector>

#include "app/batch_import.h"
#include "app/program_list.h"
#include "app/startup.h"

namespace vexa {

bool WatchBatchImporter::Lock() {
  if (!ctx_.platform.instance.Acquire(ctx_.HostDir)) return false;
  // What an operator's run left is put back now that none runs, as a batch start does.
  OpenHostSettings(ctx_, false);
  // The sources' folder as this batch finds it, read once for all its programs.
  source_dir_ = ctx_.Settings().ReadHostSetting("CNC90", "DIRSOR");
  if (source_dir_.empty() || source_dir_.back() != '\\') source_dir_ += '\\';
  return true;
}

void WatchBatchImporter::Unlock() { ctx_.platform.instance.Release(); }

std::string WatchBatchImporter::SourcePath(std::string_view program_id) {
  return MakeSourcePath(source_dir_, program_id);
}

BatchResult WatchBatchImporter::Import(std::span<const TakenProgram> programs) {
  std::vector<ListedProgram> list;
  for (const TakenProgram& program : programs) {
    // The size is read before the push, so numbering starts at 1.
    list.push_back({list.size() + 1, program.program_id, std::nullopt});
  }
  std::vector<BatchProgramOutcome> outcomes;
  BatchResult result;
  result.status = RunBatchImport(ctx_, list, &outcomes);
  for (const BatchProgramOutcome& outcome : outcomes) {
    result.programs.push_back({outcome.indexed, outcome.outcome});
  }
  return result;
}

}  // namespace vexa
