#pragma once
// The contract every FileSystem backend keeps, as one suite of tests that runs against each of
// them: the in-memory fake, the POSIX files, the Windows files. A backend's test file
// instantiates the suite with a factory of FilesUnderTest (see files_contract_test.cpp). Only
// tests include this.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "platform/files.h"

namespace vexa::platform::test {

// A file system with an empty folder of its own to work in.
class FilesUnderTest {
 public:
  virtual ~FilesUnderTest() = default;
  virtual FileSystem& files() = 0;
  // The file system's path of relative ("a/b", "/"-separated) inside the folder.
  virtual std::string Path(std::string_view relative) = 0;
  // Makes the folder relative inside the folder (its parent exists).
  virtual void MakeFolder(std::string_view relative) = 0;
};

struct FilesBackend {
  std::string name;
  std::function<std::unique_ptr<FilesUnderTest>()> make;
};

inline void PrintTo(const FilesBackend& backend, std::ostream* os) { *os << backend.name; }

// The suite's fixture; its tests are in files_contract_test.cpp.
class FilesContractTest : public ::testing::TestWithParam<FilesBackend> {
 protected:
  void SetUp() override { under_test_ = GetParam().make(); }
  FileSystem& files() { return under_test_->files(); }
  std::string Path(std::string_view relative) { return under_test_->Path(relative); }
  std::string Content(std::string_view relative) {
    Result<std::string> read = files().ReadFile(Path(relative));
    return read.ok() ? read.value() : "<" + read.error().reason + ">";
  }

  std::unique_ptr<FilesUnderTest> under_test_;
};

}  // namespace vexa::platform::test
