#pragma once
// The resident importer's core: it watches an import folder, takes each file once it is
// complete (its size and time unchanged for the settle time, and its writers done with it),
// moves a file whose name cannot be a program to refused\ beside the others, copies the others
// into the host's sources and hands them to an import as one batch; a file leaves the folder
// only after the index update took it. Files that arrive while a batch runs wait for the next
// one. It looks at the whole folder at the start, whenever a notification comes (a lost one
// included), after its watch failed and at least once a rescan period; a folder that goes away
// is reported once, looked for again after a growing wait, and reported when it is back.
//
// A kill at any point loses nothing: a file is in the folder, in refused\, or imported (its
// record in the index); taking it again after a restart gives the same index.

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/folder_watch.h"
#include "platform/stop_requests.h"
#include "watch/watch_control.h"
#include "watch/watch_log.h"
#include "watch/watched_name.h"

namespace vexa {

// The name of the folder, inside the import folder, that refused files are moved to.
inline constexpr std::string_view kRefusedFolderName = "refused";
// How long the watcher waits before it asks again for the instance lock that another instance
// holds.
inline constexpr std::chrono::milliseconds kLockRetry{2000};
// The largest file the watcher takes: its content is held whole while it is copied into the
// host's sources. A larger one stays in the folder, logged, until it changes.
inline constexpr std::size_t kMaxWatchedFileBytes = std::size_t{64} << 20;
// The first wait before a folder that went away is looked for again; it doubles each time, up
// to the rescan period.
inline constexpr std::chrono::milliseconds kFirstFolderRetry{1000};

struct WatchConfig {
  std::string folder;  // the import folder, named as the folder's files name it
  std::chrono::milliseconds settle{2000};
  std::chrono::milliseconds rescan{60000};
  std::vector<std::string> extensions;  // ParseWatchExtensions
  // Takes what the folder holds, imports it and ends (once no file is left settling).
  bool once = false;
};

// A file taken from the folder: its program's source is in place for the import.
struct TakenProgram {
  std::string file_name;
  std::string program_id;
};

// What an import made of one program.
struct ImportedProgram {
  bool indexed = false;  // the index update took its record: the file may go
  std::string outcome;   // in words, for the log
};

struct BatchResult {
  int status = 0;                         // the batch's exit status
  std::vector<ImportedProgram> programs;  // in the order of the batch
};

// The import that batches are handed to, with the host installation's instance lock.
class BatchImporter {
 public:
  virtual ~BatchImporter() = default;
  // Takes the instance lock; false while another instance holds it.
  virtual bool Lock() = 0;
  virtual void Unlock() = 0;
  // The host path of the source of program_id, while the lock is held (the settings are read
  // anew for each batch).
  virtual std::string SourcePath(std::string_view program_id) = 0;
  // Imports the programs, whose sources are in place, as one batch.
  virtual BatchResult Import(std::span<const TakenProgram> programs) = 0;
};

struct WatchServices {
  platform::FileSystem& folder_files;  // the import folder's files
  platform::FolderWatcher& watcher;    // watches of the import folder
  platform::FileSystem& source_files;  // the host's sources
  platform::Clock& clock;
  platform::StopRequests& stop;
  WatchLog& log;
  NameToAnsi to_ansi;
  WatchControl* control = nullptr;  // an operator's pause and view; none: never paused
};

// How a run of the watcher ended.
struct WatchEnd {
  bool stopped = false;         // a request to stop ended it
  bool folder_missing = false;  // with once: the folder was not there
  std::vector<int> batch_statuses;
  int refused = 0;  // files moved to refused\ (or left out for a name that cannot be read)
  int failed = 0;   // files that could not be copied or that the index did not take
};

class ImportWatcher {
 public:
  ImportWatcher(WatchServices services, WatchConfig config, BatchImporter& importer);
  ~ImportWatcher();
  ImportWatcher(const ImportWatcher&) = delete;
  ImportWatcher& operator=(const ImportWatcher&) = delete;

  // Runs until a request to stop, or with once until nothing is left to take.
  WatchEnd Run();

 private:
  struct Tracked {
    platform::FolderEntry entry;
    std::chrono::milliseconds since{0};  // when it was last seen to change
  };

  std::chrono::milliseconds Now() { return services_.clock.Steady(); }
  std::string PathOf(std::string_view name) const;
  // Lists the folder and updates what is tracked; false when the folder is not there.
  bool Look();
  void Track(std::vector<platform::FolderEntry> entries);
  // The tracked files that are complete now, in name order.
  std::vector<Tracked> Settled();
  // When the settled files stop waiting for the others still arriving.
  std::chrono::milliseconds GroupWaitEnd(const std::vector<Tracked>& settled) const;
  // Refuses or takes the settled files, once no other file is still arriving (or they waited
  // long enough); the files taken go to the import as one batch.
  void TakeSettled();
  void Refuse(const platform::FolderEntry& entry, const std::string& program_id,
              const Error& reason);
  // A file's content on its way into its program's source.
  struct SourceCopy {
    platform::FolderEntry entry;
    std::string program_id;
    std::string source;  // the host path of the program's source
    std::string content;
  };

  // Copies each file's content into its program's source; the programs copied.
  std::vector<TakenProgram> CopySources(const std::vector<std::pair<Tracked, std::string>>& files);
  // Copies a group of contents into their sources together; the programs copied join taken.
  void CopyGroup(const std::vector<SourceCopy>& group, std::vector<TakenProgram>& taken);
  void ImportBatch(const std::vector<std::pair<Tracked, std::string>>& files);
  void Finish(std::span<const TakenProgram> taken, const BatchResult& result);
  // The file stays in the folder, not taken again until it changes.
  void Fail(const platform::FolderEntry& entry, const std::string& program_id,
            const std::string& reason);
  void FolderMissing(const Error& error);
  // Waits for a change, for the next file to settle, for the instance lock's next try or for
  // the next rescan, whichever comes first; whether the folder is to be looked at now. A
  // request to stop ends the watch's wait at once, so nothing wakes the watcher in between.
  bool WaitForChanges();
  // Sleeps for duration, or less when a request to stop comes.
  void Pause(std::chrono::milliseconds duration);
  // Whether the operator paused the watch (logged when that changes).
  bool Paused();
  // Waits a moment while paused; whether the watch was resumed (the folder is looked at now).
  bool WaitWhilePaused();
  void Tell(WatchOutcomeKind kind, const std::string& file_name, const std::string& program_id,
            const std::string& reason);
  // Whether once has nothing left to do.
  bool OnceDone() const;

  WatchServices services_;
  WatchConfig config_;
  BatchImporter& importer_;
  std::unique_ptr<platform::FolderWatch> watch_;
  std::map<std::string, Tracked> tracked_;
  // Files refused or failed, as they were then: not taken again until they change.
  std::map<std::string, platform::FolderEntry> passed_;
  std::chrono::milliseconds next_rescan_{0};
  std::optional<std::chrono::milliseconds> lock_retry_at_;
  bool told_lock_wait_ = false;
  bool folder_gone_ = false;
  bool paused_ = false;
  std::chrono::milliseconds folder_retry_{kFirstFolderRetry};
  WatchEnd end_;
};

}  // namespace vexa
