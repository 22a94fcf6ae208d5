// The file-system contract, kept by the Windows files (in a scratch folder on C:).

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/files_contract.h"
#include "platform/win32/scratch_folder_for_tests.h"
#include "platform/win32/win32_files.h"

namespace vexa::platform::testing {
namespace {

class Win32FilesUnderTest : public FilesUnderTest {
 public:
  FileSystem& files() override { return *files_; }
  std::string Path(std::string_view relative) override {
    std::string path = scratch_ / std::string(relative);
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
  }
  void MakeFolder(std::string_view relative) override {
    CreateDirectoryA(Path(relative).c_str(), nullptr);
  }

 private:
  win32::ScratchFolder scratch_;
  std::unique_ptr<FileSystem> files_ = win32::MakeWin32FileSystem();
};

INSTANTIATE_TEST_SUITE_P(Win32, FilesContractTest,
                         ::testing::Values(FilesBackend{
                             "win32", [] {
                               return std::unique_ptr<FilesUnderTest>(
                                   std::make_unique<Win32FilesUnderTest>());
                             }}));

}  // namespace
}  // namespace vexa::platform::testing
