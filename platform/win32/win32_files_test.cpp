#include "platform/win32/win32_files.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <functional>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "testing/win32_scratch_folder.h"

namespace vexa::platform::win32 {
namespace {

class Win32FilesTest : public ::testing::Test {
 protected:
  std::string Read(const std::string& path) {
    Result<std::string> content = files_->ReadFile(path);
    EXPECT_TRUE(content.ok()) << (content.ok() ? "" : content.error().reason);
    return content.ok() ? *content : std::string("<unreadable>");
  }

  vexa::test::ScratchFolder scratch_;
  std::unique_ptr<FileSystem> files_ = MakeWin32FileSystem();
};

TEST_F(Win32FilesTest, ReplacesWholeUnderEverySpellingOfThePathAndLeavesNoTemporaryFile) {
  ASSERT_TRUE(files_->ReplaceWhole(scratch_ / "TPA.INI", "[CNC90]\r\nDIRSOR=D:\\\r\n").ok());
  std::string forward = scratch_.path();
  std::replace(forward.begin(), forward.end(), '\\', '/');
  // From inside the folder, a path rooted on the current drive and a bare name find it too.
  char old_folder[MAX_PATH];
  ASSERT_NE(GetCurrentDirectoryA(MAX_PATH, old_folder), 0u);
  ASSERT_TRUE(SetCurrentDirectoryA(scratch_.path().c_str()));
  const std::string rooted = scratch_.path().substr(2);
  for (const std::string& path : {scratch_ / "TPA.INI", forward + "/TPA.INI", forward + "\\TPA.INI",
                                  rooted + "\\tpa.ini", std::string("TPA.INI")}) {
    SCOPED_TRACE(path);
    const std::string content = "written through " + path + "\r\n";
    ASSERT_TRUE(files_->ReplaceWhole(path, content).ok());
    EXPECT_EQ(Read(scratch_ / "TPA.INI"), content);
    EXPECT_TRUE(files_->IsFile(path));
    EXPECT_EQ(scratch_.Names(), std::vector<std::string>{"TPA.INI"});
  }
  SetCurrentDirectoryA(old_folder);
}

// Another program's hold of a file, played by a thread of this one: the file is opened without
// sharing it (as an editor, a virus scanner or a backup agent may) before the constructor
// returns, and let go after `hold`, or at the destructor if that comes first. Windows refuses
// a conflicting open from any other handle, of this process or another.
class HeldFile {
 public:
  HeldFile(const std::string& path, std::chrono::milliseconds hold)
      : handle_(CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)),
        done_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
    EXPECT_NE(handle_, INVALID_HANDLE_VALUE) << "cannot hold " << path;
    release_ = std::thread([this, hold] {
      WaitForSingleObject(done_, static_cast<DWORD>(hold.count()));
      CloseHandle(handle_);
    });
  }
  ~HeldFile() {
    SetEvent(done_);
    release_.join();
    CloseHandle(done_);
  }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

 private:
  HANDLE handle_;
  HANDLE done_;
  std::thread release_;
};

// What a run does with a file that another program may hold: the settings file is read and
// replaced, a source is opened, the index is opened for its records.
struct HeldFileCase {
  const char* operation;
  ReplaceWay way;
  std::function<Status(FileSystem&, const std::string&)> run;
  const char* content_after;  // of the file, once the hold is over
};

std::vector<HeldFileCase> HeldFileCases() {
  return {
      {"ReadFile", ReplaceWay::kForThisSystem,
       [](FileSystem& files, const std::string& path) {
         Result<std::string> read = files.ReadFile(path);
         if (read.ok() && *read != "old") return Status(Error{ErrorKind::kOther, *read});
         return read.status();
       },
       "old"},
      {"ReplaceWhole with ReplaceFile", ReplaceWay::kReplaceFile,
       [](FileSystem& files, const std::string& path) { return files.ReplaceWhole(path, "new"); },
       "new"},
      {"ReplaceWhole with a rename", ReplaceWay::kRename,
       [](FileSystem& files, const std::string& path) { return files.ReplaceWhole(path, "new"); },
       "new"},
      {"OpenInput", ReplaceWay::kForThisSystem,
       [](FileSystem& files, const std::string& path) { return files.OpenInput(path).status(); },
       "old"},
      {"OpenRecordFile", ReplaceWay::kForThisSystem,
       [](FileSystem& files, const std::string& path) {
         Result<std::unique_ptr<RecordFile>> file = files.OpenRecordFile(path);
         if (file.ok() && (*file)->Size() != 3) return Status(Error{ErrorKind::kOther, "size"});
         return file.status();
       },
       "old"},
  };
}

using Clock = std::chrono::steady_clock;

TEST_F(Win32FilesTest, AFileHeldByAnotherProgramForAMomentIsWaitedFor) {
  const std::string path = scratch_ / "TPA.INI";
  for (const HeldFileCase& c : HeldFileCases()) {
    SCOPED_TRACE(c.operation);
    std::unique_ptr<FileSystem> files = MakeWin32FileSystem(std::chrono::seconds(5), c.way);
    ASSERT_TRUE(files->ReplaceWhole(path, "old").ok());
    Status status;
    Clock::time_point started;
    {
      HeldFile held(path, std::chrono::milliseconds(300));
      started = Clock::now();
      status = c.run(*files, path);
    }
    const auto waited = Clock::now() - started;
    EXPECT_TRUE(status.ok()) << status.error().reason;
    // It waited for the hold to end (less a tick of the system's clock), not for the whole wait.
    EXPECT_GE(waited, std::chrono::milliseconds(250));
    EXPECT_LT(waited, std::chrono::seconds(4));
    EXPECT_EQ(Read(path), c.content_after);
    EXPECT_EQ(scratch_.Names(), std::vector<std::string>{"TPA.INI"});
  }
}

// Held longer than the wait: the call fails as it would at once, with the system's words and
// the path, and a replacement leaves the old file as it was and no file of its own.
TEST_F(Win32FilesTest, AFileHeldLongerThanTheWaitFailsAndStaysAsItWas) {
  const std::string path = scratch_ / "TPA.INI";
  for (const HeldFileCase& c : HeldFileCases()) {
    SCOPED_TRACE(c.operation);
    std::unique_ptr<FileSystem> files = MakeWin32FileSystem(std::chrono::milliseconds(300), c.way);
    ASSERT_TRUE(files->ReplaceWhole(path, "old").ok());
    Status status;
    Clock::duration waited{};
    {
      HeldFile held(path, std::chrono::seconds(5));
      const Clock::time_point started = Clock::now();
      status = c.run(*files, path);
      waited = Clock::now() - started;
    }
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().kind, ErrorKind::kAccessDenied) << status.error().reason;
    EXPECT_NE(status.error().reason.find(path), std::string::npos) << status.error().reason;
    EXPECT_GE(waited, std::chrono::milliseconds(250));
    EXPECT_LT(waited, std::chrono::seconds(4));
    EXPECT_EQ(Read(path), "old");
    EXPECT_EQ(scratch_.Names(), std::vector<std::string>{"TPA.INI"});
  }
}

// Once a wait for a file ran out with the file still held, the file system waits for it no
// more: a later access, by any operation and any spelling of the path, is tried once and fails
// at once, while another held file still gets its whole wait. A later access that fails at
// once still writes and flushes a replacement beside the file, which a busy disk under Wine
// can make take a few hundred milliseconds: the wait is long enough that an access that waited
// again (the whole wait) stays far apart from one that did not (under half of it).
TEST_F(Win32FilesTest, AFileWhoseWaitRanOutIsTriedOnceAtLaterAccessesAndOthersStillWait) {
  constexpr std::chrono::milliseconds kWait{1500};
  const std::string path = scratch_ / "TPA.INI";
  const std::string other = scratch_ / "INDICE.PRG";
  std::string respelt = path;
  std::transform(respelt.begin(), respelt.end(), respelt.begin(), [](char c) {
    return c == '\\' ? '/' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  });
  for (const HeldFileCase& first : HeldFileCases()) {
    SCOPED_TRACE(first.operation);
    std::unique_ptr<FileSystem> files = MakeWin32FileSystem(kWait, first.way);
    ASSERT_TRUE(files->ReplaceWhole(path, "old").ok());
    ASSERT_TRUE(files->ReplaceWhole(other, "old").ok());
    HeldFile held(path, std::chrono::seconds(30));
    HeldFile held_other(other, std::chrono::seconds(30));
    // How long a failing access took.
    auto failing = [&](const HeldFileCase& c, const std::string& at) {
      const Clock::time_point started = Clock::now();
      Status status = c.run(*files, at);
      const Clock::duration took = Clock::now() - started;
      EXPECT_FALSE(status.ok()) << c.operation << " " << at;
      return took;
    };
    // Less a tick of the system's clock.
    EXPECT_GE(failing(first, path), kWait - std::chrono::milliseconds(50));
    for (const HeldFileCase& later : HeldFileCases()) {
      EXPECT_LT(failing(later, respelt), kWait / 2) << later.operation;
    }
    const Clock::duration other_took = failing(first, other);
    EXPECT_GE(other_took, kWait - std::chrono::milliseconds(50));
    EXPECT_LT(other_took, std::chrono::seconds(4));
  }
}

// The lock of a record file waits as the other accesses do: once a wait for another program's
// lock of the file ran out, a later lock of it, through the same open file or a new one, is
// tried once and fails at once.
TEST_F(Win32FilesTest, ALockWhoseWaitRanOutIsTriedOnceAtLaterLocks) {
  // Long enough that a lock tried once stays far below half of it on a busy machine.
  static constexpr std::chrono::milliseconds kWait{1500};
  const std::string path = scratch_ / "INDICE.PRG";
  std::unique_ptr<FileSystem> files = MakeWin32FileSystem(kWait);
  ASSERT_TRUE(files->ReplaceWhole(path, "0123456789").ok());
  HANDLE locker =
      CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(locker, INVALID_HANDLE_VALUE);
  OVERLAPPED whole{};
  ASSERT_TRUE(LockFileEx(locker, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                         MAXDWORD, &whole));
  // How long a lock that fails took.
  auto failing = [](RecordFile& records) {
    const Clock::time_point started = Clock::now();
    Status status = records.LockExclusive(kWait);
    const Clock::duration took = Clock::now() - started;
    EXPECT_FALSE(status.ok());
    return took;
  };
  Result<std::unique_ptr<RecordFile>> records = files->OpenRecordFile(path);
  ASSERT_TRUE(records.ok());
  const Clock::duration first = failing(**records);
  EXPECT_GE(first, kWait - std::chrono::milliseconds(50));
  EXPECT_LT(first, std::chrono::seconds(4));
  EXPECT_LT(failing(**records), kWait / 2);
  Result<std::unique_ptr<RecordFile>> again = files->OpenRecordFile(path);
  ASSERT_TRUE(again.ok());
  EXPECT_LT(failing(**again), kWait / 2);
  CloseHandle(locker);
}

// Another program holding the file open without sharing it (as an editor may) stops the
// replacement for as long as it holds it.
TEST_F(Win32FilesTest, ReplacingKeepsTheOldFileWhenTheReplacementCannotBeRenamedOverIt) {
  const std::string path = scratch_ / "TPA.INI";
  std::unique_ptr<FileSystem> files = MakeWin32FileSystem(std::chrono::milliseconds(100));
  ASSERT_TRUE(files->ReplaceWhole(path, "old").ok());
  HANDLE held = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  Status status = files->ReplaceWhole(path, "new");
  CloseHandle(held);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().kind, ErrorKind::kAccessDenied) << status.error().reason;
  EXPECT_NE(status.error().reason.find(path), std::string::npos) << status.error().reason;
  EXPECT_EQ(Read(path), "old");
  EXPECT_EQ(scratch_.Names(), std::vector<std::string>{"TPA.INI"});
}

// A replacement is the old file with a new content: what Windows keeps of a file apart from
// its content stays (ReplaceFile). Wine's ReplaceFile renames the new file over the old one,
// as a plain rename would, so there the test has nothing to check.
TEST_F(Win32FilesTest, ReplacingKeepsTheFilesCreationTime) {
  if (GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr) {
    GTEST_SKIP() << "Wine's ReplaceFile does not keep the replaced file's creation time";
  }
  const std::string path = scratch_ / "TPA.INI";
  std::unique_ptr<FileSystem> files = MakeWin32FileSystem(kHeldFileWait, ReplaceWay::kReplaceFile);
  ASSERT_TRUE(files->ReplaceWhole(path, "old").ok());
  const FILETIME created{0x12345678, 0x01C00000};  // in 1984
  HANDLE file =
      CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(SetFileTime(file, &created, nullptr, nullptr));
  CloseHandle(file);
  ASSERT_TRUE(files->ReplaceWhole(path, "new").ok());
  EXPECT_EQ(Read(path), "new");
  WIN32_FILE_ATTRIBUTE_DATA data{};
  ASSERT_TRUE(GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data));
  EXPECT_EQ(data.ftCreationTime.dwHighDateTime, created.dwHighDateTime);
  EXPECT_EQ(data.ftCreationTime.dwLowDateTime, created.dwLowDateTime);
}

TEST_F(Win32FilesTest, ReplacingKeepsAHiddenFileHidden) {
  const std::string path = scratch_ / "TPA.INI";
  for (ReplaceWay way : {ReplaceWay::kReplaceFile, ReplaceWay::kRename}) {
    SCOPED_TRACE(static_cast<int>(way));
    std::unique_ptr<FileSystem> files = MakeWin32FileSystem(kHeldFileWait, way);
    ASSERT_TRUE(files->ReplaceWhole(path, "old").ok());
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(files->ReplaceWhole(path, "new").ok());
    EXPECT_EQ(Read(path), "new");
    EXPECT_NE(GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL));
    ASSERT_TRUE(DeleteFileA(path.c_str()));
  }
}

TEST_F(Win32FilesTest, PathsThatCannotBeUsedGiveClearErrors) {
  CreateDirectoryA((scratch_ / "folder").c_str(), nullptr);
  struct Case {
    std::string path;
    ErrorKind kind;
  };
  const Case cases[] = {
      {scratch_ / "missing.ini", ErrorKind::kNotFound},
      {scratch_ / "no folder\\x.ini", ErrorKind::kNotFound},
      {scratch_ / "folder", ErrorKind::kIsDirectory},
      {"", ErrorKind::kNotFound},
      {scratch_ / std::string("a\0b", 3), ErrorKind::kInvalid},
      {scratch_ / std::string(300, 'x'), ErrorKind::kInvalid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Result<std::string> read = files_->ReadFile(c.path);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().kind, c.kind) << read.error().reason;
    EXPECT_FALSE(read.error().reason.empty());
    Result<std::unique_ptr<InputFile>> input = files_->OpenInput(c.path);
    ASSERT_FALSE(input.ok());
    EXPECT_EQ(input.error().kind, c.kind) << input.error().reason;
    EXPECT_FALSE(files_->IsFile(c.path));
  }
  // Writing where there is a folder, or no folder, fails the same way.
  EXPECT_EQ(files_->ReplaceWhole(scratch_ / "folder", "x").error().kind, ErrorKind::kIsDirectory);
  EXPECT_EQ(files_->ReplaceWhole(scratch_ / "no folder\\x.ini", "x").error().kind,
            ErrorKind::kNotFound);
  EXPECT_EQ(files_->OpenRecordFile(scratch_ / "folder").error().kind, ErrorKind::kIsDirectory);
}

TEST_F(Win32FilesTest, AnsiNamesAreTheHostsCodePage) {
  if (GetACP() != 1252) GTEST_SKIP() << "the ANSI code page is " << GetACP();
  ASSERT_TRUE(files_->ReplaceWhole(scratch_ / "\xC4nderung.ini", "x").ok());
  // The name the system stores is the Unicode one of the ANSI bytes.
  const std::wstring wide(scratch_.path().begin(), scratch_.path().end());
  EXPECT_NE(GetFileAttributesW((wide + L"\\\u00C4nderung.ini").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(files_->IsFile(scratch_ / "\xC4nderung.ini"));
}

TEST_F(Win32FilesTest, InputFileReadsInBlocksToTheEnd) {
  std::string content(100000, '\0');
  std::iota(content.begin(), content.end(), 'a');
  ASSERT_TRUE(files_->ReplaceWhole(scratch_ / "SRC", content).ok());
  Result<std::unique_ptr<InputFile>> input = files_->OpenInput(scratch_ / "SRC");
  ASSERT_TRUE(input.ok());
  std::string read;
  char block[4096];
  while (true) {
    Result<std::size_t> got = (*input)->Read(block);
    ASSERT_TRUE(got.ok());
    if (*got == 0) break;
    read.append(block, *got);
  }
  EXPECT_EQ(read, content);
}

TEST_F(Win32FilesTest, RecordFileReadsWritesGrowsAndRefusesReadsPastTheEnd) {
  const std::string path = scratch_ / "INDICE.PRG";
  {
    Result<std::unique_ptr<RecordFile>> file = files_->OpenRecordFile(path);
    ASSERT_TRUE(file.ok());
    EXPECT_EQ((*file)->Size(), 0u);
    ASSERT_TRUE((*file)->Write(0, std::string_view("0123456789")).ok());
    ASSERT_TRUE((*file)->Write(8, std::string_view("ABCD")).ok());
    EXPECT_EQ((*file)->Size(), 12u);
    EXPECT_FALSE((*file)->Write(13, std::string_view("x")).ok());
    char out[4];
    ASSERT_TRUE((*file)->Read(6, out).ok());
    EXPECT_EQ(std::string(out, 4), "67AB");
    EXPECT_FALSE((*file)->Read(10, out).ok());
    ASSERT_TRUE((*file)->Close().ok());
  }
  EXPECT_EQ(Read(path), "01234567ABCD");
  Result<std::unique_ptr<RecordFile>> again = files_->OpenRecordFile(path);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ((*again)->Size(), 12u);
}

// A file of a few bytes at path, last written minutes ago.
void OldFile(const std::string& path, int minutes) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(file, "stale", 5, &written, nullptr));
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER then{};
  then.LowPart = now.dwLowDateTime;
  then.HighPart = now.dwHighDateTime;
  then.QuadPart -= static_cast<ULONGLONG>(minutes) * 60 * 10'000'000;  // in 100 ns
  const FILETIME time{then.LowPart, then.HighPart};
  EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &time));
  CloseHandle(file);
}

// Files that killed writes beside the index may have left, and whether the next write removes
// them.
struct StaleCase {
  const char* name;
  int minutes_old;
  bool removed;
};
const StaleCase kBesideTheIndex[] = {
    {"~INDICE.PRG.20240309-010203.bak.1a2b3c4d.tmp", 60, true},  // a killed backup's
    {"~INDICE.PRG.19991231-235959.bak.ff.tmp", 6, true},         // just past the age
    {"~indice.prg.20240309-010206.bak.9e.tmp", 60, true},        // letter case aside
    {"~INDICE.PRG.5e2a9f00c.tmp", 60, true},                     // a killed replacement's
    {"~INDICE.PRG.20240309-010204.bak.1a2b.tmp", 1, false},      // a backup still being made
    {"~INDICE.PRG.20240309-010205.bak.beef.tmp", 60, false},     // held by its write
    {"INDICE.PRG.20240309-010203.bak", 60, false},               // a backup itself
    {"~INDICE.PRG.20240309-010203.bak.tmp", 60, false},          // no digits
    {"~INDICE.PRG.20240309-010203.bak.1a2g.tmp", 60, false},     // not hexadecimal
    {"~INDICE.PRG.2024039-010203.bak.1a2b.tmp", 60, false},      // not the time's digits
    {"~INDICE.PRG.20240309-010203.old.1a2b.tmp", 60, false},     // not a backup's name
    {"~INDICE.PRG.X.20240309-010203.bak.1a2b.tmp", 60, false},   // another file's backup
    {"~OTHER.PRG.20240309-010203.bak.1a2b.tmp", 60, false},      // another file's backup
    {"~INDICE.PRG.20240309-010203.bak.1a2b.tmpx", 60, false},    // not ".tmp"
};

// A killed vexa-index repair --write can leave the temporary file of its backup, whose name
// carries the backup's time: no later backup has that name. Whichever is written next beside
// the index, its replacement or a new backup, removes what killed writes of the index and of
// its backups left: only the program's own temporary names, plain files, five minutes old or
// more and not held open by a write still going on.
TEST(Win32StaleTemporariesTest, WritesBesideTheIndexRemoveStaleTemporaryFilesOfItsBackupsToo) {
  struct Write {
    const char* what;
    const char* name;
    std::function<Status(FileSystem&, const std::string&)> write;
  };
  const Write writes[] = {
      {"the index replaced", "INDICE.PRG",
       [](FileSystem& files, const std::string& path) {
         return files.ReplaceWhole(path, "repaired");
       }},
      {"a new backup", "INDICE.PRG.20240310-090000.bak",
       [](FileSystem& files, const std::string& path) {
         return files.CreateWhole(path, "original");
       }},
  };
  for (const Write& w : writes) {
    SCOPED_TRACE(w.what);
    vexa::test::ScratchFolder scratch;
    for (const StaleCase& c : kBesideTheIndex) {
      ASSERT_NO_FATAL_FAILURE(OldFile(scratch / c.name, c.minutes_old));
    }
    HANDLE held = CreateFileA((scratch / "~INDICE.PRG.20240309-010205.bak.beef.tmp").c_str(),
                              GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);

    const Status written = w.write(*MakeWin32FileSystem(), scratch / w.name);
    CloseHandle(held);
    ASSERT_TRUE(written.ok()) << written.error().reason;

    const std::vector<std::string> names = scratch.Names();
    for (const StaleCase& c : kBesideTheIndex) {
      EXPECT_EQ(std::count(names.begin(), names.end(), c.name) == 0, c.removed) << c.name;
    }
    EXPECT_EQ(std::count(names.begin(), names.end(), w.name), 1) << w.name;
  }
}

}  // namespace
}  // namespace vexa::platform::win32
