#pragma once
// The watch folder's batches through the batch import (as vexa @LIST imports them): the
// host installation's instance lock held only while a batch runs, the host settings opened as
// a batch start opens them, the same index update, editor run, statuses and outcome lines.

#include <span>
#include <string>

#include "app/context.h"
#include "watch/import_watcher.h"

namespace vexa {

class WatchBatchImporter : public BatchImporter {
 public:
  explicit WatchBatchImporter(Context& ctx) : ctx_(ctx) {}

  bool Lock() override;
  void Unlock() override;
  std::string SourcePath(std::string_view program_id) override;
  BatchResult Import(std::span<const TakenProgram> programs) override;

 private:
  Context& ctx_;
  std::string source_dir_;  // DIRSOR of the batch that holds the lock, with its "\\"
};

}  // namespace vexa
