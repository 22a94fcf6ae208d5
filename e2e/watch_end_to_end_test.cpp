// vexa-watch on each row of testing/system_row.h: the row's vexa-watch on a scratch host laid
// out as sample/host, with the row's stand-in editor (hidden) as the host's editor on a real
// (normally virtual) display, watching D:\IMPORT. INDICE.PRG, the import folder and the
// watcher's log show what happened.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/exit_status.h"
#include "testing/display.h"
#include "testing/expected_runs.h"
#include "testing/file_events.h"
#include "testing/host_under_test.h"
#include "testing/x11_windows.h"

namespace vexa {
namespace {

namespace fs = std::filesystem;
using std::chrono::minutes;
using test::HostUnderTest;
using test::ReadBytes;

constexpr const char* kBracketStart = "G150 (BRACKET 7)\r\n";
constexpr const char* kBracketRest = "G71 X120.5 Y80 Z12\r\nG0 X0\r\n";
constexpr const char* kFlange = "G150 (FLANGE)\r\nG70 X4 Y4 Z1\r\n";
constexpr const char* kSeven = "G150 (SEVEN)\r\nP1\r\n";

void Write(const fs::path& path, std::string_view content, std::ios::openmode mode = {}) {
  std::ofstream(path, std::ios::binary | mode) << content;
}

class WatchEndToEndTest : public ::testing::TestWithParam<test::SystemRow> {
 protected:
  void SetUp() override {
    VEXA_PLACE_ROW_OR_SKIP(GetParam(), placed_);
    VEXA_SKIP_WITHOUT_X_DISPLAY();
    test::ReleaseModifiers();
    host_ = std::make_unique<HostUnderTest>(*placed_);
    host_->InstallEditor();
    host_->SetEditorMode(1);
    fs::create_directory(folder());
  }
  void TearDown() override {
    if (host_) test::ReleaseModifiers();
  }

  // The import folder: D:\IMPORT.
  fs::path folder() const { return host_->drive_d() / "IMPORT"; }
  // The import folder as the row's vexa-watch is given it on its command line.
  std::string FolderArgument() const { return host_->windows() ? "D:\\IMPORT" : folder().string(); }
  fs::path log() const { return host_->host() / "VEXA-WATCH.LOG"; }
  bool LogHolds(const std::string& text) const {
    return ReadBytes(log()).find(text) != std::string::npos;
  }
  // Waits at most limit for the log to hold text.
  bool WaitForLog(const std::string& text, std::chrono::milliseconds limit) const {
    return test::WaitForFiles(
        host_->host(), [&] { return LogHolds(text); }, limit);
  }
  // The files left in the import folder (refused/ aside).
  std::vector<std::string> Left() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder())) {
      if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // 3BRACKET and 7 added to the sample's index, 1FLANGE's record replaced.
  void ExpectImported() const {
    EXPECT_EQ(test::IndexNames(ReadBytes(host_->index())),
              test::SampleNamesWith({"3BRACKET", "7"}));
    EXPECT_EQ(host_->Run("vexa-index", {"check"}), 0);
    EXPECT_EQ(ReadBytes(host_->drive_d() / "CNC" / "SRG" / "1" / "FLANGE"), kFlange);
    EXPECT_EQ(ReadBytes(host_->drive_d() / "CNC" / "SRG" / "00" / "7"), kSeven);
  }

  // Opens the icon's menu with a right click on the icon, as an operator does, and clicks its
  // item (counted from 0). Under Wine the notification area is the "Wine System Tray" window,
  // whose first place holds the watcher's icon, the only one; the menu is the watcher's only
  // window larger than a dot, its items of one height. Whether the item was clicked.
  bool ChooseFromTheIconsMenu(int item) const {
    constexpr int kMenuItems = 4;  // open the folder, open the log, pause or resume, quit
    const std::string tray = "--name 'Wine System Tray'";
    const std::string menu = "--class 'vexa-watch.exe'";
    const std::optional<test::ScreenBox> icons = test::WaitForWindowBox(tray, minutes(1));
    // A menu chosen from a moment ago is gone first.
    if (!icons || !test::WaitForNoWindow(menu, minutes(1))) return false;
    // A click that comes before the icon is there opens nothing: the icon is clicked again.
    const auto deadline = std::chrono::steady_clock::now() + minutes(1);
    std::optional<test::ScreenBox> shown;
    while (!shown && std::chrono::steady_clock::now() < deadline) {
      test::ClickAt(icons->x + icons->height / 2, icons->y + icons->height / 2, 3);
      shown = test::WaitForWindowBox(menu, std::chrono::seconds(10));
    }
    if (!shown) return false;
    return test::ClickAt(shown->x + shown->width / 2,
                         shown->y + shown->height * (2 * item + 1) / (2 * kMenuItems), 1);
  }

  std::optional<test::PlacedRow> placed_;
  std::unique_ptr<HostUnderTest> host_;
};

// --once with three programs, one of them still being written when the watcher first sees it,
// and a name that cannot be a program.
TEST_P(WatchEndToEndTest, OnceImportsTheSettledFilesAndRefusesAName) {
  Write(folder() / "1flange.nc", kFlange);
  Write(folder() / "7.tap", kSeven);
  Write(folder() / "@list.nc", "G0\r\n");  // '@' first: a list, not a program
  Write(folder() / "3bracket.nc", kBracketStart);

  std::unique_ptr<platform::Process> watch =
      host_->Start("vexa-watch", {"--once", "--settle", "2", FolderArgument()});
  ASSERT_TRUE(watch);
  // The writer finishes the file once the watcher looks at the folder, within its settle time.
  ASSERT_TRUE(WaitForLog("Taking what ", minutes(2))) << ReadBytes(log());
  Write(folder() / "3bracket.nc", kBracketRest, std::ios::app);
  const std::optional<int> status = HostUnderTest::WaitWithin(*watch, minutes(4));
  ASSERT_TRUE(status.has_value()) << "vexa-watch --once did not end";
  EXPECT_EQ(*status, kExitSomeNotImported) << ReadBytes(log());

  ExpectImported();
  EXPECT_EQ(ReadBytes(host_->drive_d() / "CNC" / "SRG" / "3" / "BRACKET"),
            std::string(kBracketStart) + kBracketRest)
      << "taken only once complete";
  EXPECT_EQ(Left(), std::vector<std::string>{});
  EXPECT_EQ(ReadBytes(folder() / "refused" / "@list.nc"), "G0\r\n");
  EXPECT_TRUE(LogHolds("imported 3bracket.nc as program 3BRACKET: imported and saved"))
      << ReadBytes(log());
}

// The resident watcher (folder from WatchFolder) killed once it took the first file, then
// started again: nothing is lost, and the index is the one a run without the kill gives.
TEST_P(WatchEndToEndTest, AKillLosesNoFileAndARestartImportsEveryOne) {
  std::string settings = ReadBytes(host_->ini());
  settings.replace(settings.find("[VEXA]\r\n"), 8, "[VEXA]\r\nWatchFolder=D:\\IMPORT\r\n");
  Write(host_->ini(), settings);
  std::unique_ptr<platform::Process> watch = host_->Start("vexa-watch", {"--settle", "1"});
  ASSERT_TRUE(watch);
  ASSERT_TRUE(WaitForLog("Watching ", minutes(2))) << ReadBytes(log());
  Write(folder() / "3BRACKET.NC", std::string(kBracketStart) + kBracketRest);
  Write(folder() / "1FLANGE.NC", kFlange);
  Write(folder() / "7", kSeven);
  ASSERT_TRUE(WaitForLog("taken ", minutes(2))) << ReadBytes(log());
  kill(static_cast<pid_t>(watch->Id()), SIGKILL);
  (void)watch->Wait();
  // An editor that the killed watcher may have started goes with it, as at a power cut. On
  // Linux it runs by the host path's place in the prefix (dosdevices/c:/Winner90/Edigraf.exe),
  // so it is matched by the prefix and its name; one that the watcher was starting as it was
  // killed may come a moment later, so it is looked for until none is seen twice in a row. Left
  // running, it would hold the test's output open and so the test itself, long after its end.
  const std::string editor =
      host_->windows() ? "Winner90.Edigraf.exe" : host_->prefix().string() + "/.*Edigraf\\.exe";
  const auto editors_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (int none_seen = 0; none_seen < 2 && std::chrono::steady_clock::now() < editors_deadline;) {
    auto pkill = host_->StartCommand({"/usr/bin/pkill", "-KILL", "-f", editor});
    const std::optional<int> pkilled =
        pkill ? HostUnderTest::WaitWithin(*pkill, std::chrono::seconds(10)) : std::nullopt;
    none_seen = pkilled == 1 ? none_seen + 1 : 0;  // 1: no process matched
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }

  // Every file is still in the folder or imported.
  for (const std::string& name : Left()) {
    EXPECT_TRUE(name == "3BRACKET.NC" || name == "1FLANGE.NC" || name == "7") << name;
  }
  const int status =
      host_->Run("vexa-watch", {"--once", "--settle", "1"}, {}, {}, std::chrono::minutes(4));
  EXPECT_EQ(status, 0) << ReadBytes(log());
  ExpectImported();
  EXPECT_EQ(Left(), std::vector<std::string>{});
}

// The icon's menu under Wine, clicked as an operator clicks it: Pause keeps a file that lands
// in the folder, Resume takes it at once, Quit ends the watcher as Ctrl+C does. Linux shows no
// icon.
TEST_P(WatchEndToEndTest, TheIconsMenuPausesResumesAndQuits) {
  if (!host_->windows()) GTEST_SKIP() << "vexa-watch shows no notification-area icon on Linux";
  constexpr int kPauseOrResume = 2;
  constexpr int kQuit = 3;
  std::unique_ptr<platform::Process> watch =
      host_->Start("vexa-watch", {"--settle", "1", FolderArgument()});
  ASSERT_TRUE(watch);
  ASSERT_TRUE(WaitForLog("Watching ", minutes(2))) << ReadBytes(log());

  ASSERT_TRUE(ChooseFromTheIconsMenu(kPauseOrResume)) << "no menu opened on the icon";
  ASSERT_TRUE(WaitForLog("Paused: files stay in", minutes(1))) << ReadBytes(log());
  Write(folder() / "7.tap", kSeven);
  // Well past its settle time, the file is still where it landed.
  std::this_thread::sleep_for(std::chrono::seconds(4));
  EXPECT_EQ(Left(), std::vector<std::string>{"7.tap"});
  EXPECT_FALSE(LogHolds("taken 7.tap")) << ReadBytes(log());

  ASSERT_TRUE(ChooseFromTheIconsMenu(kPauseOrResume)) << "no menu opened on the icon";
  ASSERT_TRUE(WaitForLog("imported 7.tap as program 7", minutes(2))) << ReadBytes(log());
  EXPECT_TRUE(LogHolds("Resumed")) << ReadBytes(log());
  EXPECT_EQ(ReadBytes(host_->drive_d() / "CNC" / "SRG" / "00" / "7"), kSeven);

  ASSERT_TRUE(ChooseFromTheIconsMenu(kQuit)) << "no menu opened on the icon";
  const std::optional<int> status = HostUnderTest::WaitWithin(*watch, minutes(1));
  ASSERT_TRUE(status.has_value()) << "Quit did not end vexa-watch";
  EXPECT_EQ(*status, 0) << ReadBytes(log());
  EXPECT_EQ(Left(), std::vector<std::string>{});
}

std::string RowName(const ::testing::TestParamInfo<test::SystemRow>& row) { return row.param.name; }
INSTANTIATE_TEST_SUITE_P(Rows, WatchEndToEndTest, ::testing::ValuesIn(test::SystemRows()), RowName);

}  // namespace
}  // namespace vexa
