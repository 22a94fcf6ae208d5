// Whole runs that mean something on the Windows rows only (testing/system_row.h):
//  - files held by another program: the host, a virus scanner or a backup agent may hold
//    TPA.INI or INDICE.PRG open without sharing it for a moment (tools/hold_file_win32 does so);
//    vexa.exe waits for it up to 10 s (kHeldFileWait), then reports the failure as it would at
//    once. Linux has no sharing modes: a file open elsewhere is never refused there.
//  - the Linux build/vexa driving the Win32 stand-in editor through wine, as it drives a real
//    host's editor: the host is the row's installation in its Wine prefix.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "testing/display.h"
#include "testing/expected_runs.h"
#include "testing/file_events.h"
#include "testing/host_under_test.h"
#include "testing/x11_windows.h"

namespace vexa {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::minutes;
using std::chrono::seconds;
using test::HostUnderTest;
using test::ReadBytes;

class WindowsEndToEndTest : public ::testing::TestWithParam<test::SystemRow> {
 protected:
  void SetUp() override {
    VEXA_PLACE_ROW_OR_SKIP(GetParam(), placed_);
    VEXA_SKIP_WITHOUT_X_DISPLAY();
    host_ = std::make_unique<HostUnderTest>(*placed_);
    host_->InstallEditor();
    host_->SetEditorMode(0);
  }
  void TearDown() override {
    if (holder_) (void)HostUnderTest::WaitWithin(*holder_, milliseconds(0));
    if (host_) test::ReleaseModifiers();
  }

  // Holds the file of windows_path for hold_ms milliseconds (hold-file-win32); whether it holds
  // it.
  bool Hold(const std::string& windows_path, int hold_ms) {
    const fs::path said = host_->scratch() / "holding.out";
    holder_ = host_->StartCommand({"/bin/sh", "-c", "exec \"$@\" >\"$0\"", said.string(),
                                   placed_->loader, host_->Built("hold-file-win32").string(),
                                   windows_path, std::to_string(hold_ms)});
    if (!holder_) return false;
    const bool held = test::WaitForFiles(
        host_->scratch(), [&] { return ReadBytes(said).starts_with("held"); }, seconds(30));
    EXPECT_TRUE(held) << "hold-file-win32 did not hold " << windows_path << ": " << ReadBytes(said);
    return held;
  }
  // Whether the holder still runs.
  bool StillHolding() {
    auto ended = holder_->WaitFor(milliseconds(0));
    return ended.ok() && !ended->ended();
  }

  std::optional<test::PlacedRow> placed_;
  std::unique_ptr<HostUnderTest> host_;
  std::unique_ptr<platform::Process> holder_;
};

// -INIT5 while TPA.INI is held for 3 s: the settings are read and replaced once it is free.
TEST_P(WindowsEndToEndTest, InitWaitsForASettingsFileHeldForAMoment) {
  const std::string expected = test::WithIniValue(ReadBytes(host_->ini()), "LastUp", "5");
  ASSERT_TRUE(Hold("C:\\Winner90\\TPA.INI", 3000));
  const auto started = Clock::now();
  EXPECT_EQ(host_->Run("vexa", {"-INIT5"}), 0);
  EXPECT_GE(Clock::now() - started, seconds(2));
  EXPECT_EQ(HostUnderTest::WaitWithin(*holder_, seconds(30)), 0);
  EXPECT_EQ(ReadBytes(host_->ini()), expected);
}

// An import while INDICE.PRG is held for 6 s: the index is updated once it is free, and only
// then does the editor start (it had not started when the hold ended).
TEST_P(WindowsEndToEndTest, ImportWaitsForAnIndexHeldForAMoment) {
  ASSERT_TRUE(Hold("C:\\Winner90\\mod1\\sorg\\INDICE.PRG", 6000));
  std::unique_ptr<platform::Process> vexa = host_->Start("vexa", {"3BRACKET"});
  ASSERT_TRUE(vexa);
  EXPECT_EQ(HostUnderTest::WaitWithin(*holder_, seconds(30)), 0);
  EXPECT_FALSE(fs::exists(host_->editor_log())) << "the editor started before the hold ended";
  EXPECT_EQ(HostUnderTest::WaitWithin(*vexa, minutes(3)), 0);
  EXPECT_EQ(test::IndexNames(ReadBytes(host_->index())), test::SampleNamesWith({"3BRACKET"}));
  EXPECT_EQ(host_->Run("vexa-index", {"check"}), 0);
  EXPECT_EQ(test::TextLines(host_->editor_log()), test::SavedRunOf("3BRACKET"));
}

// An import while INDICE.PRG is held for longer than vexa.exe waits: after its wait it reports
// that it cannot open the index (a box, answered here) and ends with status 3; the index is
// untouched and the editor never starts.
TEST_P(WindowsEndToEndTest, ImportGivesUpOnAnIndexHeldLongerThanItWaits) {
  const std::string before = ReadBytes(host_->index());
  ASSERT_TRUE(Hold("C:\\Winner90\\mod1\\sorg\\INDICE.PRG", 40000));
  const auto started = Clock::now();
  std::unique_ptr<platform::Process> vexa = host_->Start("vexa", {"3BRACKET"});
  ASSERT_TRUE(vexa);
  EXPECT_TRUE(test::WaitForWindow("^Vexa$", seconds(30)));
  EXPECT_GE(Clock::now() - started, seconds(10)) << "reported before its wait ran out";
  EXPECT_TRUE(StillHolding()) << "reported only at the hold's end";
  EXPECT_TRUE(test::KeyToWindowUntilTheEnd(*vexa, "^Vexa$", "Return", seconds(30)));
  EXPECT_EQ(HostUnderTest::WaitWithin(*vexa, seconds(10)), 3);
  EXPECT_EQ(ReadBytes(host_->index()), before);
  EXPECT_FALSE(fs::exists(host_->editor_log()));
}

// -INIT5 while TPA.INI is held for longer than vexa.exe waits: nothing is stored, the failure is
// reported (a box, answered here) and vexa.exe ends with status 8. The run waits for the file
// once: once that wait has run out, its later reads and writes of the file give up at once, so
// the whole run takes one wait and well under two, not a wait for each access.
TEST_P(WindowsEndToEndTest, InitGivesUpOnASettingsFileHeldLongerThanItWaitsAfterOneWait) {
  const std::string before = ReadBytes(host_->ini());
  ASSERT_TRUE(Hold("C:\\Winner90\\TPA.INI", 60000));
  const auto started = Clock::now();
  std::unique_ptr<platform::Process> vexa = host_->Start("vexa", {"-INIT5"});
  ASSERT_TRUE(vexa);
  EXPECT_TRUE(test::KeyToWindowUntilTheEnd(*vexa, "^Vexa$", "Return", minutes(1)));
  EXPECT_EQ(HostUnderTest::WaitWithin(*vexa, seconds(10)), 8);
  const auto took = Clock::now() - started;
  EXPECT_TRUE(StillHolding());
  EXPECT_GE(took, seconds(9));
  EXPECT_LE(took, seconds(25));
  EXPECT_EQ(ReadBytes(host_->ini()), before);
}

// The Linux vexa drives the Win32 stand-in through wine, as it drives a real host's editor: its
// host is the row's scratch installation, wine on its PATH is the row's loader. Wine takes a
// few seconds to show a program's first window: the start delay of -INIT5 waits for it, as it
// does for a slow editor of a real installation.
TEST_P(WindowsEndToEndTest, TheLinuxProgramDrivesTheWin32EditorThroughWine) {
  const fs::path linux_vexa = fs::path(VEXA_BINARY_DIR) / "vexa";
  ASSERT_TRUE(fs::exists(linux_vexa)) << "build/vexa is missing (scripts/build)";
  const fs::path shim = host_->scratch() / "bin";
  fs::create_directories(shim);
  std::ofstream(shim / "wine") << "#!/bin/sh\nexec '" << placed_->loader << "' \"$@\"\n";
  fs::permissions(shim / "wine", fs::perms::owner_all);
  const char* path = std::getenv("PATH");
  const std::string search_path = shim.string() + ":" + (path != nullptr ? path : "/usr/bin:/bin");

  std::unique_ptr<platform::Process> init = host_->StartCommand({linux_vexa.string(), "-INIT5"});
  ASSERT_TRUE(init);
  EXPECT_EQ(HostUnderTest::WaitWithin(*init, minutes(1)), 0);
  std::unique_ptr<platform::Process> vexa =
      host_->StartCommand({linux_vexa.string(), "3BRACKET"}, {{"PATH", search_path}});
  ASSERT_TRUE(vexa);
  EXPECT_EQ(HostUnderTest::WaitWithin(*vexa, minutes(3)), 0);
  EXPECT_EQ(test::TextLines(host_->editor_log()), test::SavedRunOf("3BRACKET"));
  EXPECT_EQ(test::IndexNames(ReadBytes(host_->index())), test::SampleNamesWith({"3BRACKET"}));
  EXPECT_EQ(host_->Run("vexa-index", {"check"}), 0);
  EXPECT_EQ(ReadBytes(host_->ini()), HostUnderTest::SettingsAfterAnImport(0));
}

INSTANTIATE_TEST_SUITE_P(Rows, WindowsEndToEndTest, ::testing::ValuesIn(test::WindowsRows()),
                         [](const ::testing::TestParamInfo<test::SystemRow>& row) {
                           return std::string(row.param.name);
                         });

}  // namespace
}  // namespace vexa
