// The file-system contract, kept by the in-memory fake.

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/fake/fake_platform.h"
#include "platform/files_contract.h"

namespace vexa::platform::test {
namespace {

// Runs the shared contract against FakeFileSystem, with the contract's relative paths mapped below
// one root folder.
class FakeFilesUnderTest : public FilesUnderTest {
 public:
  // The root must be known first, since creating a file in an unknown folder fails with kNotFound.
  FakeFilesUnderTest() { files_.AddDirectory(kRoot); }
  FileSystem& files() override { return files_; }
  // For example, "a/b.txt" becomes "C:\Contract\a\b.txt".
  std::string Path(std::string_view relative) override {
    std::string path = std::string(kRoot) + "\\" + std::string(relative);
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
  }
  void MakeFolder(std::string_view relative) override { files_.AddDirectory(Path(relative)); }

 private:
  static constexpr const char* kRoot = "C:\\Contract";
  // Declared before files_, which is constructed from it.
  fake::EventLog log_;
  fake::FakeFileSystem files_{log_};
};

INSTANTIATE_TEST_SUITE_P(Fake, FilesContractTest,
                         ::testing::Values(FilesBackend{
                             "fake", [] {
                               // Each call builds a new object, so no files carry over from one to
                               // the next.
                               return std::unique_ptr<FilesUnderTest>(
                                   std::make_unique<FakeFilesUnderTest>());
                             }}));

}  // namespace
}  // namespace vexa::platform::test
