// The file-system contract, kept by the POSIX files (named by this machine's paths, in a scratch
// folder of their own).

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "platform/files_contract.h"
#include "platform/posix/posix_files.h"

namespace vexa::platform::test {
namespace {

// Gives the shared contract tests a real folder to work in: the constructor makes it, Path()
// places names below it, the destructor removes it with its contents.
class PosixFilesUnderTest : public FilesUnderTest {
 public:
  PosixFilesUnderTest() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vexa-files-contract-XXXXXX").string();
    // mkdtemp overwrites the six X's in place, hence the writable, non-const pattern.
    root_ = mkdtemp(pattern.data());
  }
  ~PosixFilesUnderTest() override {
    // With an error code remove_all reports failure without throwing, which would end the process
    // from a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  PosixFilesUnderTest(const PosixFilesUnderTest&) = delete;
  PosixFilesUnderTest& operator=(const PosixFilesUnderTest&) = delete;

  FileSystem& files() override { return *files_; }
  std::string Path(std::string_view relative) override {
    return root_ + "/" + std::string(relative);
  }
  // Makes one level only: for "a/b", "a" must already exist.
  void MakeFolder(std::string_view relative) override {
    std::filesystem::create_directory(Path(relative));
  }

 private:
  std::string root_;
  std::unique_ptr<FileSystem> files_ = posix::MakeNativeFileSystem();
};

INSTANTIATE_TEST_SUITE_P(Posix, FilesContractTest,
                         ::testing::Values(FilesBackend{
                             "posix", [] {
                               // Each call builds a new object with its own folder, so no two
                               // share files.
                               return std::unique_ptr<FilesUnderTest>(
                                   std::make_unique<PosixFilesUnderTest>());
                             }}));

}  // namespace
}  // namespace vexa::platform::test
