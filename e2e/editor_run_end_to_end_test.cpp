// build/vexa on a scratch copy of the sample host installation, with the X11 stand-in editor as
// the host's editor, where only Linux has what the test needs: POSIX signals while vexa waits
// for the editor, and a bare X server without a window manager. The imports, checks and batches
// of every row are in import_end_to_end_test.cpp.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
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
#include "testing/sample_host.h"
#include "testing/x11_windows.h"

namespace vexa {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::SampleHost;
using test::TextLines;

class EditorRunEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VEXA_SKIP_WITHOUT_X_DISPLAY();
    sample_ = std::make_unique<SampleHost>();
    fs::copy_file(SampleHost::Built("standin-editor"), host() / "Edigraf.exe");
  }

  fs::path host() const { return sample_->host(); }
  fs::path log() const { return host() / "Edigraf.log"; }

  std::unique_ptr<SampleHost> sample_;  // made once the test is not skipped
};

// Sets the editor mode "Show Winner90 Editor and pause" (HideW90= 2), which keeps the editor
// open, starts build/vexa 3BRACKET on sample and waits until the editor has saved the program and
// vexa waits for the editor's end.
void StartImportThatWaitsForTheEditor(SampleHost& sample, const fs::path& log,
                                      std::unique_ptr<platform::Process>& vexa) {
  const std::string settings = test::WithIniValue(ReadBytes(sample.ini()), "HideW90", " 2");
  std::ofstream(sample.ini(), std::ios::binary) << settings;
  vexa = sample.Start(SampleHost::Built("vexa"), {"3BRACKET"}, {{"STANDIN_EDITOR_FAIL", ""}});
  ASSERT_NE(vexa, nullptr);
  ASSERT_TRUE(test::WaitForFiles(
      log.parent_path(),
      [&] {
        const std::vector<std::string> lines = TextLines(log);
        return !lines.empty() && lines.back() == "key shift+N";
      },
      std::chrono::seconds(60)));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

// Sends signal_number to process and waits up to 20 seconds for its end: its exit status, or
// nullopt when the signal could not be sent or the process did not end.
std::optional<int> SignalAndWait(platform::Process& process, int signal_number) {
  if (kill(static_cast<pid_t>(process.Id()), signal_number) != 0) return std::nullopt;
  auto waited = process.WaitFor(std::chrono::seconds(20));
  if (!waited.ok() || !waited->ended()) return std::nullopt;
  return waited->exit_code;
}

// The editor is left open, to the operator: the test closes its window (Alt+F4, which the
// stand-in takes itself) and checks that the editor then ends.
void CloseTheEditorLeftOpen(const fs::path& log) {
  EXPECT_TRUE(test::KeyToWindow("^Edigraf - ", "alt+F4", std::chrono::seconds(30)));
  EXPECT_TRUE(test::WaitForFiles(
      log.parent_path(),
      [&] {
        const std::vector<std::string> lines = TextLines(log);
        return !lines.empty() && lines.back() == "close";
      },
      std::chrono::seconds(10)));
}

// A signal while vexa waits for the editor's end (the editor mode "Show Winner90 Editor and
// pause" keeps it open): SIGTERM ends vexa with status 7 and the settings put back; SIGKILL
// leaves PincoPalla blank with its value kept in [VEXA], which the next start puts back.
TEST_F(EditorRunEndToEndTest, SignalDuringTheEditorRunLeavesTheSettingsAsTheyWere) {
  const std::string settings_after = test::HostUnderTest::SettingsAfterAnImport(2);
  for (int signal_number : {SIGTERM, SIGKILL}) {
    SCOPED_TRACE(signal_number == SIGTERM ? "SIGTERM" : "SIGKILL");
    SetUp();  // a fresh copy of the sample host for each signal
    std::unique_ptr<platform::Process> vexa;
    ASSERT_NO_FATAL_FAILURE(StartImportThatWaitsForTheEditor(*sample_, log(), vexa));
    // Meanwhile PincoPalla is blank and its value kept in Vexa's own section.
    const std::string during = ReadBytes(sample_->ini());
    EXPECT_NE(during.find("PincoPalla=\r\n"), std::string::npos) << during;
    EXPECT_NE(during.find("[VEXA]\r\nHideW90= 2\r\nLastUp=0\r\nSavedPincoPalla=\"RULER;GRID\"\r\n"),
              std::string::npos)
        << during;

    const std::optional<int> status = SignalAndWait(*vexa, signal_number);
    ASSERT_TRUE(status.has_value()) << "vexa did not end on the signal";
    if (signal_number == SIGTERM) {
      EXPECT_EQ(status, 7);
    } else {
      EXPECT_EQ(status, 128 + SIGKILL);
      EXPECT_EQ(ReadBytes(sample_->ini()), during);
      // The next start of the program puts PincoPalla back first.
      EXPECT_EQ(sample_->Run(SampleHost::Built("vexa"), {"-INIT0"}), 0);
    }
    EXPECT_EQ(ReadBytes(sample_->ini()), settings_after);
    CloseTheEditorLeftOpen(log());
  }
}

// On a bare X server nothing gives the editor's window the keyboard: the run gives it the
// focus itself. The run gets a virtual display of its own, without a window manager, and a
// time limit, as a run whose keys go nowhere would wait for ever.
TEST(EditorRunBareDisplayTest, ImportOpensAndSavesTheProgramWithoutAWindowManager) {
  if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "no Xvfb";
  SampleHost sample;
  fs::copy_file(SampleHost::Built("standin-editor"), sample.host() / "Edigraf.exe");
  const int status =
      sample.Run("/usr/bin/timeout",
                 {"60", "bash", std::string(VEXA_SOURCE_DIR) + "/scripts/with-virtual-display",
                  "--bare", SampleHost::Built("vexa"), "3BRACKET"},
                 {{"STANDIN_EDITOR_FAIL", ""}});
  ASSERT_EQ(status, 0);
  EXPECT_EQ(TextLines(sample.host() / "Edigraf.log"), test::SavedRunOf("3BRACKET"));
}

}  // namespace
}  // namespace vexa
