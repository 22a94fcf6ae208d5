// A second build/vexa started while the first one shows its main window, on a real (normally
// virtual) display with a window manager: the first one's window, minimised, comes back to
// the front, and the second one ends with its own status and one line on standard error,
// leaving the settings file alone. And a signal ends the first one, the interactive start.
// Linux only: the window brought back is the Linux toolkit's, and a run without a display and a
// POSIX signal are what the Linux program meets; the second start of every row, status 5 and
// nothing written, is in import_end_to_end_test.cpp.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "platform/key_notation.h"
#include "platform/x11/x11_desktop.h"
#include "testing/display.h"
#include "testing/sample_host.h"

namespace vexa {
namespace {

namespace fs = std::filesystem;
using std::chrono::steady_clock;
using test::ReadBytes;
using test::SampleHost;

// What a second start says on standard error, for the scripts that read it.
constexpr const char* kOtherInstanceLine =
    "Another vexa runs for this host installation: nothing was done";

class SecondInstanceEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VEXA_SKIP_WITHOUT_X_DISPLAY();
    sample_ = std::make_unique<SampleHost>();
    desktop_ = platform::posix::MakeX11Desktop();
  }
  void TearDown() override {
    if (first_) {
      // The window manager here closes nothing by keys: cut the first instance off the display.
      Run("/usr/bin/xdotool", {"search", "--name", "^Vexa$", "windowkill"});
      (void)first_->Wait();
    }
  }

  fs::path ini() const { return sample_->ini(); }

  std::unique_ptr<platform::Process> Start(const std::string& program,
                                           std::vector<std::string> args) {
    std::unique_ptr<platform::Process> process = sample_->Start(program, std::move(args));
    EXPECT_TRUE(process) << program;
    return process;
  }
  int Run(const std::string& program, std::vector<std::string> args) {
    return sample_->Run(program, std::move(args));
  }
  static std::string Vexa() { return SampleHost::Built("vexa"); }

  // Runs vexa with args and the further variables of environment, its standard error kept in
  // errors(): the exit status.
  int RunVexaKeepingErrors(std::vector<std::string> args, SampleHost::Environment environment) {
    std::vector<std::string> shell = {"-c", "exec \"$@\" 2>\"$VEXA_ERRORS\"", "sh", Vexa()};
    shell.insert(shell.end(), args.begin(), args.end());
    environment.emplace_back("VEXA_ERRORS", errors().string());
    return sample_->Run("/bin/sh", std::move(shell), std::move(environment));
  }
  fs::path errors() const { return sample_->scratch() / "stderr"; }

  // Whether the front window's title becomes title within a few seconds.
  bool FrontBecomes(const std::string& title) {
    auto deadline = steady_clock::now() + std::chrono::seconds(10);
    while (desktop_->FrontWindowTitle() != title && steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return desktop_->FrontWindowTitle() == title;
  }
  // Whether the main window is on the screen (not minimised).
  bool MainWindowShown() {
    return Run("/usr/bin/xdotool", {"search", "--onlyvisible", "--name", "^Vexa$"}) == 0;
  }

  std::unique_ptr<SampleHost> sample_;  // made once the test is not skipped
  std::unique_ptr<platform::Desktop> desktop_;
  std::unique_ptr<platform::Process> first_;
};

TEST_F(SecondInstanceEndToEndTest, RestoresTheFirstInstancesMinimisedWindow) {
  first_ = Start(Vexa(), {});
  ASSERT_TRUE(first_);
  ASSERT_TRUE(FrontBecomes("About Vexa")) << desktop_->FrontWindowTitle();
  ASSERT_TRUE(SendKeys(*desktop_, "{ENTER}", true).ok());
  ASSERT_TRUE(FrontBecomes("Vexa")) << desktop_->FrontWindowTitle();
  ASSERT_EQ(Run("/usr/bin/xdotool",
                {"search", "--onlyvisible", "--name", "^Vexa$", "windowminimize", "--sync"}),
            0);
  ASSERT_FALSE(MainWindowShown());
  std::string settings = ReadBytes(ini());
  auto written = fs::last_write_time(ini());

  EXPECT_EQ(RunVexaKeepingErrors({"3BRACKET"}, {}), 5);

  EXPECT_TRUE(MainWindowShown());
  EXPECT_TRUE(FrontBecomes("Vexa")) << desktop_->FrontWindowTitle();
  EXPECT_EQ(ReadBytes(errors()), std::string(kOtherInstanceLine) + "\n");
  EXPECT_EQ(ReadBytes(ini()), settings);
  EXPECT_EQ(fs::last_write_time(ini()), written);
}

// Without a display (a script's run, a service's) the second one can bring nothing to the
// front: it only says why it did nothing, on standard error.
TEST_F(SecondInstanceEndToEndTest, WithoutADisplayTheSecondOneSaysWhyItDidNothing) {
  first_ = Start(Vexa(), {});
  ASSERT_TRUE(first_);
  ASSERT_TRUE(FrontBecomes("About Vexa")) << desktop_->FrontWindowTitle();
  ASSERT_TRUE(SendKeys(*desktop_, "{ENTER}", true).ok());
  ASSERT_TRUE(FrontBecomes("Vexa")) << desktop_->FrontWindowTitle();
  std::string settings = ReadBytes(ini());
  auto written = fs::last_write_time(ini());

  EXPECT_EQ(RunVexaKeepingErrors({"3BRACKET"}, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}), 5);

  EXPECT_EQ(ReadBytes(errors()), std::string(kOtherInstanceLine) + "\n");
  EXPECT_EQ(ReadBytes(ini()), settings);
  EXPECT_EQ(fs::last_write_time(ini()), written);
}

// The interactive start has no step to end at: a signal ends it as the system does, even
// though the program keeps the requests to stop from its first moment for the other forms.
TEST_F(SecondInstanceEndToEndTest, ASignalEndsTheInteractiveStartAsTheSystemDoes) {
  first_ = Start(Vexa(), {});
  ASSERT_TRUE(first_);
  ASSERT_TRUE(FrontBecomes("About Vexa")) << desktop_->FrontWindowTitle();

  ASSERT_EQ(kill(static_cast<pid_t>(first_->Id()), SIGTERM), 0);
  std::optional<int> status;
  const auto deadline = steady_clock::now() + std::chrono::seconds(10);
  while (!status && steady_clock::now() < deadline) {
    auto waited = first_->WaitFor(std::chrono::milliseconds(100));
    if (waited.ok() && waited->ended()) status = waited->exit_code;
  }
  ASSERT_TRUE(status.has_value()) << "vexa did not end on the signal";
  first_.reset();
  EXPECT_EQ(status, 128 + SIGTERM);
}

}  // namespace
}  // namespace vexa
