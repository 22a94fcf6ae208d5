// The import form of start-up against the in-memory platform: which files are touched, in
// which order, and how each failure ends the run.

#include <gtest/gtest.h>

#include "index/index_redo.h"

#include <algorithm>

#include "app/startup.h"
#include "index/index_record.h"
#include "platform/fake/fake_platform.h"
#include "platform/fake/faulty_files.h"

namespace vexa {
namespace {

using platform::fake::EventsOf;

using platform::fake::Event;
using platform::fake::FakeFileSystem;
using platform::fake::FakePlatform;
using platform::fake::FileCall;
using platform::fake::FileCalled;
using platform::fake::MessageShown;
using platform::fake::ProcessStarted;

constexpr const char* kIni = "C:\\Winner90\\TPA.INI";
constexpr const char* kIndex = "C:\\Winner90\\mod1\\sorg\\INDICE.PRG";
// The source of 3BRACKET: below DIRSOR and SRG, the first character of the id names the folder and
// the rest names the file.
constexpr const char* kSource = "D:\\CNC\\SRG\\3\\BRACKET";
// DIRSOR lacks its closing backslash, so each run over these settings needs BeginImport to add it.
// FileIn and FileOut hold values so that their blanking shows; Exec, LastUp and PincoPalla are
// missing, so the runs also cover keys that are not there yet.
constexpr const char* kSettings =
    "[CNC90]\r\nDIRSOR=D:\\CNC\r\n"
    "[edigraf-exec]\r\nFileIn=C:\\IN.TXT\r\nFileOut=C:\\OUT.TXT\r\n"
    "[VEXA]\r\nHideW90=1\r\n";

// A test may call Run several times. Each call builds a new Context over the same fake_, so files
// and logged events carry over; a test that counts events per run clears the log first.
class ImportTest : public ::testing::Test {
 protected:
  ImportTest() {
    fake_.files.Put(kIni, kSettings);
    fake_.files.Put(kSource, "G150 (BRACKET 7)\r\nG71 X120.5 Y80 Z12\r\nG81 R2 Z-14\r\n");
    // The editor run that ends an import finds the editor showing the program.
    fake_.desktop.front_title = "Edigraf - Program 3BRACKET";
    // Only the folder exists, not INDICE.PRG, so a first import has to create the index.
    fake_.files.AddDirectory("C:\\Winner90\\mod1\\sorg");
  }
  int Run(std::string_view command = "3bracket") { return Run(command, fake_.files); }
  // Lets a test put a failing layer between the program and fake_.files. What gets through still
  // lands in fake_, where the checks look for it.
  int Run(std::string_view command, platform::FileSystem& files) {
    ctx_ = std::make_unique<Context>(fake_.View(files));
    StartupOutcome outcome = RunStartup(*ctx_, command);
    // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
    // returns a value.
    EXPECT_FALSE(outcome.interactive);
    return outcome.exit_status;
  }
  // Whether a file call of this kind was made on path.
  bool Called(FileCall call, std::string_view path) {
    // The log holds paths in the form Key gives them, so the path needs the same conversion or the
    // comparison would miss the call.
    const Event called = FileCalled{call, FakeFileSystem::Key(path)};
    return std::find(fake_.log.begin(), fake_.log.end(), called) != fake_.log.end();
  }
  bool EditorStarted() {
    return std::any_of(fake_.log.begin(), fake_.log.end(), platform::fake::Is<ProcessStarted>);
  }

  FakePlatform fake_;
  // Declared after fake_ so that it is destroyed first: the context works with the services of
  // fake_.
  std::unique_ptr<Context> ctx_;
};

TEST_F(ImportTest, ScansIndexesAndHandsTheProgramToTheEditor) {
  ASSERT_EQ(Run(), kExitOk);
  EXPECT_TRUE(Called(FileCall::kOpenInput, kSource));

  std::string index = fake_.files.Get(kIndex).value_or("");
  // Fatal, because the view below spans a whole record and a shorter index would be read past its
  // end.
  ASSERT_EQ(index.size(), 82U);
  const IndexRecord record = DecodeIndexRecord(RecordView(index.data(), kIndexRecordSize));
  // The name field is padded with blanks to 12 characters. The description is longer than its
  // text, so only the 9 characters from the G150 line are compared; M comes from G71, and 120.5 is
  // exact in binary, so comparing floats with == holds.
  EXPECT_EQ(record.EntryName, "3BRACKET    ");
  EXPECT_EQ(record.EntryDescription.substr(0, 9), "BRACKET 7");
  EXPECT_EQ(record.EntryUnits, 'M');
  EXPECT_EQ(record.EntrySizeX, 120.5F);
  // The editor opened the program by its identifier.
  ASSERT_FALSE(fake_.desktop.sent.empty());
  EXPECT_EQ(fake_.desktop.sent[0].keys, "^oYN+{TAB}3BRACKET");
  // Blanked keys stay in place, and new keys join the end of their section. DIRSOR still has no
  // closing backslash: BeginImport adds it only to its own copy.
  EXPECT_EQ(fake_.files.Get(kIni),
            "[CNC90]\r\nDIRSOR=D:\\CNC\r\n"
            "[edigraf-exec]\r\nFileIn=\r\nFileOut=\r\nExec=0\r\n"
            "[VEXA]\r\nHideW90= 1\r\nLastUp=0\r\n"
            // The editor run blanked PincoPalla and, as it was missing, removed it again.
            "[edigraf-edit]\r\n");
}

TEST_F(ImportTest, TouchesTheFilesInOrder) {
  ASSERT_EQ(Run(), kExitOk);
  // Settings reads are interleaved; the writes and opens keep this order.
  std::vector<Event> touched;
  for (const Event& event : fake_.log) {
    // The list ends before the first write into the index. That the redo record is its last entry
    // shows that the record is stored before the index changes.
    if (std::holds_alternative<platform::fake::RecordWritten>(event)) break;
    const auto* file = std::get_if<FileCalled>(&event);
    if (file == nullptr || file->call != FileCall::kRead) touched.push_back(event);
  }
  const std::string ini = FakeFileSystem::Key(kIni);
  const std::string index = FakeFileSystem::Key(kIndex);
  // The three settings writes before the scan are start-up's store of HideW90, then FileIn and
  // FileOut from BeginImport. The index is opened only after the source has been read.
  EXPECT_EQ(touched, (std::vector<Event>{
                         FileCalled{FileCall::kReplace, ini}, FileCalled{FileCall::kReplace, ini},
                         FileCalled{FileCall::kReplace, ini},
                         FileCalled{FileCall::kOpenInput, FakeFileSystem::Key(kSource)},
                         FileCalled{FileCall::kOpenRecord, index},
                         platform::fake::RecordLocked{index, std::chrono::seconds(10)},
                         // Whether an update was cut, then the new one's redo record.
                         FileCalled{FileCall::kOpenInput, FakeFileSystem::Key(RedoPath(kIndex))},
                         FileCalled{FileCall::kReplace, FakeFileSystem::Key(RedoPath(kIndex))}}));
  // The index is closed before the editor run starts the editor.
  auto closed =
      std::find(fake_.log.begin(), fake_.log.end(), Event(platform::fake::RecordClosed{index}));
  auto started =
      std::find_if(fake_.log.begin(), fake_.log.end(), platform::fake::Is<ProcessStarted>);
  // A close that never happened would give end() and fail here. A start that never happened would
  // give end() as well and pass, so the next line checks for it.
  EXPECT_LT(closed, started);
  EXPECT_NE(started, fake_.log.end());
}

TEST_F(ImportTest, UnreadableSourceIsReportedAndLeavesTheIndexAlone) {
  fake_.files.AddDirectory(kSource);
  EXPECT_EQ(Run(), kExitScanError);
  ASSERT_EQ(EventsOf<MessageShown>(fake_.log).size(), 1U);
  EXPECT_EQ(EventsOf<MessageShown>(fake_.log)[0].text, "File Error  (75)  3BRACKET");
  EXPECT_EQ(EventsOf<MessageShown>(fake_.log)[0].caption, "Vexa");
  // RunImport returns before UpdateProgramIndex, so a partly filled header can't reach the index.
  EXPECT_FALSE(Called(FileCall::kOpenRecord, kIndex));
  EXPECT_FALSE(EditorStarted());
}

TEST_F(ImportTest, EveryUnreadableSourceIsReportedWithItsNumber) {
  struct Case {
    ErrorKind kind;
    std::string text;
  };
  // The number follows from the kind of error alone; the reason text given to FailPath does not
  // appear in the message.
  const Case cases[] = {
      {ErrorKind::kNotFound, "File Error  (53)  3BRACKET"},
      {ErrorKind::kIsDirectory, "File Error  (75)  3BRACKET"},
      {ErrorKind::kAccessDenied, "File Error  (70)  3BRACKET"},
      {ErrorKind::kIo, "File Error  (57)  3BRACKET"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    fake_.log.clear();
    platform::fake::FaultyFileSystem faulty(fake_.files);
    // Only the source fails. The settings writes before it go through, so the run gets as far as
    // the scan.
    faulty.FailPath(kSource, {c.kind, "reason"});
    EXPECT_EQ(Run("3bracket", faulty), kExitScanError);
    ASSERT_EQ(EventsOf<MessageShown>(fake_.log).size(), 1U);
    EXPECT_EQ(EventsOf<MessageShown>(fake_.log)[0].text, c.text);
    EXPECT_EQ(EventsOf<MessageShown>(fake_.log)[0].caption, "Vexa");
    EXPECT_EQ(EventsOf<MessageShown>(fake_.log)[0].style,
              platform::box::kExclamation | platform::box::kOkOnly);
  }
}

TEST_F(ImportTest, TheEditorGetsTheIdWithoutTrailingBlanks) {
  // After the 3, the command leaves BRACKET and two blanks, nine characters, so one blank survives
  // the cut. Only QueueEntry trims the id; the scan gets it with its blanks.
  fake_.files.Put("D:\\CNC\\SRG\\3\\BRACKET ", "G81\r\n");  // the name cut to 8 characters
  ASSERT_EQ(Run("3bracket  "), kExitOk);
  ASSERT_FALSE(fake_.desktop.sent.empty());
  EXPECT_EQ(fake_.desktop.sent[0].keys, "^oYN+{TAB}3BRACKET");
}

TEST_F(ImportTest, MissingSourceNamesTheWholeProgramId) {
  EXPECT_EQ(Run("3missingprogram"), kExitScanError);
  ASSERT_EQ(EventsOf<MessageShown>(fake_.log).size(), 1U);
  // The file name is cut to 8 characters, but the report is made from the uncut id.
  EXPECT_EQ(EventsOf<MessageShown>(fake_.log)[0].text, "File Error  (53)  3MISSINGPROGRAM");
}

TEST_F(ImportTest, IndexFailuresEndTheImportWithTheirOwnStatus) {
  platform::fake::FaultyFileSystem faulty(fake_.files);
  // The scan succeeds and the failure comes with the index. RunImport shows no message of its own
  // for it, so the single box must carry both the file name and the reason.
  faulty.FailPath(kIndex, {ErrorKind::kAccessDenied, "Permission denied"});
  EXPECT_EQ(Run("3bracket", faulty), kExitIndexIoError);
  ASSERT_EQ(EventsOf<MessageShown>(fake_.log).size(), 1U);
  EXPECT_NE(EventsOf<MessageShown>(fake_.log)[0].text.find("INDICE.PRG"), std::string::npos);
  EXPECT_NE(EventsOf<MessageShown>(fake_.log)[0].text.find("Permission denied"), std::string::npos);
}

TEST_F(ImportTest, DamagedIndexIsReportedAndTheImportGoesOn) {
  // 83 is one byte more than a whole record of 82, so the length is no multiple of 82. Unlike an
  // index that can't be opened, this one does not end the import: the status is kept and returned
  // after the editor run.
  fake_.files.Put(kIndex, std::string(83, 'x'));
  EXPECT_EQ(Run(), kExitIndexDamaged);
  EXPECT_EQ(fake_.files.Get(kIndex), std::string(83, 'x'));
  EXPECT_TRUE(EditorStarted());  // the editor run goes on
  ASSERT_EQ(EventsOf<MessageShown>(fake_.log).size(), 1U);
  EXPECT_EQ(EventsOf<MessageShown>(fake_.log)[0].text,
            "!!! PROBLEM DETECTED WITH INDICE.PRG FILE !!!");
}

TEST_F(ImportTest, MissingSourceFolderSettingPointsAtTheDriveRoot) {
  fake_.files.Put(kIni, "[VEXA]\r\nHideW90= 0\r\n");
  // An empty DIRSOR becomes a lone backslash, which gives \SRG\3\BRACKET.
  fake_.files.Put("\\SRG\\3\\BRACKET", "G70 X1\r\n");
  EXPECT_EQ(Run(), kExitOk);
  EXPECT_TRUE(Called(FileCall::kOpenInput, "\\SRG\\3\\BRACKET"));
  // G70 in this file gives I. The fixture's source is still there and has G71, so an M would mean
  // that the wrong file was scanned.
  EXPECT_EQ(fake_.files.Get(kIndex)->substr(index_field::kUnitsOffset, 1), "I");
}

TEST_F(ImportTest, NameNoFileMayHaveIsRefusedBeforeAnythingIsWritten) {
  struct Case {
    std::string command;
    // The texts show the name in upper case, as the import takes it. The carriage return appears
    // as \x0D within the name and as decimal 13 in the reason.
    const char* text;
  } cases[] = {
      {"3a\rb",
       "The program name 3A\\x0DB cannot be imported: a file name cannot hold the control "
       "character 13"},
      {"3../../x",
       "The program name 3../../X cannot be imported: a file name cannot hold the character "
       "\"/\""},
      {"3bracket|x",
       "The program name 3BRACKET|X cannot be imported: a file name cannot hold the character "
       "\"|\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    // The whole log is compared below, so events left by the previous command would fail the
    // check.
    fake_.log.clear();
    EXPECT_EQ(Run(c.command), kExitFailure);
    // The report is all that happens: no settings read or write, no scan, no index.
    EXPECT_EQ(
        fake_.log,
        (platform::fake::EventLog{MessageShown{"Vexa", c.text, platform::box::kExclamation}}));
    EXPECT_EQ(fake_.files.Get(kIni), kSettings);
    EXPECT_FALSE(fake_.files.Get(kIndex).has_value());
  }
}

}  // namespace
}  // namespace vexa
