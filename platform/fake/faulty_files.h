#pragma once
// A file layer for tests that interrupts a run of file operations at one chosen point. Every
// step that changes a file is a point, counted from 1 in the order the steps happen: each write
// to a record file (each record moved), each whole-file replacement (of a path or of an open
// record file), each new file made whole, each file removed and each file moved. At the chosen
// point the step fails, as on a full disk, or the program "crashes" there: the part of the step
// that a killed process could have left behind reaches the file, and nothing after it does.
//
// The system stops a write of a killed process only between two pages: a torn write leaves the
// pages before one page boundary inside the write, the first that falls inside a record of
// kTornRecordSize bytes (else the first one), and nothing of a write that lies within one page.
//
// It wraps any file system: the in-memory fake, or the system's own files in a scratch folder.
// It also makes chosen paths fail outright (FailPath), as a missing right or a bad disk would.
// Its log holds each step reached as a ChangePoint (EventsOf<ChangePoint>(faulty.log())).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/fake/event_log.h"
#include "platform/files.h"

namespace vexa::platform::fake {

// The record size that a tear looks for a page boundary inside of: that of the host's index.
inline constexpr std::uint64_t kTornRecordSize = 82;

enum class Interruption {
  // The step fails with kNoSpace and changes nothing; the steps after it run as usual.
  kFail,
  // The write is torn (see above) and then fails (a replacement, a new file or a removal, which
  // the platform makes atomic, changes nothing); the steps after it run as usual.
  kTornFail,
  // The write is torn (a replacement, a new file or a removal does not happen), then
  // SimulatedCrash is thrown; from then on every call fails and changes nothing.
  kCrash,
};

// Thrown out of the step at which a simulated crash happens. A test catches it where the process
// would have died and then looks at what the files hold.
struct SimulatedCrash {
  int point = 0;
};

class FaultyFileSystem : public FileSystem {
 public:
  explicit FaultyFileSystem(FileSystem& inner) : inner_(inner) {}

  // The step numbered point is interrupted as given.
  void InterruptAt(int point, Interruption how) {
    point_ = point;
    how_ = how;
  }
  // The page size of the tears (4096 unless set): a small one tears the short writes of a test.
  void SetPageSize(std::uint64_t bytes) { page_size_ = bytes; }
  // How many bytes of a write of size bytes at offset a tear leaves (see above).
  std::uint64_t TornLength(std::uint64_t offset, std::uint64_t size) const;
  // Every operation on path fails with error from now on: opening, reading, replacing (path
  // compared as the in-memory fake compares it: without regard to case, "/" and "\" alike).
  void FailPath(std::string_view path, Error error);
  // Every replacement of path fails with error from now on, while it still reads as it is: a
  // read-only file, or one that another program holds.
  void FailReplaceOf(std::string_view path, Error error);
  // Replacements of path work again.
  void AllowReplaceOf(std::string_view path);
  // Called after every step that completed, with its number: lets a test take a snapshot of the
  // files at each point of a clean run.
  void AfterEachPoint(std::function<void(int point)> observer) { observer_ = std::move(observer); }

  // The steps reached so far, the interrupted one included.
  int points() const { return points_; }
  // Each step reached, the interrupted one included, as a ChangePoint, in order.
  const EventLog& log() const { return log_; }
  bool crashed() const { return crashed_; }

  Result<std::string> ReadFile(std::string_view path) override;
  Status ReplaceWhole(std::string_view path, std::string_view content) override;
  Status CreateWhole(std::string_view path, std::string_view content) override;
  Status RemoveFile(std::string_view path) override;
  Result<std::unique_ptr<InputFile>> OpenInput(std::string_view path) override;
  Result<std::unique_ptr<RecordFile>> OpenRecordFile(std::string_view path) override;
  bool IsFile(std::string_view path) override;
  // A move is a point of its own, as a removal; listing and making a folder are not.
  Result<std::vector<FolderEntry>> ListFiles(std::string_view folder) override;
  Status RenameFile(std::string_view from, std::string_view to) override;
  Status MakeFolder(std::string_view path) override;
  Status CheckWritersDone(std::string_view path) override;

 private:
  friend class FaultyRecordFile;

  // What the step about to run must do.
  enum class Step { kRun, kSkip, kTear };
  Step BeginStep(ChangePoint point);
  // Ends an interrupted step: throws at a crash, else gives the failure to return.
  Status Interrupt();
  void Completed();
  static Error Dead();

  std::optional<Error> FailureOf(std::string_view path) const;

  FileSystem& inner_;
  std::map<std::string, Error> failures_;
  std::map<std::string, Error> replace_failures_;
  std::optional<int> point_;
  Interruption how_ = Interruption::kFail;
  std::function<void(int)> observer_;
  std::uint64_t page_size_ = 4096;
  int points_ = 0;
  EventLog log_;
  bool crashed_ = false;
};

}  // namespace vexa::platform::fake
