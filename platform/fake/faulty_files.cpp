/*
 * Wraps another file system and counts each changing step before passing it on. A path-based call
 * first asks FailureOf, then BeginStep decides whether the step runs; a step that runs ends in
 * Completed if it succeeded, and an interrupted one ends in Interrupt, which returns an error or
 * throws. Open record files are wrapped as well and share the same counter, log and crash flag, so
 * steps on different files are numbered in one sequence.
 */
#include "platform/fake/faulty_files.h"

#include "platform/fake/fake_platform.h"

namespace vexa::platform::fake {

// A record file of the inner file system whose writes are steps of the faulty one.
class FaultyRecordFile : public RecordFile {
 public:
  FaultyRecordFile(FaultyFileSystem& files, std::unique_ptr<RecordFile> inner, std::string path)
      : files_(files), inner_(std::move(inner)), path_(std::move(path)) {}

  std::uint64_t Size() const override { return inner_->Size(); }

  Status Read(std::uint64_t offset, std::span<char> out) override {
    if (files_.crashed_) return FaultyFileSystem::Dead();
    return inner_->Read(offset, out);
  }

  Status Write(std::uint64_t offset, std::span<const char> data) override {
    if (files_.crashed_) return FaultyFileSystem::Dead();
    // Counted and logged before the inner write, so an interrupted write or one the inner file
    // refuses still has its number.
    const FaultyFileSystem::Step step =
        files_.BeginStep(ChangePoint{FileChange::kWrite, path_, offset, data.size()});
    if (step == FaultyFileSystem::Step::kRun) {
      Status status = inner_->Write(offset, data);
      if (status.ok()) files_.Completed();
      return status;
    }
    if (step == FaultyFileSystem::Step::kTear) {
      const auto torn = static_cast<std::size_t>(files_.TornLength(offset, data.size()));
      // The result of the torn part is dropped, because the caller gets the interruption as the
      // outcome either way.
      if (torn != 0) (void)inner_->Write(offset, data.first(torn));
    }
    return files_.Interrupt();
  }

  Status LockExclusive(std::chrono::milliseconds wait) override {
    if (files_.crashed_) return FaultyFileSystem::Dead();
    return inner_->LockExclusive(wait);
  }

  // Atomic, as the platform makes it: an interrupted replacement leaves the old file (and the
  // file closed, as the contract has it).
  Status ReplaceAndClose(std::string_view content) override {
    if (files_.crashed_) return FaultyFileSystem::Dead();
    // A skipped and a torn step are treated alike here. The inner file is closed before Interrupt,
    // since that may throw and nothing after it would run.
    if (files_.BeginStep(ChangePoint{FileChange::kReplace, path_}) !=
        FaultyFileSystem::Step::kRun) {
      (void)inner_->Close();
      return files_.Interrupt();
    }
    Status status = inner_->ReplaceAndClose(content);
    if (status.ok()) files_.Completed();
    return status;
  }

  Status Flush() override {
    // Not a step, so flushing does not shift the numbers of later points.
    if (files_.crashed_) return FaultyFileSystem::Dead();
    return inner_->Flush();
  }

  // Also after a crash: the system closes the files of a process that dies.
  Status Close() override { return inner_->Close(); }

 private:
  FaultyFileSystem& files_;
  std::unique_ptr<RecordFile> inner_;
  std::string path_;
};

// Gives the length kept, measured from offset. With pages of 41 bytes, a write of 100 bytes at 50
// spans 50 to 150: boundary 82 falls between two records and is passed over, 123 lies inside one,
// so 73 bytes stay. With only 60 bytes the end is 110, no other boundary is left, and the fallback
// keeps 82 - 50 = 32. page_size_ must not be zero.
std::uint64_t FaultyFileSystem::TornLength(std::uint64_t offset, std::uint64_t size) const {
  const std::uint64_t end = offset + size;
  // The first boundary strictly after offset, even when offset is itself on one: offset 4096 with
  // pages of 4096 gives 8192. A tear therefore never returns 0 once a boundary lies inside the
  // write.
  const std::uint64_t first = (offset / page_size_ + 1) * page_size_;
  if (first >= end) return 0;  // within one page: written whole or not at all
  for (std::uint64_t boundary = first; boundary < end; boundary += page_size_) {
    if (boundary % kTornRecordSize != 0) return boundary - offset;
  }
  return first - offset;
}

FaultyFileSystem::Step FaultyFileSystem::BeginStep(ChangePoint point) {
  // Raised before the comparison, so the first step is number 1. The match is exact: a point
  // already passed when InterruptAt is called never fires.
  ++points_;
  log_.push_back(std::move(point));
  if (!point_ || points_ != *point_) return Step::kRun;
  return how_ == Interruption::kFail ? Step::kSkip : Step::kTear;
}

Status FaultyFileSystem::Interrupt() {
  if (how_ == Interruption::kCrash) {
    // Set before the throw, so calls made after the exception is caught find the files dead.
    crashed_ = true;
    throw SimulatedCrash{points_};
  }
  return Error{ErrorKind::kNoSpace,
               "No space left on device (injected at step " + std::to_string(points_) + ")"};
}

void FaultyFileSystem::Completed() {
  // Reached only after the inner call succeeded, so the observer's numbers can have gaps where a
  // step failed.
  if (observer_) observer_(points_);
}

void FaultyFileSystem::FailPath(std::string_view path, Error error) {
  failures_[FakeFileSystem::Key(path)] = std::move(error);
}

void FaultyFileSystem::FailReplaceOf(std::string_view path, Error error) {
  replace_failures_[FakeFileSystem::Key(path)] = std::move(error);
}

void FaultyFileSystem::AllowReplaceOf(std::string_view path) {
  replace_failures_.erase(FakeFileSystem::Key(path));
}

std::optional<Error> FaultyFileSystem::FailureOf(std::string_view path) const {
  // A crash outranks an error set for the path.
  if (crashed_) return Dead();
  auto it = failures_.find(FakeFileSystem::Key(path));
  if (it == failures_.end()) return std::nullopt;
  return it->second;
}

Error FaultyFileSystem::Dead() { return Error{ErrorKind::kIo, "the process has crashed"}; }

Result<std::string> FaultyFileSystem::ReadFile(std::string_view path) {
  if (auto failure = FailureOf(path)) return *failure;
  return inner_.ReadFile(path);
}

Status FaultyFileSystem::ReplaceWhole(std::string_view path, std::string_view content) {
  if (auto failure = FailureOf(path)) return *failure;
  // Looked up before BeginStep: a refused replacement gets no number and no log entry.
  if (auto it = replace_failures_.find(FakeFileSystem::Key(path)); it != replace_failures_.end()) {
    return it->second;
  }
  // The platform replaces a file atomically, so an interrupted replacement leaves nothing of it.
  if (BeginStep(ChangePoint{FileChange::kReplace, std::string(path)}) != Step::kRun) {
    return Interrupt();
  }
  Status status = inner_.ReplaceWhole(path, content);
  if (status.ok()) Completed();
  return status;
}

Status FaultyFileSystem::CreateWhole(std::string_view path, std::string_view content) {
  if (auto failure = FailureOf(path)) return *failure;
  // Made whole beside the name and then named, so an interrupted one leaves no file.
  if (BeginStep(ChangePoint{FileChange::kCreate, std::string(path)}) != Step::kRun) {
    return Interrupt();
  }
  Status status = inner_.CreateWhole(path, content);
  if (status.ok()) Completed();
  return status;
}

Status FaultyFileSystem::RemoveFile(std::string_view path) {
  if (auto failure = FailureOf(path)) return *failure;
  // A removal is one change of the folder: an interrupted one leaves the file.
  if (BeginStep(ChangePoint{FileChange::kRemove, std::string(path)}) != Step::kRun) {
    return Interrupt();
  }
  Status status = inner_.RemoveFile(path);
  if (status.ok()) Completed();
  return status;
}

Result<std::unique_ptr<InputFile>> FaultyFileSystem::OpenInput(std::string_view path) {
  if (auto failure = FailureOf(path)) return *failure;
  return inner_.OpenInput(path);
}

Result<std::unique_ptr<RecordFile>> FaultyFileSystem::OpenRecordFile(std::string_view path) {
  if (auto failure = FailureOf(path)) return *failure;
  Result<std::unique_ptr<RecordFile>> inner = inner_.OpenRecordFile(path);
  if (!inner.ok()) return inner.error();
  return std::unique_ptr<RecordFile>(
      std::make_unique<FaultyRecordFile>(*this, std::move(inner.value()), std::string(path)));
}

bool FaultyFileSystem::IsFile(std::string_view path) {
  // There is no way to return an error here, so a failing path or a crash reads as no file.
  return !FailureOf(path) && inner_.IsFile(path);
}

Result<std::vector<FolderEntry>> FaultyFileSystem::ListFiles(std::string_view folder) {
  if (auto failure = FailureOf(folder)) return *failure;
  return inner_.ListFiles(folder);
}

Status FaultyFileSystem::RenameFile(std::string_view from, std::string_view to) {
  // Both ends are checked before the step is counted, so a failure set on either one uses up no
  // number.
  if (auto failure = FailureOf(from)) return *failure;
  if (auto failure = FailureOf(to)) return *failure;
  // A rename is one change of the folders: an interrupted one leaves the file where it was.
  if (BeginStep(ChangePoint{FileChange::kMove, std::string(from) + " -> " + std::string(to)}) !=
      Step::kRun) {
    return Interrupt();
  }
  Status status = inner_.RenameFile(from, to);
  if (status.ok()) Completed();
  return status;
}

Status FaultyFileSystem::MakeFolder(std::string_view path) {
  if (auto failure = FailureOf(path)) return *failure;
  return inner_.MakeFolder(path);
}

Status FaultyFileSystem::CheckWritersDone(std::string_view path) {
  if (auto failure = FailureOf(path)) return *failure;
  return inner_.CheckWritersDone(path);
}

}  // namespace vexa::platform::fake
