// The file-system contract, kept by the Windows files (in a scratch folder on C:).

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "platform/files_contract.h"
#include "platform/win32/win32_files.h"
#include "testing/win32_scratch_folder.h"

namespace vexa::platform::test {
namespace {

class Win32FilesUnderTest : public FilesUnderTest {
 public:
  explicit Win32FilesUnderTest(win32::ReplaceWay way)
      : files_(win32::MakeWin32FileSystem(win32::kHeldFileWait, way)) {}
  FileSystem& files() override { return *files_; }
  std::string Path(std::string_view relative) override { return scratch_.Inside(relative); }
  void MakeFolder(std::string_view relative) override {
    CreateDirectoryA(Path(relative).c_str(), nullptr);
  }

 private:
  vexa::test::ScratchFolder scratch_;
  std::unique_ptr<FileSystem> files_;
};

FilesBackend Win32Files(std::string name, win32::ReplaceWay way) {
  return FilesBackend{
      std::move(name), [way] {
        return std::unique_ptr<FilesUnderTest>(std::make_unique<Win32FilesUnderTest>(way));
      }};
}

// As this system replaces files, and each way of replacing them on its own.
INSTANTIATE_TEST_SUITE_P(Win32, FilesContractTest,
                         ::testing::Values(Win32Files("win32", win32::ReplaceWay::kForThisSystem),
                                           Win32Files("win32_replace_file",
                                                      win32::ReplaceWay::kReplaceFile),
                                           Win32Files("win32_rename", win32::ReplaceWay::kRename)));

}  // namespace
}  // namespace vexa::platform::test
