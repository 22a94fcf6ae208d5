#pragma once
// In-memory stand-ins for every platform service, for tests. Each fake records what it was
// asked to do in the one shared log (and nowhere else), so a test can check which calls were
// made and in what order; EventsOf picks the calls of one kind, e.g. the sleeps (Slept), the
// message boxes shown (MessageShown) or the programs started (ProcessStarted).

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "platform/fake/fake_desktop.h"
#include "platform/fake/fake_registry.h"
#include "platform/platform.h"

namespace vexa::platform::fake {

// Files keyed by their path text, compared without regard to case and with "/" and "\" alike.
class FakeFileSystem : public FileSystem {
 public:
  explicit FakeFileSystem(EventLog& log) : log_(log) {}

  // Test set-up and inspection.
  void Put(std::string_view path, std::string content);
  std::optional<std::string> Get(std::string_view path) const;
  // A folder that exists though no file lies in it yet (a folder holding a file, and a
  // drive's root, exist anyway). A file can be made only in a folder that exists, and a
  // folder's own path opens as a directory.
  void AddDirectory(std::string_view path);
  // Removes a folder with everything in it, as a share that went away.
  void RemoveFolder(std::string_view path);
  // Makes CheckWritersDone fail for path as a file that a writer holds open (nullopt: done).
  void SetHeldOpen(std::string_view path, bool held);
  // Whether an open record file holds the lock of path.
  bool IsLocked(std::string_view path) const { return locked_.count(Key(path)) != 0; }
  // The file's own read blocks are at most this many bytes (to exercise block edges).
  void SetInputBlockLimit(std::size_t bytes) { input_block_limit_ = bytes; }

  Result<std::string> ReadFile(std::string_view path) override;
  Status ReplaceWhole(std::string_view path, std::string_view content) override;
  Status CreateWhole(std::string_view path, std::string_view content) override;
  Status RemoveFile(std::string_view path) override;
  Result<std::unique_ptr<InputFile>> OpenInput(std::string_view path) override;
  Result<std::unique_ptr<RecordFile>> OpenRecordFile(std::string_view path) override;
  bool IsFile(std::string_view path) override;
  // The files' names as their keys (upper case); each change of a file gives it a new stamp.
  Result<std::vector<FolderEntry>> ListFiles(std::string_view folder) override;
  Status RenameFile(std::string_view from, std::string_view to) override;
  Status MakeFolder(std::string_view path) override;
  Status CheckWritersDone(std::string_view path) override;

  static std::string Key(std::string_view path);

 private:
  friend class FakeRecordFile;
  std::optional<Error> Check(const std::string& key) const;
  // kNotFound unless the folder that would hold a new file at key exists.
  std::optional<Error> CheckFolderOf(const std::string& key) const;
  bool FolderExists(const std::string& key) const;
  // A new modification stamp for the file at key.
  void Touch(const std::string& key) { stamps_[key] = ++last_stamp_; }

  EventLog& log_;
  std::map<std::string, std::string> files_;
  std::set<std::string> directories_;
  std::set<std::string> locked_;
  std::set<std::string> held_open_;
  std::map<std::string, std::int64_t> stamps_;
  std::int64_t last_stamp_ = 0;
  std::size_t input_block_limit_ = 0;
};

class FakeClock : public Clock {
 public:
  explicit FakeClock(EventLog& log) : log_(log) {}
  LocalDate today{2002, 8, 7};
  double seconds_since_midnight = 12 * 3600.0;
  // Called after each sleep with its duration (e.g. to make a stop request come then).
  std::function<void(std::chrono::milliseconds)> on_sleep;

  LocalDate Today() override { return today; }
  double SecondsSinceMidnight() override { return seconds_since_midnight; }
  // Steady time: moves on only by the sleeps (and whatever a test adds to it).
  std::chrono::milliseconds steady{0};
  std::chrono::milliseconds Steady() override { return steady; }
  void Sleep(std::chrono::milliseconds duration) override;

 private:
  EventLog& log_;
};

class FakeMessageBoxes : public MessageBoxes {
 public:
  explicit FakeMessageBoxes(EventLog& log) : log_(log) {}
  // Answers given in turn; when none is left, OK for OK boxes and No for questions.
  std::deque<int> answers;
  int Show(std::string_view text, std::string_view caption, int style) override;

 private:
  EventLog& log_;
};

class FakeInstanceLock : public InstanceLock {
 public:
  bool other_instance_running = false;
  bool acquired = false;
  std::string host_dir;  // the folder the last Acquire was given
  int releases = 0;      // how many times Release gave a held lock back
  bool Acquire(std::string_view dir) override;
  void Release() override;
};

class FakeDisplay : public DisplayProbe {
 public:
  bool present = false;
  bool Present() override { return present; }
  Status Check() override;
};

// A request to stop comes when a test sets requested (directly or from one of the other fakes'
// hooks, at the step it chooses). Release only notes that it was called.
class FakeStopRequests : public StopRequests {
 public:
  bool watching = false;
  bool released = false;
  bool requested = false;
  void Watch() override { watching = true; }
  void Release() override { released = true; }
  bool Requested() override { return watching && requested; }
};

class FakeAppInfo : public AppInfo {
 public:
  std::string executable_dir = "C:\\Program Files\\Vexa";
  std::string ExecutableDir() override { return executable_dir; }
  // The arguments joined as they stand, as on a system that hands them over in ANSI.
  Result<std::string> AnsiArgumentText(std::span<const std::string> args) override {
    return JoinArguments(args);
  }
};

class FakeProcesses : public Processes {
 public:
  explicit FakeProcesses(EventLog& log) : log_(log) {}
  // When set, a start fails with this error.
  std::optional<Error> start_error;
  int exit_status = 0;
  // The id of the next process started.
  std::uint64_t next_id = 4001;
  // How many WaitFor calls of each started process see it still running before it ends (Wait
  // never blocks: it ends the process at once).
  int running_polls = 0;
  // Called at each WaitFor with the process's id, before the answer.
  std::function<void(std::uint64_t)> on_wait;
  Result<std::unique_ptr<Process>> Start(const StartRequest& request) override;

 private:
  EventLog& log_;
};

// Standard error: the lines written, in order.
class FakeErrorOutput : public ErrorOutput {
 public:
  std::vector<std::string> lines;
  void WriteLine(std::string_view line) override { lines.emplace_back(line); }
};

// All fakes together, sharing one log.
class FakePlatform {
 public:
  FakePlatform();
  Platform View();
  // The same services with other files in place of the fake ones (e.g. a layer over them).
  Platform View(FileSystem& other_files);

  EventLog log;
  FakeFileSystem files{log};
  FakeClock clock{log};
  FakeMessageBoxes messages{log};
  FakeInstanceLock instance;
  FakeAppInfo app;
  FakeProcesses processes{log};
  FakeRegistry registry{log};
  FakeDesktop desktop{log};
  FakeVolume volume{log};
  FakeDisplay display;
  FakeStopRequests stop;
  // This machine's own files, apart from the host's (the files above).
  FakeFileSystem native_files{log};
  FakeErrorOutput errors;
};

}  // namespace vexa::platform::fake
