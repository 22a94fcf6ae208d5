#pragma once
// Notifications of changes to the files of one folder, so that a resident program learns of a
// new file without listing the folder over and over. A notification says only where to look:
// the system may merge, delay or lose them (a queue that overflows, a network share that sends
// none), so a watcher also lists the whole folder now and then.

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace vexa::platform {

enum class FolderChangeKind {
  kFile,    // a file of the folder was made, written, renamed or removed: name tells which
  kRescan,  // changes were lost (the system's queue of them overflowed): look at every file
};

struct FolderChange {
  FolderChangeKind kind = FolderChangeKind::kFile;
  std::string name;  // kFile: the file's name in the folder, without the folder
  bool operator==(const FolderChange&) const = default;
};

// One folder being watched; the watch ends with this object.
class FolderWatch {
 public:
  virtual ~FolderWatch() = default;
  // The changes since the last call, waiting up to limit for the first one to come. Empty when
  // none came within limit (or a request to stop cut the wait short). An error when the watch
  // ended: the folder was removed or moved away, or its share went away. Every later call
  // fails too; a new watch (and a look at the whole folder) is needed.
  virtual Result<std::vector<FolderChange>> Wait(std::chrono::milliseconds limit) = 0;
};

class FolderWatcher {
 public:
  virtual ~FolderWatcher() = default;
  // Starts watching the files directly in folder (named as the file system of the same view
  // names it). kNotFound when the folder is not there.
  virtual Result<std::unique_ptr<FolderWatch>> Watch(std::string_view folder) = 0;
};

}  // namespace vexa::platform
