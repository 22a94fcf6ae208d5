/*
 * Supplies what a backend inherits when it overrides nothing: locking and flushing succeed at
 * once, and folder operations fail with kUnavailable. Batches go file by file through the
 * backend's own virtual calls. ReadAtMost stands apart, needing only an InputFile's Read.
 */
#include "platform/files.h"

#include <vector>

namespace vexa::platform {

Status RecordFile::LockExclusive(std::chrono::milliseconds /*wait*/) { return {}; }

Status RecordFile::Flush() { return {}; }

namespace {

Error Unsupported(std::string_view what) {
  return Error{ErrorKind::kUnavailable, std::string(what) + " is not supported by these files"};
}

}  // namespace

Result<std::vector<FolderEntry>> FileSystem::ListFiles(std::string_view /*folder*/) {
  return Unsupported("listing a folder");
}

Status FileSystem::RenameFile(std::string_view /*from*/, std::string_view /*to*/) {
  return Unsupported("moving a file");
}

Status FileSystem::MakeFolder(std::string_view /*path*/) { return Unsupported("making a folder"); }

std::vector<Status> FileSystem::ReplaceEach(std::span<const Replacement> files) {
  std::vector<Status> outcomes;
  outcomes.reserve(files.size());
  // A failure is stored and the loop goes on, so outcomes[i] belongs to files[i].
  for (const Replacement& file : files) outcomes.push_back(ReplaceWhole(file.path, file.content));
  return outcomes;
}

std::vector<Status> FileSystem::RemoveEach(std::span<const std::string> paths) {
  std::vector<Status> outcomes;
  outcomes.reserve(paths.size());
  for (const std::string& path : paths) outcomes.push_back(RemoveFile(path));
  return outcomes;
}

Status FileSystem::CheckWritersDone(std::string_view path) {
  // Success tells only that the file exists; a writer may still have it open.
  if (IsFile(path)) return {};
  return Error{ErrorKind::kNotFound, "No such file: " + std::string(path)};
}

Result<BoundedRead> ReadAtMost(InputFile& in, std::size_t limit) {
  std::string content;
  std::vector<char> block(std::size_t{64} << 10);
  for (;;) {
    Result<std::size_t> got = in.Read(block);
    if (!got.ok()) return got.error();
    // A short block does not end the loop, only 0 does, so a file of exactly limit bytes comes
    // back whole.
    if (*got == 0) return BoundedRead{BoundedRead::Fit::kWhole, std::move(content)};
    // content never outgrows limit, so the subtraction cannot wrap: with limit 10 and 8 bytes
    // held, 2 more fit and 3 give kTooLong.
    if (*got > limit - content.size()) return BoundedRead{BoundedRead::Fit::kTooLong, {}};
    content.append(block.data(), *got);
  }
}

}  // namespace vexa::platform
