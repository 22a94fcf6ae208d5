#include "platform/posix/posix_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "testing/child_process.h"
#include "testing/scratch_tree.h"

namespace vexa::platform::posix {
namespace {

// Where two long byte strings first differ ("" when they are equal), to keep failures short.
std::string Mismatch(const std::string& actual, const std::string& expected) {
  if (actual == expected) return "";
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  return "sizes " + std::to_string(actual.size()) + " and " + std::to_string(expected.size()) +
         ", first difference at " + std::to_string(at);
}

// Sets the process's umask for one scope.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : old_(umask(mask)) {}
  ~ScopedUmask() { umask(old_); }

 private:
  mode_t old_;
};

// A Wine prefix "wine" with c: -> ../drive_c, and the host's files seen through it.
class PosixFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.Drive("wine", 'c', "../drive_c");
    tree_.File("wine/drive_c/Winner90/TPA.INI", "[CNC90]\r\nDIRSOR=D:\\CNC\\\r\n");
    tree_.Folder("wine/drive_c/Winner90/mod1/sorg");
    files_ = MakeHostFileSystem(WinePaths(tree_.Path("wine"), tree_.root()));
  }

  std::string CDrive(const std::string& relative) const { return "wine/drive_c/" + relative; }

  // Sets the times of a file of the tree (a link itself, not its target) to minutes ago.
  void Age(const std::string& relative, int minutes) const {
    const auto then = std::chrono::system_clock::now() - std::chrono::minutes(minutes);
    const timeval times[2] = {{std::chrono::system_clock::to_time_t(then), 0},
                              {std::chrono::system_clock::to_time_t(then), 0}};
    ASSERT_EQ(lutimes(tree_.Path(relative).c_str(), times), 0) << relative;
  }

  vexa::test::ScratchTree tree_;
  std::unique_ptr<FileSystem> files_;
};

TEST_F(PosixFilesTest, ReplaceFollowsLinksKeepsPermissionsAndLeavesNoTemporaryFile) {
  // TPA.INI -> ../Shared/link (relative) -> <absolute>/Real/tpa.ini
  tree_.File(CDrive("Real/tpa.ini"), "old");
  chmod(tree_.Path(CDrive("Real/tpa.ini")).c_str(), 0640);
  tree_.Link(CDrive("Shared/link"), tree_.Path(CDrive("Real/tpa.ini")));
  std::filesystem::remove(tree_.Path(CDrive("Winner90/TPA.INI")));
  tree_.Link(CDrive("Winner90/TPA.INI"), "../Shared/link");
  auto names_before = [&] {
    return std::vector{tree_.Names(CDrive("Winner90")), tree_.Names(CDrive("Shared")),
                       tree_.Names(CDrive("Real"))};
  };
  auto before = names_before();

  ASSERT_TRUE(files_->ReplaceWhole("C:\\WINNER90\\tpa.ini", "new content").ok());

  EXPECT_EQ(tree_.Content(CDrive("Real/tpa.ini")), "new content");
  EXPECT_EQ(tree_.Mode(CDrive("Real/tpa.ini")), 0640u);
  EXPECT_EQ(std::filesystem::read_symlink(tree_.Path(CDrive("Winner90/TPA.INI"))),
            "../Shared/link");
  EXPECT_TRUE(std::filesystem::is_symlink(tree_.Path(CDrive("Shared/link"))));
  EXPECT_EQ(names_before(), before);
}

TEST_F(PosixFilesTest, ReplaceLeavesAnOpenReaderWithTheOldFile) {
  Result<std::unique_ptr<InputFile>> reader = files_->OpenInput("C:\\Winner90\\TPA.INI");
  ASSERT_TRUE(reader.ok());

  ASSERT_TRUE(files_->ReplaceWhole("C:\\Winner90\\TPA.INI", "[CNC90]\r\nDIRSOR=E:\\\r\n").ok());

  char block[100];
  Result<std::size_t> count = (*reader)->Read(block);
  ASSERT_TRUE(count.ok());
  EXPECT_EQ(std::string(block, *count), "[CNC90]\r\nDIRSOR=D:\\CNC\\\r\n");
  EXPECT_EQ(files_->ReadFile("C:\\Winner90\\TPA.INI").value(), "[CNC90]\r\nDIRSOR=E:\\\r\n");
}

TEST_F(PosixFilesTest, ReplaceCreatesAMissingFileLikeAnOrdinaryCreate) {
  tree_.Link(CDrive("Winner90/Late.ini"), "../Real/late.ini");
  tree_.Folder(CDrive("Real"));
  struct Case {
    const char* host;
    std::string written;  // where the content lands
  };
  const Case cases[] = {
      {"C:\\winner90\\New.ini", CDrive("Winner90/New.ini")},
      {"C:\\Winner90\\late.INI", CDrive("Real/late.ini")},  // a link to a file not yet there
  };
  ScopedUmask mask(027);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    ASSERT_TRUE(files_->ReplaceWhole(c.host, "k=v\n").ok());
    EXPECT_EQ(tree_.Content(c.written), "k=v\n");
    EXPECT_EQ(tree_.Mode(c.written), 0640u);
  }
  EXPECT_TRUE(std::filesystem::is_symlink(tree_.Path(CDrive("Winner90/Late.ini"))));
}

TEST_F(PosixFilesTest, ReplaceFailsWithoutLeavingAnything) {
  tree_.Link(CDrive("Winner90/Lost.ini"), "../NoSuch/lost.ini");
  struct Case {
    const char* host;
    ErrorKind kind;
  };
  const Case cases[] = {
      {"C:\\NoSuch\\TPA.INI", ErrorKind::kNotFound},
      {"C:\\Winner90\\Lost.ini", ErrorKind::kNotFound},  // a link into a missing folder
      {"C:\\Winner90\\mod1", ErrorKind::kIsDirectory},
      {"Q:\\TPA.INI", ErrorKind::kNotFound},
  };
  auto before = tree_.Names(CDrive("Winner90"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    Status status = files_->ReplaceWhole(c.host, "x");
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().kind, c.kind);
  }
  EXPECT_EQ(tree_.Names(CDrive("Winner90")), before);
  EXPECT_EQ(tree_.Names("wine/drive_c"), (std::set<std::string>{"Winner90"}));
}

TEST_F(PosixFilesTest, ReplaceOnAFullDiskKeepsTheOldFile) {
  std::string old = tree_.Content(CDrive("Winner90/TPA.INI"));
  int result = vexa::test::RunWithFileSizeLimit(8, false, [&] {
    Status status = files_->ReplaceWhole("C:\\Winner90\\TPA.INI", std::string(100, 'n'));
    if (status.ok()) return 1;
    return status.error().kind == ErrorKind::kNoSpace ? 0 : 2;
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(tree_.Content(CDrive("Winner90/TPA.INI")), old);
  EXPECT_EQ(tree_.Names(CDrive("Winner90")), (std::set<std::string>{"TPA.INI", "mod1"}));
}

TEST_F(PosixFilesTest, RecordFileReadsWritesAndGrows) {
  const std::string host = "C:\\Winner90\\mod1\\sorg\\INDICE.PRG";
  const std::string native = CDrive("Winner90/mod1/sorg/INDICE.PRG");
  Result<std::unique_ptr<RecordFile>> opened = files_->OpenRecordFile(host);
  ASSERT_TRUE(opened.ok()) << opened.error().reason;
  RecordFile& file = **opened;
  EXPECT_EQ(file.Size(), 0u);

  const std::string big(9000, 'E');  // takes the file across several pages
  struct Step {
    std::uint64_t offset;
    std::string data;
    std::string after;
  };
  const Step steps[] = {
      {0, "AAAA", "AAAA"},            // grows an empty file
      {4, "BBBB", "AAAABBBB"},        // appends
      {2, "cc", "AAccBBBB"},          // inside
      {6, "DDDD", "AAccBBDDDD"},      // partly inside, partly beyond the end
      {10, big, "AAccBBDDDD" + big},  // grows by more than a page
      {4097, "x", "AAccBBDDDD" + big.substr(0, 4087) + "x" + big.substr(4088)},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.after.substr(0, 12));
    ASSERT_TRUE(file.Write(step.offset, step.data).ok());
    ASSERT_EQ(file.Size(), step.after.size());
    std::string read(step.after.size(), '\0');
    ASSERT_TRUE(file.Read(0, read).ok());
    EXPECT_EQ(Mismatch(read, step.after), "");
    EXPECT_EQ(Mismatch(tree_.Content(native), step.after), "");  // what others see, before Close
  }
  const std::string final_content = steps[std::size(steps) - 1].after;

  char past[4];
  Status read_past = file.Read(file.Size() - 2, past);
  ASSERT_FALSE(read_past.ok());
  EXPECT_EQ(read_past.error().kind, ErrorKind::kIo);
  Status gap = file.Write(file.Size() + 1, "x");
  ASSERT_FALSE(gap.ok());
  EXPECT_EQ(gap.error().kind, ErrorKind::kInvalid);
  EXPECT_EQ(file.Size(), final_content.size());
  ASSERT_TRUE(file.Close().ok());

  Result<std::unique_ptr<RecordFile>> again =
      files_->OpenRecordFile("c:\\winner90\\MOD1\\sorg\\indice.prg");
  ASSERT_TRUE(again.ok());
  EXPECT_EQ((*again)->Size(), final_content.size());
  ASSERT_TRUE((*again)->Write(1, std::string("zz")).ok());
  ASSERT_TRUE((*again)->Close().ok());
  EXPECT_EQ(Mismatch(tree_.Content(native), "Azz" + final_content.substr(3)), "");
}

TEST_F(PosixFilesTest, RecordFileGrowingOnAFullDiskLeavesTheFileAsItWas) {
  const std::string host = "C:\\Winner90\\mod1\\sorg\\INDICE.PRG";
  const std::string native = CDrive("Winner90/mod1/sorg/INDICE.PRG");
  tree_.File(native, std::string(82, 'a') + std::string(82, 'b') + std::string(82, 'c'));

  // Room for part of a fourth record only: the first write of the growth succeeds short.
  int result = vexa::test::RunWithFileSizeLimit(300, false, [&] {
    Result<std::unique_ptr<RecordFile>> file = files_->OpenRecordFile(host);
    if (!file.ok()) return 1;
    Status grow = (*file)->Write(246, std::string(82, 'd'));
    if (grow.ok() || grow.error().kind != ErrorKind::kNoSpace) return 2;
    if ((*file)->Size() != 246) return 3;
    if (!(*file)->Write(0, std::string(82, 'x')).ok()) return 4;  // inside: no new blocks
    return (*file)->Close().ok() ? 0 : 5;
  });

  EXPECT_EQ(result, 0);
  EXPECT_EQ(tree_.Content(native),
            std::string(82, 'x') + std::string(82, 'b') + std::string(82, 'c'));
}

TEST_F(PosixFilesTest, OpeningFailsWithTheSystemsReason) {
  using Operation = std::function<Status(FileSystem&, std::string_view)>;
  const Operation read = [](FileSystem& f, std::string_view p) { return f.ReadFile(p).status(); };
  const Operation input = [](FileSystem& f, std::string_view p) { return f.OpenInput(p).status(); };
  const Operation records = [](FileSystem& f, std::string_view p) {
    return f.OpenRecordFile(p).status();
  };
  struct Case {
    const char* what;
    const Operation& operation;
    const char* host;
    ErrorKind kind;
  };
  const Case cases[] = {
      {"read a folder", read, "C:\\Winner90", ErrorKind::kIsDirectory},
      {"input from a folder", input, "C:\\Winner90\\MOD1", ErrorKind::kIsDirectory},
      {"records in a folder", records, "C:\\Winner90\\mod1\\sorg", ErrorKind::kIsDirectory},
      {"read a missing file", read, "C:\\Winner90\\none", ErrorKind::kNotFound},
      {"input from a missing file", input, "C:\\Winner90\\none", ErrorKind::kNotFound},
      {"records in a missing folder", records, "C:\\none\\INDICE.PRG", ErrorKind::kNotFound},
      {"a missing drive", read, "Q:\\TPA.INI", ErrorKind::kNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Status status = c.operation(*files_, c.host);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().kind, c.kind);
  }
}

TEST_F(PosixFilesTest, ErrorsNameTheNativePathOnlyWhereTheCallerDidNot) {
  Result<std::string> host = files_->ReadFile("C:\\Winner90\\none");
  ASSERT_FALSE(host.ok());
  EXPECT_EQ(host.error().reason,
            "No such file or directory (" + tree_.Path("wine/dosdevices/c:/Winner90/none") + ")");

  Result<std::string> native = MakeNativeFileSystem()->ReadFile(tree_.Path("none"));
  ASSERT_FALSE(native.ok());
  EXPECT_EQ(native.error().reason, "No such file or directory");
}

TEST_F(PosixFilesTest, InputComesInTheCallersBlocks) {
  std::string content;
  for (int i = 0; i < 200000; ++i) content += static_cast<char>(i * 7 % 256);  // NULs too
  tree_.File("big.nc", content);
  std::unique_ptr<FileSystem> native = MakeNativeFileSystem();

  Result<std::unique_ptr<InputFile>> input = native->OpenInput(tree_.Path("big.nc"));
  ASSERT_TRUE(input.ok());
  std::string joined;
  std::vector<std::size_t> sizes;
  char block[65536];
  for (std::size_t count = 1; count != 0;) {
    Result<std::size_t> read = (*input)->Read(block);
    ASSERT_TRUE(read.ok());
    count = *read;
    sizes.push_back(count);
    joined.append(block, count);
  }
  EXPECT_EQ(sizes, (std::vector<std::size_t>{65536, 65536, 65536, 3392, 0}));
  EXPECT_EQ(joined, content);
  EXPECT_EQ(native->ReadFile(tree_.Path("big.nc")).value(), content);
}

// The host files keep the folders they found, by the letter case the path gives: a folder and
// its case twin each give their own files, the first time and once known.
TEST_F(PosixFilesTest, EachSpellingOfAFolderReadsItsOwnFiles) {
  tree_.Drive("wine", 'd', "../drive_d");
  tree_.File("wine/drive_d/CNC/SRG/1/BRACKET", "bracket");
  tree_.File("wine/drive_d/CNC/SRG/1/FLANGE", "flange");
  tree_.File("wine/drive_d/cnc/srg/1/BRACKET", "twin bracket");
  struct Case {
    const char* host;
    const char* content;  // none: no such file
  };
  const Case cases[] = {
      {"D:\\CNC\\SRG\\1\\BRACKET", "bracket"},
      {"D:\\cnc\\srg\\1\\bracket", "twin bracket"},
      {"D:\\Cnc\\Srg\\1\\flange", "flange"},  // no exact folder: the first in byte order
      {"D:\\cnc\\srg\\1\\FLANGE", nullptr},
  };
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.host) + (round == 0 ? "" : ", folder known"));
      Result<std::string> read = files_->ReadFile(c.host);
      if (c.content == nullptr) {
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error().kind, ErrorKind::kNotFound);
      } else {
        ASSERT_TRUE(read.ok()) << read.error().reason;
        EXPECT_EQ(*read, c.content);
      }
    }
  }
}

// A file longer than 4 GiB (sparse, so that it takes no room on the disk) opens, and is read
// and written at its offsets past 4 GiB: a 32-bit build's file offsets must be 64 bits wide.
TEST_F(PosixFilesTest, FilesLongerThanFourGibibytesAreReadAndWrittenAtTheirOffsets) {
  constexpr std::uint64_t kFar = std::uint64_t{1} << 32;
  const std::string host = "C:\\Winner90\\mod1\\sorg\\INDICE.PRG";
  const std::string native = CDrive("Winner90/mod1/sorg/INDICE.PRG");
  tree_.File(native, "HEAD");
  ASSERT_EQ(truncate(tree_.Path(native).c_str(), static_cast<off_t>(kFar)), 0);
  const std::string first(82, 'A');
  const std::string second(82, 'B');
  {
    Result<std::unique_ptr<RecordFile>> file = files_->OpenRecordFile(host);
    ASSERT_TRUE(file.ok()) << file.error().reason;
    EXPECT_EQ((*file)->Size(), kFar);
    ASSERT_TRUE((*file)->LockExclusive(std::chrono::milliseconds(0)).ok());
    EXPECT_EQ((*file)->Size(), kFar);
    ASSERT_TRUE((*file)->Write(kFar, first).ok());
    ASSERT_TRUE((*file)->Write(kFar + 82, second).ok());
    ASSERT_TRUE((*file)->Write(kFar + 82, first).ok());
    std::string read(166, '?');
    ASSERT_TRUE((*file)->Read(kFar - 2, read).ok());
    EXPECT_EQ(read, std::string(2, '\0') + first + first);
    ASSERT_TRUE((*file)->Close().ok());
  }
  EXPECT_EQ(std::filesystem::file_size(tree_.Path(native)), kFar + 164);
  EXPECT_TRUE(files_->IsFile(host));
  Result<std::unique_ptr<RecordFile>> again = files_->OpenRecordFile(host);
  ASSERT_TRUE(again.ok()) << again.error().reason;
  EXPECT_EQ((*again)->Size(), kFar + 164);
  Result<std::unique_ptr<InputFile>> input = files_->OpenInput(host);
  ASSERT_TRUE(input.ok()) << input.error().reason;
  char start[4];
  ASSERT_EQ((*input)->Read(start).value(), 4u);
  EXPECT_EQ(std::string(start, 4), "HEAD");
}

// A file dated after January 2038 (a clock set wrong, a copy from elsewhere) is a file like any
// other: a 32-bit build's times must be 64 bits wide, or not even its status can be read.
TEST_F(PosixFilesTest, FilesDatedAfter2038AreFilesLikeAnyOther) {
  const std::string host = "C:\\Winner90\\TPA.INI";
  const std::string native = tree_.Path(CDrive("Winner90/TPA.INI"));
  // Dated by the system's own tool, whatever this build's width of a time.
  ASSERT_EQ(std::system(("touch -d 2040-01-01T00:00:00Z '" + native + "'").c_str()), 0);
  EXPECT_TRUE(files_->IsFile(host));
  Result<std::string> content = files_->ReadFile(host);
  ASSERT_TRUE(content.ok()) << content.error().reason;
  EXPECT_EQ(*content, "[CNC90]\r\nDIRSOR=D:\\CNC\\\r\n");
  Result<std::unique_ptr<InputFile>> input = files_->OpenInput(host);
  EXPECT_TRUE(input.ok()) << input.error().reason;
  Status replaced = files_->ReplaceWhole(host, "[VEXA]\r\n");
  EXPECT_TRUE(replaced.ok()) << replaced.error().reason;
  EXPECT_EQ(tree_.Content(CDrive("Winner90/TPA.INI")), "[VEXA]\r\n");
}

TEST_F(PosixFilesTest, IsFileOnlyForNormalFiles) {
  struct Case {
    const char* host;
    bool is_file;
  };
  const Case cases[] = {
      {"C:\\Winner90\\TPA.INI", true}, {"c:\\WINNER90\\tpa.ini", true},  {"C:\\Winner90", false},
      {"C:\\Winner90\\none", false},   {"Q:\\Winner90\\TPA.INI", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(files_->IsFile(c.host), c.is_file) << c.host;
  }
}

// Only a regular file that this user may write is replaced: a device, a FIFO (directly or
// behind a link) is refused with its name, and a read-only file is refused; each stays as it
// was, and nothing is left beside it.
TEST_F(PosixFilesTest, ReplaceRefusesWhatIsNotAWritableRegularFile) {
  ASSERT_EQ(mkfifo(tree_.Path(CDrive("Winner90/pipe")).c_str(), 0600), 0);
  tree_.Link(CDrive("Winner90/ToPipe.ini"), "pipe");
  tree_.Link(CDrive("Winner90/ToNull.ini"), "/dev/null");
  tree_.File(CDrive("Winner90/Frozen.ini"), "[VEXA]\r\nLastUp=0\r\n");
  chmod(tree_.Path(CDrive("Winner90/Frozen.ini")).c_str(), 0444);
  tree_.Link(CDrive("Winner90/ToFrozen.ini"), "Frozen.ini");
  struct Case {
    const char* host;
    ErrorKind kind;
    std::string named;  // the native file the message names ("" for none)
  };
  const Case cases[] = {
      {"C:\\Winner90\\pipe", ErrorKind::kIsDirectory, CDrive("Winner90/pipe")},
      {"C:\\Winner90\\ToPipe.ini", ErrorKind::kIsDirectory, CDrive("Winner90/pipe")},
      {"C:\\Winner90\\ToNull.ini", ErrorKind::kIsDirectory, "/dev/null"},
      {"C:\\Winner90\\Frozen.ini", ErrorKind::kAccessDenied, ""},
      {"C:\\Winner90\\ToFrozen.ini", ErrorKind::kAccessDenied, ""},
  };
  auto before = tree_.Names(CDrive("Winner90"));
  struct stat null_before {};
  ASSERT_EQ(stat("/dev/null", &null_before), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    Status status = files_->ReplaceWhole(c.host, "replaced");
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().kind, c.kind);
    if (!c.named.empty()) {
      const std::string named = c.named.front() == '/' ? c.named : tree_.Path(c.named);
      EXPECT_NE(status.error().reason.find(named), std::string::npos) << status.error().reason;
    }
  }
  EXPECT_EQ(tree_.Names(CDrive("Winner90")), before);
  EXPECT_TRUE(std::filesystem::is_fifo(tree_.Path(CDrive("Winner90/pipe"))));
  struct stat null_after {};
  ASSERT_EQ(stat("/dev/null", &null_after), 0);
  EXPECT_TRUE(S_ISCHR(null_after.st_mode));
  EXPECT_EQ(null_after.st_rdev, null_before.st_rdev);
  EXPECT_EQ(tree_.Content(CDrive("Winner90/Frozen.ini")), "[VEXA]\r\nLastUp=0\r\n");
  EXPECT_EQ(tree_.Mode(CDrive("Winner90/Frozen.ini")), 0444u);
}

// A FIFO without a writer, a device that never ends: refused at once, never read.
TEST_F(PosixFilesTest, ReadingRefusesFifosAndDevicesWithoutWaiting) {
  ASSERT_EQ(mkfifo(tree_.Path("pipe").c_str(), 0600), 0);
  tree_.Link("urandom", "/dev/urandom");
  const std::string paths[] = {tree_.Path("pipe"), tree_.Path("urandom"), "/dev/zero"};
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    int result = vexa::test::RunWithin(5, [&] {
      std::unique_ptr<FileSystem> native = MakeNativeFileSystem();
      Result<std::string> whole = native->ReadFile(path);
      Result<std::unique_ptr<InputFile>> input = native->OpenInput(path);
      if (whole.ok() || input.ok()) return 1;
      if (whole.error().kind != ErrorKind::kIsDirectory) return 2;
      return input.error().kind == ErrorKind::kIsDirectory ? 0 : 3;
    });
    EXPECT_EQ(result, 0);
  }
}

// Another program shortens the index while it is open: the reads that meet the new end fail
// with a message (no SIGBUS).
TEST_F(PosixFilesTest, RecordFileShortenedByAnotherProgramFailsInsteadOfCrashing) {
  const std::string host = "C:\\Winner90\\mod1\\sorg\\INDICE.PRG";
  const std::string native = CDrive("Winner90/mod1/sorg/INDICE.PRG");
  std::string content;
  for (int i = 0; i < 2000; ++i) content += std::string(82, static_cast<char>('A' + i % 26));
  int result = vexa::test::RunWithin(20, [&] {
    tree_.File(native, content);
    Result<std::unique_ptr<RecordFile>> file = files_->OpenRecordFile(host);
    if (!file.ok()) return 1;
    char record[82];
    if (!(*file)->Read(0, record).ok()) return 2;
    constexpr std::uint64_t kRecord = 82;
    if (truncate(tree_.Path(native).c_str(), kRecord * 10) != 0) return 3;
    Status late = (*file)->Read(kRecord * 1500, record);
    if (late.ok() || late.error().kind != ErrorKind::kIo) return 4;
    if (late.error().reason.find("ended early") == std::string::npos) return 5;
    return tree_.Content(native) == content.substr(0, kRecord * 10) ? 0 : 7;
  });
  EXPECT_EQ(result, 0);
}

// Two opens of one index (two imports) contend for its lock: the second waits its bound and
// fails, then gets the lock once the first closes, and sees the length the first left.
TEST_F(PosixFilesTest, RecordFileLockIsExclusiveBetweenOpensAndEndsAtClose) {
  const std::string host = "C:\\Winner90\\mod1\\sorg\\INDICE.PRG";
  tree_.File(CDrive("Winner90/mod1/sorg/INDICE.PRG"), std::string(82, 'a'));
  Result<std::unique_ptr<RecordFile>> first = files_->OpenRecordFile(host);
  Result<std::unique_ptr<RecordFile>> second = files_->OpenRecordFile(host);
  ASSERT_TRUE(first.ok() && second.ok());
  ASSERT_TRUE((*first)->LockExclusive(std::chrono::milliseconds(0)).ok());

  const auto start = std::chrono::steady_clock::now();
  Status waited = (*second)->LockExclusive(std::chrono::milliseconds(100));
  const auto elapsed = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(waited.ok());
  EXPECT_EQ(waited.error().kind, ErrorKind::kAccessDenied);
  EXPECT_NE(waited.error().reason.find("lock"), std::string::npos) << waited.error().reason;
  EXPECT_GE(elapsed, std::chrono::milliseconds(100));
  EXPECT_LT(elapsed, std::chrono::seconds(5));

  ASSERT_TRUE((*first)->Write(82, std::string(82, 'b')).ok());
  ASSERT_TRUE((*first)->Close().ok());
  ASSERT_TRUE((*second)->LockExclusive(std::chrono::milliseconds(100)).ok());
  EXPECT_EQ((*second)->Size(), 164u);
  std::string second_record(82, '\0');
  ASSERT_TRUE((*second)->Read(82, second_record).ok());
  EXPECT_EQ(second_record, std::string(82, 'b'));
}

// The repair's replacement of the index: through the links to the file they name, with its
// permissions, leaving nothing beside it; a file made read-only is refused and stays.
TEST_F(PosixFilesTest, ReplaceAndCloseFollowsLinksKeepsPermissionsAndRefusesReadOnly) {
  tree_.File(CDrive("Real/indice.prg"), std::string(164, 'o'));
  chmod(tree_.Path(CDrive("Real/indice.prg")).c_str(), 0640);
  tree_.Link(CDrive("Winner90/mod1/sorg/INDICE.PRG"), "../../../Real/indice.prg");
  const auto sorg = tree_.Names(CDrive("Winner90/mod1/sorg"));
  const auto real = tree_.Names(CDrive("Real"));
  const std::string host = "C:\\Winner90\\mod1\\sorg\\INDICE.PRG";

  Result<std::unique_ptr<RecordFile>> file = files_->OpenRecordFile(host);
  ASSERT_TRUE(file.ok());
  ASSERT_TRUE((*file)->LockExclusive(std::chrono::milliseconds(0)).ok());
  ASSERT_TRUE((*file)->ReplaceAndClose(std::string(82, 'n')).ok());
  EXPECT_EQ(tree_.Content(CDrive("Real/indice.prg")), std::string(82, 'n'));
  EXPECT_EQ(tree_.Mode(CDrive("Real/indice.prg")), 0640u);
  EXPECT_TRUE(std::filesystem::is_symlink(tree_.Path(CDrive("Winner90/mod1/sorg/INDICE.PRG"))));
  EXPECT_EQ(tree_.Names(CDrive("Winner90/mod1/sorg")), sorg);
  EXPECT_EQ(tree_.Names(CDrive("Real")), real);
  EXPECT_FALSE((*file)->Read(0, std::span<char>()).ok());  // closed

  Result<std::unique_ptr<RecordFile>> frozen = files_->OpenRecordFile(host);
  ASSERT_TRUE(frozen.ok());
  chmod(tree_.Path(CDrive("Real/indice.prg")).c_str(), 0444);
  Status refused = (*frozen)->ReplaceAndClose("x");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().kind, ErrorKind::kAccessDenied);
  EXPECT_EQ(tree_.Content(CDrive("Real/indice.prg")), std::string(82, 'n'));
  EXPECT_EQ(tree_.Names(CDrive("Real")), real);
}

TEST_F(PosixFilesTest, ReplaceAndCloseOnAFullDiskKeepsTheOldFile) {
  const std::string native = CDrive("Winner90/mod1/sorg/INDICE.PRG");
  tree_.File(native, std::string(82, 'o'));
  int result = vexa::test::RunWithFileSizeLimit(100, false, [&] {
    Result<std::unique_ptr<RecordFile>> file =
        files_->OpenRecordFile("C:\\Winner90\\mod1\\sorg\\INDICE.PRG");
    if (!file.ok() || !(*file)->LockExclusive(std::chrono::milliseconds(0)).ok()) return 1;
    Status status = (*file)->ReplaceAndClose(std::string(164, 'n'));
    if (status.ok()) return 2;
    return status.error().kind == ErrorKind::kNoSpace ? 0 : 3;
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(tree_.Content(native), std::string(82, 'o'));
  EXPECT_EQ(tree_.Names(CDrive("Winner90/mod1/sorg")), (std::set<std::string>{"INDICE.PRG"}));
}

// An import that opened the index before a repair replaced it, and waits for the lock: it is
// let in on the new file, so what it writes is in the index (and not in the replaced file,
// which no name reaches any more).
TEST_F(PosixFilesTest, AnOpenWaitingForTheLockIsLetInOnTheReplacingFile) {
  const std::string host = "C:\\Winner90\\mod1\\sorg\\INDICE.PRG";
  const std::string native = CDrive("Winner90/mod1/sorg/INDICE.PRG");
  tree_.File(native, "old content");
  Result<std::unique_ptr<RecordFile>> repair = files_->OpenRecordFile(host);
  Result<std::unique_ptr<RecordFile>> import = files_->OpenRecordFile(host);
  ASSERT_TRUE(repair.ok() && import.ok());
  ASSERT_TRUE((*repair)->LockExclusive(std::chrono::milliseconds(0)).ok());

  Status locked;
  Status written;
  std::thread waiting([&] {
    locked = (*import)->LockExclusive(std::chrono::seconds(20));
    if (locked.ok()) written = (*import)->Write((*import)->Size(), std::string_view("+import"));
    (void)(*import)->Close();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the import waits by now
  ASSERT_TRUE((*repair)->ReplaceAndClose("new").ok());
  waiting.join();
  ASSERT_TRUE(locked.ok()) << locked.error().reason;
  ASSERT_TRUE(written.ok()) << written.error().reason;
  EXPECT_EQ(tree_.Content(native), "new+import");
}

TEST_F(PosixFilesTest, CreateWholeMakesANewFileOnlyAndLeavesNothingElse) {
  const std::string sorg = CDrive("Winner90/mod1/sorg/");
  tree_.Link(sorg + "Taken.bak", "../../../Elsewhere/target");  // a link to nothing is a name too
  ScopedUmask mask(027);
  ASSERT_TRUE(files_->CreateWhole("C:\\Winner90\\mod1\\sorg\\New.bak", "original").ok());
  EXPECT_EQ(tree_.Content(sorg + "New.bak"), "original");
  EXPECT_EQ(tree_.Mode(sorg + "New.bak"), 0640u);

  Status taken = files_->CreateWhole("C:\\Winner90\\mod1\\sorg\\Taken.bak", "x");
  ASSERT_FALSE(taken.ok());
  EXPECT_EQ(taken.error().kind, ErrorKind::kExists);
  EXPECT_FALSE(std::filesystem::exists(tree_.Path(CDrive("Elsewhere"))));
  EXPECT_EQ(tree_.Names(CDrive("Winner90/mod1/sorg")),
            (std::set<std::string>{"New.bak", "Taken.bak"}));

  int result = vexa::test::RunWithFileSizeLimit(4, false, [&] {
    Status status = files_->CreateWhole("C:\\Winner90\\mod1\\sorg\\Full.bak", "too long");
    if (status.ok()) return 1;
    return status.error().kind == ErrorKind::kNoSpace ? 0 : 2;
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(tree_.Names(CDrive("Winner90/mod1/sorg")),
            (std::set<std::string>{"New.bak", "Taken.bak"}));
}

// What killed replacements of TPA.INI left beside it goes at the next write: only the
// program's own temporary names, plain files, older than the clean-up's age and not being
// written (locked). Everything else stays.
TEST_F(PosixFilesTest, ReplaceRemovesStaleTemporaryFilesOfItsOwnOnly) {
  const std::string folder = CDrive("Winner90/");
  struct Case {
    const char* name;
    int minutes_old;
    bool removed;
  };
  const Case cases[] = {
      {".TPA.INI.a1B2c3", 60, true},     // left by a killed write
      {".TPA.INI.Zz9yX8", 6, true},      // just past the age
      {".TPA.INI.q1w2e3", 1, false},     // may be another write's, still going on
      {".TPA.INI.locked", 60, false},    // being written (locked) whatever its age
      {".TPA.INI.bak", 60, false},       // not the pattern
      {".TPA.INI.a1b2c3d", 60, false},   // seven characters
      {".TPA.INI.a1-b2c", 60, false},    // not mkstemp's characters
      {"TPA.INI.a1b2c3", 60, false},     // not hidden
      {".OTHER.INI.a1b2c3", 60, false},  // another file's
  };
  for (const Case& c : cases) {
    tree_.File(folder + c.name, "stale");
    Age(folder + c.name, c.minutes_old);
  }
  tree_.Link(folder + ".TPA.INI.link00", tree_.Path(folder + "TPA.INI"));  // never a link
  Age(folder + ".TPA.INI.link00", 60);
  int holder = open(tree_.Path(folder + ".TPA.INI.locked").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);

  ASSERT_TRUE(files_->ReplaceWhole("C:\\Winner90\\TPA.INI", "[VEXA]\r\nLastUp=0\r\n").ok());
  close(holder);

  const std::set<std::string> names = tree_.Names(CDrive("Winner90"));
  for (const Case& c : cases) {
    EXPECT_EQ(names.count(c.name) == 0, c.removed) << c.name;
  }
  EXPECT_EQ(names.count(".TPA.INI.link00"), 1u);
  EXPECT_EQ(tree_.Content(CDrive("Winner90/TPA.INI")), "[VEXA]\r\nLastUp=0\r\n");
}

// Files that killed writes beside the index may have left, and whether the next write removes
// them.
struct StaleCase {
  const char* name;
  int minutes_old;
  bool removed;
};
const StaleCase kBesideTheIndex[] = {
    {".INDICE.PRG.20240309-010203.bak.a1B2c3", 60, true},     // a killed backup's
    {".INDICE.PRG.19991231-235959.bak.Zz9yX8", 6, true},      // another one's, just past the age
    {".INDICE.PRG.q1W2e3", 60, true},                         // a killed replacement's
    {".INDICE.PRG.20240309-010204.bak.q1w2e3", 1, false},     // a backup still being made
    {".INDICE.PRG.20240309-010205.bak.locked", 60, false},    // being written (locked)
    {"INDICE.PRG.20240309-010203.bak", 60, false},            // a backup itself
    {"INDICE.PRG.20240309-010203.bak.a1b2c3", 60, false},     // not hidden
    {".INDICE.PRG.20240309-010203.bak.a1b2c", 60, false},     // five characters
    {".INDICE.PRG.2024039-010203.bak.a1b2c3", 60, false},     // not the time's digits
    {".INDICE.PRG.20240309_010203.bak.a1b2c3", 60, false},    // not the time's pattern
    {".INDICE.PRG.20240309-010203.old.a1b2c3", 60, false},    // not a backup's name
    {".INDICE.PRG.X.20240309-010203.bak.a1b2c3", 60, false},  // the backup of another file
    {".OTHER.PRG.20240309-010203.bak.a1b2c3", 60, false},     // another file's backup
};

// A killed vexa-index repair --write can leave the temporary file of its backup, whose name
// carries the backup's time: no later backup has that name. Whichever is written next beside
// the index, its replacement or a new backup, removes what killed writes of the index and of
// its backups left, under the same conditions as above.
TEST_F(PosixFilesTest, WritesBesideTheIndexRemoveStaleTemporaryFilesOfItsBackupsToo) {
  const std::string folder = CDrive("Winner90/mod1/sorg/");
  struct Write {
    const char* what;
    std::function<Status()> write;
  };
  const Write writes[] = {
      {"the index replaced",
       [&] { return files_->ReplaceWhole("C:\\Winner90\\mod1\\sorg\\INDICE.PRG", "repaired"); }},
      {"a new backup",
       [&] {
         return files_->CreateWhole("C:\\Winner90\\mod1\\sorg\\INDICE.PRG.20240310-090000.bak",
                                    "original");
       }},
      {"the index replaced in a batch with a file of another folder",
       [&] {
         const Replacement batch[] = {{"C:\\Winner90\\TPA.INI", "[VEXA]\r\n"},
                                      {"C:\\Winner90\\mod1\\sorg\\INDICE.PRG", "repaired"}};
         const std::vector<Status> outcomes = files_->ReplaceEach(batch);
         return outcomes[0].ok() ? outcomes[1] : outcomes[0];
       }},
  };
  for (const Write& w : writes) {
    SCOPED_TRACE(w.what);
    for (const StaleCase& c : kBesideTheIndex) {
      tree_.File(folder + c.name, "stale");
      Age(folder + c.name, c.minutes_old);
    }
    tree_.Link(folder + ".INDICE.PRG.20240309-010203.bak.link00", "INDICE.PRG");  // never a link
    Age(folder + ".INDICE.PRG.20240309-010203.bak.link00", 60);
    int holder = open(tree_.Path(folder + ".INDICE.PRG.20240309-010205.bak.locked").c_str(),
                      O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);

    const Status written = w.write();
    close(holder);
    ASSERT_TRUE(written.ok()) << written.error().reason;

    const std::set<std::string> names = tree_.Names(CDrive("Winner90/mod1/sorg"));
    for (const StaleCase& c : kBesideTheIndex) {
      EXPECT_EQ(names.count(c.name) == 0, c.removed) << c.name;
    }
    EXPECT_EQ(names.count(".INDICE.PRG.20240309-010203.bak.link00"), 1u);
    std::filesystem::remove_all(tree_.Path(folder));
    tree_.Folder(folder);
  }
}

}  // namespace
}  // namespace vexa::platform::posix
