#include "watch/import_watcher.h"

#include <algorithm>
#include <set>
#include <utility>

namespace vexa {
namespace {

// The longest a pause without a watch (the folder is missing) goes without asking whether a
// request to stop came. A watch's own wait ends at once on such a request.
constexpr std::chrono::milliseconds kStopCheck{500};
// The most names tried in refused\ for one refused file before it stays where it is.
constexpr int kMostRefusedNames = 1000;
// How often a paused watch asks whether it was resumed.
constexpr std::chrono::milliseconds kPauseCheck{500};

// The folder part of a host path ("D:\CNC\SRG\3" of "D:\CNC\SRG\3\BRACKET"); empty for none.
std::string FolderOf(std::string_view path) {
  const std::size_t separator = path.find_last_of("\\/");
  return separator == std::string_view::npos ? std::string()
                                             : std::string(path.substr(0, separator));
}

// The whole content of the file at path, when it is no larger than kMaxWatchedFileBytes.
Result<std::string> ReadWatchedFile(platform::FileSystem& files, const std::string& path) {
  Result<std::unique_ptr<platform::InputFile>> opened = files.OpenInput(path);
  if (!opened.ok()) return opened.error();
  Result<platform::BoundedRead> read = platform::ReadAtMost(**opened, kMaxWatchedFileBytes);
  if (!read.ok()) return read.error();
  if (read->fit == platform::BoundedRead::Fit::kTooLong) {
    return Error{ErrorKind::kInvalid,
                 "it is larger than " + std::to_string(kMaxWatchedFileBytes) + " bytes"};
  }
  return std::move(read->content);
}

// Makes folder and the folders above it that are missing (a source folder of a new letter).
void MakeFolders(platform::FileSystem& files, const std::string& folder) {
  for (std::size_t at = folder.find_first_of("\\/", 1); at != std::string::npos;
       at = folder.find_first_of("\\/", at + 1)) {
    if (at > 0 && folder[at - 1] != ':' && folder[at - 1] != '\\') {
      (void)files.MakeFolder(folder.substr(0, at));
    }
  }
  if (!folder.empty()) (void)files.MakeFolder(folder);
}

}  // namespace

ImportWatcher::ImportWatcher(WatchServices services, WatchConfig config, BatchImporter& importer)
    : services_(std::move(services)), config_(std::move(config)), importer_(importer) {}

ImportWatcher::~ImportWatcher() = default;

std::string ImportWatcher::PathOf(std::string_view name) const {
  // The folder's own separator: a path of this machine ("/srv/in") takes "/", a host path "\".
  const bool slashes = config_.folder.find('/') != std::string::npos &&
                       config_.folder.find('\\') == std::string::npos;
  std::string path = config_.folder;
  if (!path.ends_with('/') && !path.ends_with('\\')) path += slashes ? '/' : '\\';
  for (char c : name) path += (c == '/' || c == '\\') ? (slashes ? '/' : '\\') : c;
  return path;
}

WatchEnd ImportWatcher::Run() {
  bool look = true;  // the whole folder at the start
  while (!services_.stop.Requested()) {
    // The watch first, so that nothing that arrives after the listing goes unnoticed; a new
    // watch (after one ended) means a look at the whole folder.
    if (!watch_ && !folder_gone_) {
      Result<std::unique_ptr<platform::FolderWatch>> watch =
          services_.watcher.Watch(config_.folder);
      if (watch.ok()) watch_ = std::move(watch.value());
      look = true;
    }
    if (look && !Look()) {
      if (config_.once) {
        end_.folder_missing = true;
        break;
      }
      Pause(folder_retry_);
      folder_retry_ = std::min(folder_retry_ * 2, std::max(config_.rescan, kFirstFolderRetry));
      continue;
    }
    // Only what a listing just found is taken (a wait cut short by a request to stop looks at
    // nothing).
    if (look && !Paused()) TakeSettled();
    if (services_.stop.Requested() || (config_.once && OnceDone())) break;
    look = Paused() ? WaitWhilePaused() : WaitForChanges();
  }
  end_.stopped = services_.stop.Requested();
  return end_;
}

bool ImportWatcher::Look() {
  Result<std::vector<platform::FolderEntry>> listed =
      services_.folder_files.ListFiles(config_.folder);
  if (!listed.ok()) {
    FolderMissing(listed.error());
    return false;
  }
  if (folder_gone_) {
    services_.log.Write("The import folder " + config_.folder + " is back");
    folder_gone_ = false;
    folder_retry_ = kFirstFolderRetry;
  }
  Track(std::move(listed.value()));
  next_rescan_ = Now() + config_.rescan;
  return true;
}

void ImportWatcher::FolderMissing(const Error& error) {
  watch_.reset();
  if (folder_gone_) return;
  folder_gone_ = true;
  services_.log.Write("The import folder " + config_.folder + " cannot be read: " + error.reason +
                      (config_.once ? "" : "; looking for it again"));
}

void ImportWatcher::Track(std::vector<platform::FolderEntry> entries) {
  std::map<std::string, Tracked> seen;
  std::set<std::string> listed;
  for (platform::FolderEntry& entry : entries) {
    listed.insert(entry.name);
    if (!ProgramOfFile(entry.name, config_.extensions, services_.to_ansi).taken) continue;
    if (auto passed = passed_.find(entry.name); passed != passed_.end()) {
      if (passed->second == entry) continue;  // as it was when it was passed over
      passed_.erase(passed);
    }
    Tracked tracked{entry, Now()};
    if (auto old = tracked_.find(entry.name); old != tracked_.end() && old->second.entry == entry) {
      tracked.since = old->second.since;
    }
    seen.emplace(entry.name, std::move(tracked));
  }
  std::erase_if(passed_, [&listed](const auto& passed) { return listed.count(passed.first) == 0; });
  tracked_ = std::move(seen);
}

std::vector<ImportWatcher::Tracked> ImportWatcher::Settled() {
  std::vector<Tracked> settled;
  const std::chrono::milliseconds now = Now();
  for (auto& [name, tracked] : tracked_) {
    if (now - tracked.since < config_.settle) continue;
    if (services_.folder_files.CheckWritersDone(PathOf(name)).ok()) {
      settled.push_back(tracked);
    } else {
      tracked.since = now;  // a writer still has it: it settles anew once closed
    }
  }
  return settled;
}

std::chrono::milliseconds ImportWatcher::GroupWaitEnd(const std::vector<Tracked>& settled) const {
  std::chrono::milliseconds first = settled.front().since;
  for (const Tracked& tracked : settled) first = std::min(first, tracked.since);
  return first + 2 * config_.settle;
}

void ImportWatcher::TakeSettled() {
  if (lock_retry_at_ && Now() < *lock_retry_at_) return;
  const std::vector<Tracked> settled = Settled();
  // Files that arrive together make one batch: while others are still arriving, the settled
  // ones wait for them, one more settle time at most (a file written for long holds back no
  // other).
  if (settled.empty() || (settled.size() < tracked_.size() && Now() < GroupWaitEnd(settled))) {
    return;
  }
  std::vector<std::pair<Tracked, std::string>> batch;
  std::set<std::string> programs;
  for (const Tracked& tracked : settled) {
    WatchedName watched = ProgramOfFile(tracked.entry.name, config_.extensions, services_.to_ansi);
    if (watched.refused) {
      Refuse(tracked.entry, watched.program_id, *watched.refused);
    } else if (programs.insert(watched.program_id).second) {
      batch.emplace_back(tracked, watched.program_id);
    }
    // Another file of a program already in the batch waits for the next batch.
  }
  if (!batch.empty()) ImportBatch(batch);
}

void ImportWatcher::Refuse(const platform::FolderEntry& entry, const std::string& program_id,
                           const Error& reason) {
  ++end_.refused;
  tracked_.erase(entry.name);
  const std::string refused = std::string(kRefusedFolderName) + "/";
  const std::string said =
      "refused " + entry.name + " (program " + program_id + "): " + reason.reason;
  (void)services_.folder_files.MakeFolder(PathOf(kRefusedFolderName));
  std::string target = entry.name;
  Status moved = services_.folder_files.RenameFile(PathOf(entry.name), PathOf(refused + target));
  for (int n = 2; !moved.ok() && moved.error().kind == ErrorKind::kExists && n <= kMostRefusedNames;
       ++n) {
    target = entry.name + "." + std::to_string(n);
    moved = services_.folder_files.RenameFile(PathOf(entry.name), PathOf(refused + target));
  }
  Tell(WatchOutcomeKind::kRefused, entry.name, program_id, reason.reason);
  if (moved.ok()) {
    services_.log.Write(said + "; moved to " + PathOf(refused + target));
    return;
  }
  passed_[entry.name] = entry;
  services_.log.Write(said + "; it stays in the folder until it changes, as it cannot be moved: " +
                      moved.error().reason);
}

void ImportWatcher::Fail(const platform::FolderEntry& entry, const std::string& program_id,
                         const std::string& reason) {
  ++end_.failed;
  tracked_.erase(entry.name);
  passed_[entry.name] = entry;
  Tell(WatchOutcomeKind::kFailed, entry.name, program_id, reason);
  services_.log.Write("failed " + entry.name + " (program " + program_id + "): " + reason +
                      "; it stays in the folder until it changes");
}

void ImportWatcher::ImportBatch(const std::vector<std::pair<Tracked, std::string>>& files) {
  if (!importer_.Lock()) {
    lock_retry_at_ = Now() + kLockRetry;
    if (!told_lock_wait_) {
      told_lock_wait_ = true;
      services_.log.Write("Another vexa runs for this host installation: " +
                          std::to_string(files.size()) + " program(s) wait until it ends");
    }
    return;
  }
  lock_retry_at_.reset();
  told_lock_wait_ = false;
  const std::vector<TakenProgram> taken = CopySources(files);
  if (!taken.empty()) {
    const BatchResult result = importer_.Import(taken);
    end_.batch_statuses.push_back(result.status);
    Finish(taken, result);
    services_.log.Write("Batch of " + std::to_string(taken.size()) +
                        " program(s) ended with status " + std::to_string(result.status));
  }
  importer_.Unlock();
}

std::vector<TakenProgram> ImportWatcher::CopySources(
    const std::vector<std::pair<Tracked, std::string>>& files) {
  std::vector<TakenProgram> taken;
  // The contents are held a group at a time: the group ends once it holds kMaxWatchedFileBytes
  // (so at most twice that is ever held), and each group is copied with one flush of the disk.
  std::vector<SourceCopy> group;
  std::size_t group_bytes = 0;
  for (const auto& [tracked, program_id] : files) {
    const platform::FolderEntry& entry = tracked.entry;
    Result<std::string> content = ReadWatchedFile(services_.folder_files, PathOf(entry.name));
    if (!content.ok()) {
      Fail(entry, program_id, "it cannot be read: " + content.error().reason);
      continue;
    }
    // Changed since it settled: it settles again.
    if (content->size() != entry.size) continue;
    group_bytes += content->size();
    group.push_back({entry, program_id, importer_.SourcePath(program_id), std::move(*content)});
    if (group_bytes >= kMaxWatchedFileBytes) {
      CopyGroup(group, taken);
      group.clear();
      group_bytes = 0;
    }
  }
  CopyGroup(group, taken);
  return taken;
}

void ImportWatcher::CopyGroup(const std::vector<SourceCopy>& group,
                              std::vector<TakenProgram>& taken) {
  std::vector<platform::Replacement> replacements;
  replacements.reserve(group.size());
  for (const SourceCopy& copy : group) replacements.push_back({copy.source, copy.content});
  std::vector<Status> copied = services_.source_files.ReplaceEach(replacements);
  // The source folders of new letters: made once each, then those copies again.
  std::vector<std::size_t> again;
  std::set<std::string> made;
  for (std::size_t i = 0; i < group.size(); ++i) {
    if (copied[i].ok() || copied[i].error().kind != ErrorKind::kNotFound) continue;
    if (const std::string folder = FolderOf(group[i].source); made.insert(folder).second) {
      MakeFolders(services_.source_files, folder);
    }
    again.push_back(i);
  }
  if (!again.empty()) {
    std::vector<platform::Replacement> retries;
    retries.reserve(again.size());
    for (std::size_t i : again) retries.push_back(replacements[i]);
    std::vector<Status> retried = services_.source_files.ReplaceEach(retries);
    for (std::size_t k = 0; k < again.size(); ++k) copied[again[k]] = std::move(retried[k]);
  }
  for (std::size_t i = 0; i < group.size(); ++i) {
    const SourceCopy& copy = group[i];
    if (!copied[i].ok()) {
      Fail(copy.entry, copy.program_id,
           "its source " + copy.source + " cannot be written: " + copied[i].error().reason);
      continue;
    }
    services_.log.Write("taken " + copy.entry.name + " as program " + copy.program_id);
    taken.push_back({copy.entry.name, copy.program_id});
  }
}

void ImportWatcher::Finish(std::span<const TakenProgram> taken, const BatchResult& result) {
  // The folder as it is now: a file written again while the batch ran stays, to be taken anew.
  Result<std::vector<platform::FolderEntry>> now = services_.folder_files.ListFiles(config_.folder);
  std::map<std::string, platform::FolderEntry> current;
  if (now.ok()) {
    for (platform::FolderEntry& entry : now.value()) current.emplace(entry.name, std::move(entry));
  }
  // The imported files as they were taken, removed together (one flush of the folder).
  std::vector<platform::FolderEntry> done;
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < taken.size(); ++i) {
    const TakenProgram& program = taken[i];
    const ImportedProgram imported =
        i < result.programs.size() ? result.programs[i] : ImportedProgram{false, "not imported"};
    auto tracked = tracked_.find(program.file_name);
    if (tracked == tracked_.end()) continue;
    const platform::FolderEntry entry = tracked->second.entry;
    if (!imported.indexed) {
      Fail(entry, program.program_id, imported.outcome);
      continue;
    }
    services_.log.Write("imported " + program.file_name + " as program " + program.program_id +
                        ": " + imported.outcome);
    Tell(WatchOutcomeKind::kImported, program.file_name, program.program_id, imported.outcome);
    tracked_.erase(tracked);
    auto found = current.find(program.file_name);
    if (found == current.end() || !(found->second == entry)) continue;
    done.push_back(entry);
    paths.push_back(PathOf(entry.name));
  }
  const std::vector<Status> removed = services_.folder_files.RemoveEach(paths);
  for (std::size_t i = 0; i < done.size(); ++i) {
    if (removed[i].ok()) continue;
    passed_[done[i].name] = done[i];
    services_.log.Write("The imported file " + paths[i] +
                        " cannot be removed: " + removed[i].error().reason);
  }
}

bool ImportWatcher::WaitForChanges() {
  const std::chrono::milliseconds now = Now();
  std::chrono::milliseconds deadline = next_rescan_;
  if (lock_retry_at_) {
    // Settled files wait for the lock: the next look is at its next try.
    deadline = std::min(deadline, *lock_retry_at_);
  } else {
    // The next file to settle, or for settled files waiting for the others, the end of that
    // wait.
    for (const auto& [name, tracked] : tracked_) {
      const std::chrono::milliseconds settles = tracked.since + config_.settle;
      deadline = std::min(deadline, settles > now ? settles : tracked.since + 2 * config_.settle);
    }
  }
  const std::chrono::milliseconds limit = std::max(deadline - now, std::chrono::milliseconds(0));
  if (!watch_) {
    Pause(limit);
    return Now() >= deadline;
  }
  Result<std::vector<platform::FolderChange>> changes = watch_->Wait(limit);
  if (!changes.ok()) {
    // A new watch is made and the whole folder looked at again at once.
    watch_.reset();
    return true;
  }
  // A change of any file, or changes lost (kRescan): the folder is listed either way.
  return !changes->empty() || Now() >= deadline;
}

void ImportWatcher::Pause(std::chrono::milliseconds duration) {
  const std::chrono::milliseconds until = Now() + duration;
  for (std::chrono::milliseconds now = Now(); now < until && !services_.stop.Requested();
       now = Now()) {
    services_.clock.Sleep(std::min(until - now, kStopCheck));
  }
}

bool ImportWatcher::Paused() {
  const bool paused = services_.control != nullptr && services_.control->Paused();
  if (paused != paused_) {
    paused_ = paused;
    services_.log.Write(paused ? "Paused: files stay in " + config_.folder + " until resumed"
                               : "Resumed");
  }
  return paused;
}

bool ImportWatcher::WaitWhilePaused() {
  Pause(kPauseCheck);
  return !Paused();
}

void ImportWatcher::Tell(WatchOutcomeKind kind, const std::string& file_name,
                         const std::string& program_id, const std::string& reason) {
  if (services_.control != nullptr) services_.control->Told({kind, file_name, program_id, reason});
}

bool ImportWatcher::OnceDone() const { return tracked_.empty(); }

}  // namespace vexa
