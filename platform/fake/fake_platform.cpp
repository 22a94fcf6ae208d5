/*
 * Keeps files in memory under normalised keys and stands in for the clock, message boxes, display,
 * instance lock and processes. Most file calls turn the path into a key, log the call, check for a
 * folder of that name and then work on the files, so refused calls show in the log too. Folders
 * exist either because they were added or because something lies below them. Input files read from
 * a copy taken at opening, while record files work on the stored content itself. View bundles the
 * fakes into the Platform that the code under test receives.
 */
#include "platform/fake/fake_platform.h"

#include <algorithm>
#include <cstring>

#include "base/ansi_text.h"

namespace vexa::platform::fake {
namespace {

// Holds its own copy of the content, so later changes to the stored file don't reach a reader that
// is already open.
class FakeInputFile : public InputFile {
 public:
  FakeInputFile(std::string content, std::size_t block_limit)
      : content_(std::move(content)), block_limit_(block_limit) {}

  Result<std::size_t> Read(std::span<char> out) override {
    std::size_t n = std::min(out.size(), content_.size() - position_);
    // A limit of 0 means none. With 10 bytes of content and a limit of 4, reads into an 8-byte
    // buffer return 4, 4, 2 and then 0, which marks the end; this exercises callers that must loop
    // over short reads.
    if (block_limit_ != 0) n = std::min(n, block_limit_);
    std::memcpy(out.data(), content_.data() + position_, n);
    position_ += n;
    return n;
  }

 private:
  std::string content_;
  std::size_t block_limit_;
  std::size_t position_ = 0;
};

// A process that has its outcome from the start: Wait returns the status at once, whatever number
// of running polls is left.
class FakeProcess : public Process {
 public:
  FakeProcess(int status, std::uint64_t id, int running_polls,
              std::function<void(std::uint64_t)> on_wait)
      : status_(status), id_(id), running_polls_(running_polls), on_wait_(std::move(on_wait)) {}
  Result<int> Wait() override { return status_; }
  Result<WaitOutcome> WaitFor(std::chrono::milliseconds /*limit*/) override {
    // Called before the outcome is decided and on every poll, the one that reports the end
    // included. With running_polls 2, the first two polls say still running and the third gives
    // the status. The limit is ignored and the fake clock doesn't move.
    if (on_wait_) on_wait_(id_);
    if (running_polls_ > 0) {
      --running_polls_;
      return WaitOutcome::StillRunning();
    }
    return WaitOutcome::Ended(status_);
  }
  std::uint64_t Id() const override { return id_; }

 private:
  int status_;
  std::uint64_t id_;
  int running_polls_;
  std::function<void(std::uint64_t)> on_wait_;
};

}  // namespace

// Writes straight into the file system's map, so that a test that stops an update midway sees
// exactly what the file would hold at that moment.
class FakeRecordFile : public RecordFile {
 public:
  FakeRecordFile(FakeFileSystem& fs, std::string key) : fs_(fs), key_(std::move(key)) {}
  // As the system's files: the lock goes with the open file, closed or not.
  ~FakeRecordFile() override {
    // Only the holder releases the lock; a file object that was refused it must not free
    // another's.
    if (holds_lock_) fs_.locked_.erase(key_);
  }
  FakeRecordFile(const FakeRecordFile&) = delete;
  FakeRecordFile& operator=(const FakeRecordFile&) = delete;

  std::uint64_t Size() const override { return fs_.files_[key_].size(); }

  Status Read(std::uint64_t offset, std::span<char> out) override {
    const std::string& data = fs_.files_[key_];
    // The offset is tested first so that the subtraction can't wrap below zero. In a 10-byte file,
    // 4 bytes at offset 8 fail because only 2 remain, and nothing is copied.
    if (offset > data.size() || out.size() > data.size() - offset) {
      return Error{ErrorKind::kIo, "read past the end of the file"};
    }
    std::memcpy(out.data(), data.data() + offset, out.size());
    return {};
  }

  Status Write(std::uint64_t offset, std::span<const char> bytes) override {
    std::string& data = fs_.files_[key_];
    // Writing exactly at the end appends, but a gap is refused: with 82 bytes stored, offset 82 is
    // fine and 83 fails. A refused write isn't logged.
    if (offset > data.size()) return Error{ErrorKind::kInvalid, "write beyond the end"};
    fs_.log_.push_back(RecordWritten{key_, offset, bytes.size()});
    // Grows the content only as far as needed: 20 bytes at offset 90 of a 100-byte file make it
    // 110 bytes long.
    if (offset + bytes.size() > data.size())
      data.resize(static_cast<std::size_t>(offset + bytes.size()));
    std::memcpy(data.data() + offset, bytes.data(), bytes.size());
    fs_.Touch(key_);
    return {};
  }

  // One lock per file, as the system keeps it: a second open file of the same path that asks
  // while the first holds it fails at once (an in-memory file has no one to wait for).
  Status LockExclusive(std::chrono::milliseconds wait) override {
    fs_.log_.push_back(RecordLocked{key_, wait});
    // Asking again through the object that already holds the lock succeeds. The request is logged
    // above, so a refused one is seen as well.
    if (!holds_lock_ && fs_.locked_.count(key_) != 0) {
      return Error{ErrorKind::kAccessDenied, "another program holds a lock on it"};
    }
    fs_.locked_.insert(key_);
    holds_lock_ = true;
    return {};
  }

  // Atomic, as the systems make it; then closed.
  Status ReplaceAndClose(std::string_view content) override {
    fs_.log_.push_back(RecordReplaced{key_, content.size()});
    fs_.files_[key_] = std::string(content);
    fs_.Touch(key_);
    // Leaves two events in the log, RecordReplaced and then RecordClosed, and gives up the lock.
    return Close();
  }

  Status Close() override {
    fs_.log_.push_back(RecordClosed{key_});
    if (holds_lock_) fs_.locked_.erase(key_);
    // Cleared so that the destructor doesn't later release a lock that another open file of the
    // same path has taken since.
    holds_lock_ = false;
    return {};
  }

 private:
  FakeFileSystem& fs_;
  std::string key_;
  bool holds_lock_ = false;
};

// The one spelling under which files, folders, locks and stamps are stored; "C:/DATA/A.TXT"
// becomes "C:\DATA\A.TXT". Trailing backslashes stay, so callers that take a folder strip them.
std::string FakeFileSystem::Key(std::string_view path) {
  std::string key = UpperAnsiText(path);
  std::replace(key.begin(), key.end(), '/', '\\');
  return key;
}

// Sets up a file for a test: no log entry, and no check that its folder exists, since the file
// itself makes the folder count as existing.
void FakeFileSystem::Put(std::string_view path, std::string content) {
  files_[Key(path)] = std::move(content);
  Touch(Key(path));
}

void FakeFileSystem::RemoveFolder(std::string_view path) {
  const std::string key = Key(path);
  // The backslash keeps neighbours out: removing "C:\A" takes "C:\A\X" but leaves "C:\AB\X".
  const std::string below = key + '\\';
  std::erase_if(files_, [&below](const auto& entry) { return entry.first.starts_with(below); });
  std::erase_if(directories_,
                [&](const std::string& d) { return d == key || d.starts_with(below); });
}

// The mark matters to CheckWritersDone; ReadFile and ReplaceWhole don't look at it.
void FakeFileSystem::SetHeldOpen(std::string_view path, bool held) {
  if (held) {
    held_open_.insert(Key(path));
  } else {
    held_open_.erase(Key(path));
  }
}

std::optional<std::string> FakeFileSystem::Get(std::string_view path) const {
  auto it = files_.find(Key(path));
  if (it == files_.end()) return std::nullopt;
  return it->second;
}

void FakeFileSystem::AddDirectory(std::string_view path) { directories_.insert(Key(path)); }

// Refuses a key that names a folder, whether added or merely implied: a stored "C:\A\B.TXT" is
// enough to make "C:\A" a folder. No value means that the key may be used as a file, not that the
// file exists.
std::optional<Error> FakeFileSystem::Check(const std::string& key) const {
  if (directories_.count(key) != 0) return Error{ErrorKind::kIsDirectory, "Is a directory"};
  const std::string below = key + '\\';
  auto holds = [&below](const auto& entry) { return entry.first.starts_with(below); };
  if (std::any_of(files_.begin(), files_.end(), holds)) {
    return Error{ErrorKind::kIsDirectory, "Is a directory"};
  }
  return std::nullopt;
}

// Fails when the folder that would contain key doesn't exist. For "C:\A\X" it looks for "C:\A"
// itself, or for any folder or file below it; for "C:\X" the folder is the drive's root, which is
// taken to exist.
std::optional<Error> FakeFileSystem::CheckFolderOf(const std::string& key) const {
  const std::size_t slash = key.rfind('\\');
  if (slash == std::string::npos) return std::nullopt;  // the current folder
  const std::string folder = key.substr(0, slash);
  if (folder.empty() || (folder.size() == 2 && folder[1] == ':')) return std::nullopt;  // a root
  const std::string below = folder + '\\';
  const bool exists =
      directories_.count(folder) != 0 ||
      std::any_of(directories_.begin(), directories_.end(),
                  [&below](const std::string& d) { return d.starts_with(below); }) ||
      std::any_of(files_.begin(), files_.end(),
                  [&below](const auto& entry) { return entry.first.starts_with(below); });
  if (exists) return std::nullopt;
  return Error{ErrorKind::kNotFound, "No such file or directory"};
}

Result<std::string> FakeFileSystem::ReadFile(std::string_view path) {
  std::string key = Key(path);
  log_.push_back(FileCalled{FileCall::kRead, key});
  if (auto error = Check(key)) return *error;
  auto it = files_.find(key);
  if (it == files_.end()) return Error{ErrorKind::kNotFound, "No such file or directory"};
  return it->second;
}

Status FakeFileSystem::ReplaceWhole(std::string_view path, std::string_view content) {
  std::string key = Key(path);
  log_.push_back(FileCalled{FileCall::kReplace, key});
  if (auto error = Check(key)) return *error;
  // A file that is already stored proves that its folder exists, so only a new one needs the
  // check.
  if (files_.count(key) == 0) {
    if (auto error = CheckFolderOf(key)) return *error;
  }
  files_[key] = std::string(content);
  Touch(key);
  return {};
}

Status FakeFileSystem::CreateWhole(std::string_view path, std::string_view content) {
  std::string key = Key(path);
  log_.push_back(FileCalled{FileCall::kCreate, key});
  if (auto error = Check(key)) return *error;
  // Unlike ReplaceWhole, this leaves an existing file as it was.
  if (files_.count(key) != 0) return Error{ErrorKind::kExists, "File exists"};
  if (auto error = CheckFolderOf(key)) return *error;
  files_[key] = std::string(content);
  Touch(key);
  return {};
}

Status FakeFileSystem::RemoveFile(std::string_view path) {
  std::string key = Key(path);
  log_.push_back(FileCalled{FileCall::kRemove, key});
  if (auto error = Check(key)) return *error;
  if (files_.erase(key) == 0) return Error{ErrorKind::kNotFound, "No such file or directory"};
  return {};
}

Result<std::unique_ptr<InputFile>> FakeFileSystem::OpenInput(std::string_view path) {
  std::string key = Key(path);
  log_.push_back(FileCalled{FileCall::kOpenInput, key});
  if (auto error = Check(key)) return *error;
  auto it = files_.find(key);
  if (it == files_.end()) return Error{ErrorKind::kNotFound, "No such file or directory"};
  return std::unique_ptr<InputFile>(
      std::make_unique<FakeInputFile>(it->second, input_block_limit_));
}

Result<std::unique_ptr<RecordFile>> FakeFileSystem::OpenRecordFile(std::string_view path) {
  std::string key = Key(path);
  log_.push_back(FileCalled{FileCall::kOpenRecord, key});
  if (auto error = Check(key)) return *error;
  if (files_.count(key) == 0) {
    if (auto error = CheckFolderOf(key)) return *error;
  }
  // Creates an empty file when there is none and leaves existing content alone.
  files_.try_emplace(key);
  // The record file refers back to this file system, which must therefore outlive it.
  return std::unique_ptr<RecordFile>(std::make_unique<FakeRecordFile>(*this, key));
}

bool FakeFileSystem::IsFile(std::string_view path) {
  std::string key = Key(path);
  return files_.count(key) != 0 && !Check(key);
}

bool FakeFileSystem::FolderExists(const std::string& key) const {
  if (key.size() == 2 && key[1] == ':') return true;  // a drive's root
  // Asks about an invented child, because CheckFolderOf examines the parent of its key: for "C:\A"
  // it is given "C:\A\x" and so looks for "C:\A".
  return !CheckFolderOf(key + "\\x").has_value();
}

Result<std::vector<FolderEntry>> FakeFileSystem::ListFiles(std::string_view folder) {
  std::string key = Key(folder);
  while (key.ends_with('\\')) key.pop_back();
  log_.push_back(FileCalled{FileCall::kList, key});
  if (!FolderExists(key)) return Error{ErrorKind::kNotFound, "No such file or directory"};
  const std::string below = key + '\\';
  std::vector<FolderEntry> entries;
  for (const auto& [path, content] : files_) {
    if (!path.starts_with(below)) continue;
    const std::string name = path.substr(below.size());
    // Keeps direct children only: listing "C:\A" gives "B.TXT" but skips "SUB\C.TXT", which still
    // has a backslash in its name.
    if (name.find('\\') != std::string::npos || directories_.count(path) != 0) continue;
    // A file without a stamp is listed with 0.
    auto stamp = stamps_.find(path);
    entries.push_back({name, content.size(), stamp == stamps_.end() ? 0 : stamp->second});
  }
  return entries;
}

Status FakeFileSystem::RenameFile(std::string_view from, std::string_view to) {
  const std::string from_key = Key(from);
  const std::string to_key = Key(to);
  log_.push_back(FileCalled{FileCall::kMove, from_key + " -> " + to_key});
  if (auto error = Check(from_key)) return *error;
  auto it = files_.find(from_key);
  if (it == files_.end()) return Error{ErrorKind::kNotFound, "No such file or directory"};
  if (auto error = CheckFolderOf(to_key)) return *error;
  // The target is never overwritten; even a move of a file onto its own name ends here with
  // kExists.
  if (files_.count(to_key) != 0 || Check(to_key)) return Error{ErrorKind::kExists, "File exists"};
  // The content has to be taken out before the erase, which destroys the entry that it points to.
  std::string content = std::move(it->second);
  files_.erase(it);
  files_[to_key] = std::move(content);
  // The stamp moves with the file and Touch isn't called, so a rename doesn't make the file look
  // newly changed.
  stamps_[to_key] = stamps_[from_key];
  stamps_.erase(from_key);
  return {};
}

// Makes one level only, so the parent must exist already. A folder that is there already counts as
// success, while a file of that name gives kExists. The call isn't logged.
Status FakeFileSystem::MakeFolder(std::string_view path) {
  std::string key = Key(path);
  while (key.ends_with('\\')) key.pop_back();
  if (files_.count(key) != 0) return Error{ErrorKind::kExists, "File exists"};
  if (auto error = CheckFolderOf(key)) return *error;
  directories_.insert(key);
  return {};
}

Status FakeFileSystem::CheckWritersDone(std::string_view path) {
  const std::string key = Key(path);
  // Tested before existence, so a path marked as held is reported as busy even if no file is
  // stored there.
  if (held_open_.count(key) != 0) {
    return Error{ErrorKind::kAccessDenied, "another program has the file open"};
  }
  if (files_.count(key) == 0) return Error{ErrorKind::kNotFound, "No such file or directory"};
  return {};
}

void FakeClock::Sleep(std::chrono::milliseconds duration) {
  steady += duration;
  log_.push_back(Slept{duration});
  // Runs last, so the callback sees the time already advanced, and events that it causes follow
  // the sleep in the log.
  if (on_sleep) on_sleep(duration);
}

int FakeMessageBoxes::Show(std::string_view text, std::string_view caption, int style) {
  log_.push_back(MessageShown{std::string(caption), std::string(text), style});
  if (!answers.empty()) {
    int answer = answers.front();
    answers.pop_front();
    return answer;
  }
  // Without a scripted answer, a yes/no box is answered No and the others OK. The mask singles out
  // the button choice, so that other flags in style don't affect the comparison.
  return (style & box::kButtonsMask) == box::kYesNo ? box::kAnswerNo : box::kAnswerOk;
}

Status FakeDisplay::Check() {
  if (present) return {};
  return Error{ErrorKind::kUnavailable, "no display"};
}

bool FakeInstanceLock::Acquire(std::string_view dir) {
  // Recorded even when the lock is then refused.
  host_dir = std::string(dir);
  acquired = !other_instance_running;
  return acquired;
}

void FakeInstanceLock::Release() {
  // Counts only releases of a lock that was held, so a second Release in a row adds nothing.
  if (acquired) ++releases;
  acquired = false;
}

Result<std::unique_ptr<Process>> FakeProcesses::Start(const StartRequest& request) {
  log_.push_back(
      ProcessStarted{request.program, request.show_state, request.detached, request.args});
  // The start was logged above, so a failed one is visible too, but it uses up no process id.
  if (start_error) return *start_error;
  // The process gets its own copies of these settings; changing them afterwards affects only
  // processes started later.
  return std::unique_ptr<Process>(
      std::make_unique<FakeProcess>(exit_status, next_id++, running_polls, on_wait));
}

FakePlatform::FakePlatform() = default;

Platform FakePlatform::View() { return View(files); }

// Lets a test put a different FileSystem in place of the in-memory one while the other fakes stay
// the same. The arguments go in by position, so their order must match what Platform expects.
Platform FakePlatform::View(FileSystem& other_files) {
  return Platform{other_files, clock,  messages, instance, app,          processes, registry,
                  desktop,     volume, display,  stop,     native_files, errors};
}

}  // namespace vexa::platform::fake
