// The file-system contract (files.h) as one suite, run against every backend: what a caller may
// rely on whichever system the program runs on, so that the fake the tests use cannot drift
// from the real files.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/files_contract.h"

namespace vexa::platform::test {
namespace {

TEST_P(FilesContractTest, MissingFilesAndFoldersAreTold) {
  under_test_->MakeFolder("dir");
  struct Case {
    const char* what;
    std::string path;
    ErrorKind read;    // ReadFile and OpenInput
    // kOther stands here for "the open succeeds", as no failing case of the table expects that
    // kind.
    ErrorKind record;  // OpenRecordFile
  };
  const Case cases[] = {
      {"a missing file opens for records as a new one", Path("missing"), ErrorKind::kNotFound,
       ErrorKind::kOther},
      {"a file in a missing folder", Path("nodir/file"), ErrorKind::kNotFound,
       ErrorKind::kNotFound},
      {"a folder", Path("dir"), ErrorKind::kIsDirectory, ErrorKind::kIsDirectory},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both reading calls come before OpenRecordFile, which creates a missing file; after it they
    // would find an empty file and the first case would fail.
    Result<std::string> read = files().ReadFile(c.path);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().kind, c.read);
    auto input = files().OpenInput(c.path);
    ASSERT_FALSE(input.ok());
    EXPECT_EQ(input.error().kind, c.read);
    auto record = files().OpenRecordFile(c.path);
    if (c.record == ErrorKind::kOther) {
      ASSERT_TRUE(record.ok());
      EXPECT_EQ((*record)->Size(), 0u);
    } else {
      ASSERT_FALSE(record.ok());
      EXPECT_EQ(record.error().kind, c.record);
    }
    // The open above has just made the file of the first case, so only the cases whose record open
    // failed must still show no file here.
    EXPECT_FALSE(files().IsFile(c.path) && c.record != ErrorKind::kOther);
  }
}

TEST_P(FilesContractTest, ReplaceWholeCreatesAndReplacesButMakesNoFolder) {
  ASSERT_TRUE(files().ReplaceWhole(Path("TPA.INI"), "[A]\r\nx=1\r\n").ok());
  // The text must come back byte for byte: a backend that turned "\r\n" into "\n" would fail here.
  EXPECT_EQ(Content("TPA.INI"), "[A]\r\nx=1\r\n");
  EXPECT_TRUE(files().IsFile(Path("TPA.INI")));
  ASSERT_TRUE(files().ReplaceWhole(Path("TPA.INI"), "").ok());
  // Content gives the reason in angle brackets when the read fails, so empty text here means that
  // the file is there with no bytes.
  EXPECT_EQ(Content("TPA.INI"), "");

  Status in_missing_folder = files().ReplaceWhole(Path("nodir/TPA.INI"), "x");
  ASSERT_FALSE(in_missing_folder.ok());
  EXPECT_EQ(in_missing_folder.error().kind, ErrorKind::kNotFound);
  EXPECT_FALSE(files().IsFile(Path("nodir/TPA.INI")));
}

TEST_P(FilesContractTest, InputFilesReadToTheEndInBlocks) {
  // Read in full blocks of 4096 bytes, 24 blocks carry 98304 bytes and a 25th the last 1696; one
  // more read gives 0 and ends the loop.
  const std::string content(100000, 'g');
  ASSERT_TRUE(files().ReplaceWhole(Path("src"), content).ok());
  auto input = files().OpenInput(Path("src"));
  ASSERT_TRUE(input.ok());
  std::string read;
  char block[4096];
  for (;;) {
    Result<std::size_t> got = (*input)->Read(block);
    ASSERT_TRUE(got.ok());
    if (got.value() == 0) break;
    read.append(block, got.value());
  }
  EXPECT_EQ(read, content);
}

TEST_P(FilesContractTest, RecordFilesGrowAtTheEndOnlyAndReadWhatIsThere) {
  auto opened = files().OpenRecordFile(Path("INDICE.PRG"));
  ASSERT_TRUE(opened.ok());
  RecordFile& file = **opened;
  // The string_view matters: a bare literal would become a span of 9 bytes, with its closing zero,
  // and the file would be one byte too long.
  ASSERT_TRUE(file.Write(0, std::string_view("AAAABBBB")).ok());
  ASSERT_TRUE(file.Write(8, std::string_view("CCCC")).ok());
  // Overwrites bytes 4 to 7 inside the file, so the length stays 8 + 4 = 12.
  ASSERT_TRUE(file.Write(4, std::string_view("bbbb")).ok());
  EXPECT_EQ(file.Size(), 12u);
  EXPECT_FALSE(file.Write(20, std::string_view("gap")).ok());  // never a hole
  char four[4];
  ASSERT_TRUE(file.Read(8, four).ok());
  EXPECT_EQ(std::string(four, 4), "CCCC");
  // Two of the four bytes asked for exist (10 and 11), yet the read must fail and not pass for a
  // shorter one.
  EXPECT_FALSE(file.Read(10, four).ok());  // past the end
  ASSERT_TRUE(file.Close().ok());
  EXPECT_EQ(Content("INDICE.PRG"), "AAAAbbbbCCCC");
}

TEST_P(FilesContractTest, RemoveFileRemovesAFileOnlyAndTellsWhatIsMissing) {
  under_test_->MakeFolder("dir");
  ASSERT_TRUE(files().ReplaceWhole(Path("dir/redo"), "bytes").ok());
  ASSERT_TRUE(files().RemoveFile(Path("dir/redo")).ok());
  EXPECT_FALSE(files().IsFile(Path("dir/redo")));
  EXPECT_EQ(files().ReadFile(Path("dir/redo")).error().kind, ErrorKind::kNotFound);
  EXPECT_EQ(files().RemoveFile(Path("dir/redo")).error().kind, ErrorKind::kNotFound);
  // The folder is empty by now, so the refusal must come from its being a folder and not from
  // files inside it.
  EXPECT_EQ(files().RemoveFile(Path("dir")).error().kind, ErrorKind::kIsDirectory);
  // The folder stays, and a file can be made in it again.
  EXPECT_TRUE(files().CreateWhole(Path("dir/redo"), "again").ok());
}

TEST_P(FilesContractTest, FlushKeepsWhatWasWritten) {
  auto file = files().OpenRecordFile(Path("INDICE.PRG"));
  ASSERT_TRUE(file.ok());
  ASSERT_TRUE((*file)->Write(0, std::string_view("AAAABBBB")).ok());
  // What the test can see of a flush is that it succeeds and leaves the length and the content as
  // they were.
  ASSERT_TRUE((*file)->Flush().ok());
  EXPECT_EQ((*file)->Size(), 8u);
  ASSERT_TRUE((*file)->Close().ok());
  EXPECT_EQ(Content("INDICE.PRG"), "AAAABBBB");
}

TEST_P(FilesContractTest, OneOpenHoldsTheLockUntilItCloses) {
  ASSERT_TRUE(files().ReplaceWhole(Path("INDICE.PRG"), "").ok());
  auto first = files().OpenRecordFile(Path("INDICE.PRG"));
  // Both opens are made in one process, so the lock must belong to the open file; a lock held per
  // process would let the second one in.
  auto second = files().OpenRecordFile(Path("INDICE.PRG"));
  ASSERT_TRUE(first.ok() && second.ok());
  ASSERT_TRUE((*first)->LockExclusive(std::chrono::milliseconds(0)).ok());
  EXPECT_FALSE((*second)->LockExclusive(std::chrono::milliseconds(20)).ok());
  ASSERT_TRUE((*first)->Close().ok());
  // No wait is granted, so the lock must be free as soon as the first holder's Close has returned.
  EXPECT_TRUE((*second)->LockExclusive(std::chrono::milliseconds(0)).ok());
  EXPECT_TRUE((*second)->Close().ok());
}

TEST_P(FilesContractTest, CreateWholeMakesOnlyANewFile) {
  ASSERT_TRUE(files().CreateWhole(Path("INDICE.PRG.bak"), "original").ok());
  EXPECT_EQ(Content("INDICE.PRG.bak"), "original");

  Status again = files().CreateWhole(Path("INDICE.PRG.bak"), "other");
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().kind, ErrorKind::kExists);
  EXPECT_EQ(Content("INDICE.PRG.bak"), "original");

  Status in_missing_folder = files().CreateWhole(Path("nodir/INDICE.PRG.bak"), "x");
  ASSERT_FALSE(in_missing_folder.ok());
  EXPECT_EQ(in_missing_folder.error().kind, ErrorKind::kNotFound);
  EXPECT_FALSE(files().IsFile(Path("nodir/INDICE.PRG.bak")));
}

// The repair's replacement under the index's lock: the file is replaced whole and the open file
// closed. Another open of the file made before, waiting for the lock, then works on the new
// file: it reads the new content, and what it writes is in the file at the path. A system that
// cannot replace a file another open holds refuses instead, and the file stays as it was.
TEST_P(FilesContractTest, ReplaceAndCloseHandsTheLockOverToTheNewFile) {
  ASSERT_TRUE(files().ReplaceWhole(Path("INDICE.PRG"), "old old old ").ok());
  auto repair = files().OpenRecordFile(Path("INDICE.PRG"));
  // Opened before the replacement, so it refers to the old file of 12 bytes until its
  // LockExclusive below finds the new one.
  auto waiting = files().OpenRecordFile(Path("INDICE.PRG"));
  ASSERT_TRUE(repair.ok() && waiting.ok());
  ASSERT_TRUE((*repair)->LockExclusive(std::chrono::milliseconds(0)).ok());

  Status replaced = (*repair)->ReplaceAndClose("new");
  if (!replaced.ok()) {
    EXPECT_EQ(replaced.error().kind, ErrorKind::kAccessDenied) << replaced.error().reason;
    EXPECT_EQ(Content("INDICE.PRG"), "old old old ");
    return;
  }
  EXPECT_EQ(Content("INDICE.PRG"), "new");
  ASSERT_TRUE((*waiting)->LockExclusive(std::chrono::milliseconds(0)).ok());  // released
  EXPECT_EQ((*waiting)->Size(), 3u);
  char three[3];
  ASSERT_TRUE((*waiting)->Read(0, three).ok());
  EXPECT_EQ(std::string(three, 3), "new");
  // Offset 3 equals Size(), so this write grows the file to 5 bytes; made to the old file, it
  // would leave "new" at the path.
  ASSERT_TRUE((*waiting)->Write(3, std::string_view("+1")).ok());
  ASSERT_TRUE((*waiting)->Close().ok());
  EXPECT_EQ(Content("INDICE.PRG"), "new+1");
}

TEST_P(FilesContractTest, ReplaceAndCloseAloneReplacesTheFileWhole) {
  ASSERT_TRUE(files().ReplaceWhole(Path("INDICE.PRG"), std::string(4100, 'o')).ok());
  auto file = files().OpenRecordFile(Path("INDICE.PRG"));
  ASSERT_TRUE(file.ok());
  ASSERT_TRUE((*file)->LockExclusive(std::chrono::milliseconds(0)).ok());
  // No other open holds the file, so unlike in the test above no backend may refuse. The call
  // closes the open file, which is not used again.
  ASSERT_TRUE((*file)->ReplaceAndClose("shorter").ok());
  // 7 bytes replace 4100, so a leftover tail of the old content would show.
  EXPECT_EQ(Content("INDICE.PRG"), "shorter");
  // The lock went with the close.
  auto next = files().OpenRecordFile(Path("INDICE.PRG"));
  ASSERT_TRUE(next.ok());
  EXPECT_TRUE((*next)->LockExclusive(std::chrono::milliseconds(0)).ok());
  EXPECT_TRUE((*next)->Close().ok());
}

}  // namespace
}  // namespace vexa::platform::test
