// Whole imports on each row of testing/system_row.h: the row's vexa on a scratch host laid out
// as sample/host, with the row's stand-in editor as the host's editor on a real (normally
// virtual) display. The editor's log, INDICE.PRG, TPA.INI and vexa's standard error show what
// happened; the boxes vexa shows are answered on the display, as an operator would.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "testing/display.h"
#include "testing/expected_runs.h"
#include "testing/file_events.h"
#include "testing/host_under_test.h"
#include "testing/x11_windows.h"

namespace vexa {
namespace {

namespace fs = std::filesystem;
using std::chrono::minutes;
using std::chrono::seconds;
using test::HostUnderTest;
using test::Join;
using test::OpenKeysOf;
using test::ReadBytes;
using test::RecoveredOf;
using test::SampleNamesWith;
using test::SavedKeysOf;
using test::SavedRunOf;
using test::TextLines;

class ImportEndToEndTest : public ::testing::TestWithParam<test::SystemRow> {
 protected:
  void SetUp() override {
    VEXA_PLACE_ROW_OR_SKIP(GetParam(), placed_);
    VEXA_SKIP_WITHOUT_X_DISPLAY();
    Fresh(1);
  }
  void TearDown() override {
    if (host_) test::ReleaseModifiers();
  }

  // A fresh scratch host in editor mode mode, the stand-in installed.
  void Fresh(int mode) {
    test::ReleaseModifiers();
    host_.reset();
    host_ = std::make_unique<HostUnderTest>(*placed_);
    host_->InstallEditor();
    host_->SetEditorMode(mode);
  }

  std::vector<std::string> Log() const { return TextLines(host_->editor_log()); }

  // vexa 3BRACKET, the stand-in failing the identifiers of fail (see the stand-ins).
  int Import(const std::string& fail) {
    return host_->Run("vexa", {"3BRACKET"}, {{"STANDIN_EDITOR_FAIL", fail}});
  }

  // The index holds the sample's records and 3BRACKET's, and vexa-index finds it whole.
  void ExpectTheRecord() {
    EXPECT_EQ(test::IndexNames(ReadBytes(host_->index())), SampleNamesWith({"3BRACKET"}));
    EXPECT_EQ(host_->Run("vexa-index", {"check"}), 0);
  }

  std::optional<test::PlacedRow> placed_;
  std::unique_ptr<HostUnderTest> host_;  // made once the test is not skipped
};

// The editor shown (0) and hidden (1): opened, its title checked, saved and closed.
TEST_P(ImportEndToEndTest, ImportOpensAndSavesTheProgramInTheEditor) {
  for (const int mode : {0, 1}) {
    SCOPED_TRACE("HideW90= " + std::to_string(mode));
    Fresh(mode);
    ASSERT_EQ(Import(""), 0);
    EXPECT_EQ(Log(), SavedRunOf("3BRACKET"));
    ExpectTheRecord();
    EXPECT_EQ(ReadBytes(host_->ini()), HostUnderTest::SettingsAfterAnImport(mode));
  }
}

// The hidden editor's first title check fails: the recovery keys close it, and a second pass
// with the editor shown saves the program.
TEST_P(ImportEndToEndTest, FailedTitleCheckIsRecoveredByASecondPass) {
  ASSERT_EQ(Import("3BRACKET:1"), 0);
  EXPECT_EQ(
      Log(),
      Join({{"start"}, OpenKeysOf("3BRACKET"), RecoveredOf("3BRACKET"), SavedRunOf("3BRACKET")}));
  ExpectTheRecord();
  EXPECT_EQ(ReadBytes(host_->ini()), HostUnderTest::SettingsAfterAnImport(1));
}

// The shown editor's title check fails: the editor stays for the operator, who closes it
// (Alt+F4, as a user would); the program was not saved: status 6, the index updated, the
// settings put back.
TEST_P(ImportEndToEndTest, FailedCheckInTheShownEditorIsLeftToTheOperator) {
  Fresh(0);
  std::unique_ptr<platform::Process> vexa =
      host_->Start("vexa", {"3BRACKET"}, {{"STANDIN_EDITOR_FAIL", "3BRACKET"}});
  ASSERT_TRUE(vexa);
  const bool failed = test::WaitForFiles(
      host_->host(),
      [&] {
        const std::vector<std::string> log = Log();
        return std::find(log.begin(), log.end(), "open failed 3BRACKET") != log.end();
      },
      minutes(1));
  EXPECT_TRUE(failed) << "the editor did not fail its open";
  EXPECT_TRUE(test::KeyToWindow("Cannot open 3BRACKET", "alt+F4", minutes(1)));
  EXPECT_EQ(HostUnderTest::WaitWithin(*vexa, minutes(2)), 6);
  EXPECT_EQ(
      Log(),
      Join({{"start"}, OpenKeysOf("3BRACKET"), {"open failed 3BRACKET", "key alt+F4", "close"}}));
  ExpectTheRecord();
  EXPECT_EQ(ReadBytes(host_->ini()), HostUnderTest::SettingsAfterAnImport(0));
}

// A second instance for the same installation while the first one shows its window: it ends
// at once with status 5 and writes nothing.
TEST_P(ImportEndToEndTest, ASecondInstanceEndsWithItsStatusWritingNothing) {
  std::unique_ptr<platform::Process> first = host_->Start("vexa", {});
  ASSERT_TRUE(first);
  EXPECT_TRUE(test::WaitForWindow("^(About )?Vexa$", minutes(1)));
  const std::string settings = ReadBytes(host_->ini());
  const std::string index = ReadBytes(host_->index());

  EXPECT_EQ(host_->Run("vexa", {"3BRACKET"}), 5);

  EXPECT_EQ(ReadBytes(host_->ini()), settings);
  EXPECT_EQ(ReadBytes(host_->index()), index);
  // The first one is cut off: it waits for its operator.
  (void)HostUnderTest::WaitWithin(*first, std::chrono::milliseconds(0));
}

// A settings file that cannot be written: -INIT5 reports it in a box named Vexa (answered with
// Return) and ends with status 8; the file is as it was.
TEST_P(ImportEndToEndTest, AReadOnlySettingsFileIsReportedAndLeftAsItWas) {
  fs::permissions(host_->ini(),
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const std::string before = ReadBytes(host_->ini());
  std::unique_ptr<platform::Process> vexa = host_->Start("vexa", {"-INIT5"});
  ASSERT_TRUE(vexa);
  EXPECT_TRUE(test::KeyToWindowUntilTheEnd(*vexa, "^Vexa$", "Return", minutes(1)));
  EXPECT_EQ(HostUnderTest::WaitWithin(*vexa, seconds(10)), 8);
  EXPECT_EQ(ReadBytes(host_->ini()), before);
}

// The index repaired while an import waits for its lock: a program of this machine holds an
// fcntl lock of the whole damaged index (one torn byte too many), the import opens it and
// waits; the repaired index is renamed over the damaged one and the lock released, as
// vexa-index repair --write does it. The import must find that the file it locked is no longer
// the index and update the repaired one: exit 0, not the damage report (status 4).
TEST_P(ImportEndToEndTest, AnIndexRepairedWhileTheImportWaitsForItsLockIsUpdated) {
  const fs::path repaired = host_->index().string() + ".repaired";
  fs::copy_file(host_->index(), repaired);
  std::ofstream(host_->index(), std::ios::binary | std::ios::app) << 'x';
  const int held = open(host_->index().c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(lockf(held, F_TLOCK, 0), 0);
  // Only the import opens the index from here on (no read of it here: closing any descriptor of
  // the file would let go of the lock).
  test::FileWatch opened(host_->index(), IN_OPEN);
  ASSERT_TRUE(opened.ok());
  std::unique_ptr<platform::Process> vexa = host_->Start("vexa", {"3BRACKET"});
  ASSERT_TRUE(vexa);
  const bool waiting = opened.WaitUntil(std::chrono::steady_clock::now() + minutes(1));
  std::this_thread::sleep_for(seconds(1));  // into its wait for the lock
  const bool replaced = std::rename(repaired.c_str(), host_->index().c_str()) == 0;
  close(held);

  EXPECT_TRUE(waiting) << "the import did not open the index";
  EXPECT_TRUE(replaced);
  EXPECT_EQ(HostUnderTest::WaitWithin(*vexa, minutes(3)), 0);
  ExpectTheRecord();
}

// vexa @LIST: each program's outcome on standard error, one line each; the boxes vexa shows
// answered in turn with the keys given.
class BatchEndToEndTest : public ImportEndToEndTest {
 protected:
  int Batch(const std::string& lines, const std::string& fail,
            const std::vector<std::string>& answers) {
    std::unique_ptr<platform::Process> vexa = host_->Start(
        "vexa", {host_->ListArgument(lines)}, {{"STANDIN_EDITOR_FAIL", fail}}, errors());
    if (vexa == nullptr) return -1;
    for (const std::string& key : answers) {
      EXPECT_TRUE(test::KeyToWindow("^Vexa$", key, minutes(2))) << "no box to answer with " << key;
    }
    return HostUnderTest::WaitWithin(*vexa, minutes(5)).value_or(-1);
  }
  fs::path errors() const { return host_->scratch() / "errors.txt"; }
  // The outcome lines on standard error (without what the toolkit or Wine write there).
  std::vector<std::string> Outcomes() const {
    std::vector<std::string> outcomes;
    for (const std::string& line : TextLines(errors())) {
      if (line.find(" (line ") != std::string::npos) outcomes.push_back(line);
    }
    return outcomes;
  }
};

// Three programs, the middle one failing its title check in the hidden editor: the recovery
// keys close it, and the question "Binary Processing was stopped at 1FLANGE" decides whether
// the third is opened in a shown editor: No (its N key, the same on every row) or Yes (Return).
TEST_P(BatchEndToEndTest, TheMiddleProgramFailsItsCheckAndTheAnswerDecides) {
  const std::string failed = "editor failed: imported, but the editor did not open and save it";
  for (const bool go_on : {false, true}) {
    SCOPED_TRACE(go_on ? "Yes" : "No");
    Fresh(1);
    ASSERT_EQ(Batch("3BRACKET\r\n1FLANGE\r\n7\r\n", "1FLANGE", {go_on ? "Return" : "n"}), 6);
    std::vector<std::string> expected =
        Join({{"start"}, SavedKeysOf("3BRACKET"), OpenKeysOf("1FLANGE"), RecoveredOf("1FLANGE")});
    if (go_on) expected = Join({expected, SavedRunOf("7")});
    EXPECT_EQ(Log(), expected);
    EXPECT_EQ(Outcomes(),
              (std::vector<std::string>{
                  "3BRACKET (line 1): imported and saved", "1FLANGE (line 2): " + failed,
                  go_on ? "7 (line 3): imported and saved" : "7 (line 3): " + failed}));
    EXPECT_EQ(test::IndexNames(ReadBytes(host_->index())), SampleNamesWith({"3BRACKET", "7"}));
    EXPECT_EQ(ReadBytes(host_->ini()), HostUnderTest::SettingsAfterAnImport(1));
  }
}

// A source that cannot be read is left out; the others are imported and saved in one editor run,
// and the box at the end names the one left out.
TEST_P(BatchEndToEndTest, AMissingSourceIsLeftOutAndTheOthersAreImported) {
  ASSERT_EQ(Batch("; job 17\r\n3BRACKET\r\n3MISSING\r\n7\r\n", "", {"Return"}), 10);
  EXPECT_EQ(Log(),
            Join({{"start"}, SavedKeysOf("3BRACKET"), SavedKeysOf("7"), {"key alt+F4", "close"}}));
  EXPECT_EQ(Outcomes(),
            (std::vector<std::string>{"3BRACKET (line 2): imported and saved",
                                      "3MISSING (line 3): source error: File Error  (53)  3MISSING",
                                      "7 (line 4): imported and saved"}));
  EXPECT_EQ(test::IndexNames(ReadBytes(host_->index())), SampleNamesWith({"3BRACKET", "7"}));
  EXPECT_EQ(ReadBytes(host_->ini()), HostUnderTest::SettingsAfterAnImport(1));
}

std::string RowName(const ::testing::TestParamInfo<test::SystemRow>& row) { return row.param.name; }

INSTANTIATE_TEST_SUITE_P(Rows, ImportEndToEndTest, ::testing::ValuesIn(test::SystemRows()),
                         RowName);
INSTANTIATE_TEST_SUITE_P(Rows, BatchEndToEndTest, ::testing::ValuesIn(test::SystemRows()), RowName);

}  // namespace
}  // namespace vexa
