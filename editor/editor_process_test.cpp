#include "editor/editor_process.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/fake/fake_desktop.h"
#include "platform/fake/fake_platform.h"
#include "platform/message_box.h"

namespace vexa {
namespace {

struct PauseCase {
  float seconds;
  long long slept_ms;  // -1: no sleep, an error
};

TEST(PauseSecondsTest, SleepsWholeMillisecondsRoundedHalfToEven) {
  const PauseCase cases[] = {
      {0.1f, 100},
      {0.3f, 300},
      {0.5f, 500},
      {1.0f, 1000},
      {3.0f, 3000},
      {0.0f, 0},
      {0.0025f, 2},  // 2.5 ms: to the even neighbour
      {0.0035f, 4},  // 3.5 ms
      {0.0026f, 3},
      {-1.0f, 0},  // a negative pause is no pause
      {3e6f, -1},  // more milliseconds than a signed 32-bit count holds
      {std::numeric_limits<float>::infinity(), -1},
      {std::numeric_limits<float>::quiet_NaN(), -1},
  };
  for (const PauseCase& c : cases) {
    platform::fake::FakePlatform fake;
    Status s = PauseSeconds(fake.clock, c.seconds);
    if (c.slept_ms < 0) {
      EXPECT_FALSE(s.ok()) << c.seconds;
      EXPECT_TRUE(fake.clock.sleeps_ms.empty()) << c.seconds;
    } else {
      EXPECT_TRUE(s.ok()) << c.seconds;
      EXPECT_EQ(fake.clock.sleeps_ms, std::vector<long long>{c.slept_ms}) << c.seconds;
    }
  }
}

TEST(LaunchEditorTest, StartsHiddenOnlyInTheHiddenModeAndPausesASecond) {
  const std::pair<EditorMode, int> cases[] = {{EditorMode::kShow, 1},
                                              {EditorMode::kHide, 0},
                                              {EditorMode::kShowAndPause, 1},
                                              {EditorMode::kNoneSelected, 1}};
  for (const auto& [mode, show_state] : cases) {
    platform::fake::FakePlatform fake;
    EditorHandle editor = LaunchEditor(fake.processes, fake.clock, fake.messages, fake.desktop,
                                       "C:\\Win ner90\\Edigraf.exe", mode);
    EXPECT_NE(editor, nullptr);
    ASSERT_EQ(fake.processes.started.size(), 1u);
    const platform::StartRequest& request = fake.processes.started[0];
    EXPECT_EQ(request.program, "C:\\Win ner90\\Edigraf.exe");  // no quotes added
    EXPECT_TRUE(request.args.empty());
    EXPECT_TRUE(request.detached);
    EXPECT_EQ(request.show_state, show_state) << "mode " << static_cast<int>(mode);
    EXPECT_EQ(fake.clock.sleeps_ms, std::vector<long long>{1000});
    EXPECT_TRUE(fake.messages.shown.empty());
    // After the pause, the started editor's window is given the focus where nothing else does.
    EXPECT_EQ(fake.log,
              (platform::fake::EventLog{
                  platform::fake::ProcessStarted{"C:\\Win ner90\\Edigraf.exe", show_state},
                  platform::fake::Slept{std::chrono::milliseconds(1000)},
                  platform::fake::ProcessFocused{4001, std::chrono::milliseconds(5000)}}));
  }
}

TEST(LaunchEditorTest, FailedStartShowsNotLoadedAfterThePause) {
  platform::fake::FakePlatform fake;
  fake.processes.start_error = Error{ErrorKind::kNotFound, "missing"};
  EXPECT_EQ(LaunchEditor(fake.processes, fake.clock, fake.messages, fake.desktop,
                         "C:\\Winner90\\Edigraf.exe", EditorMode::kShow),
            nullptr);
  EXPECT_EQ(fake.log,
            (platform::fake::EventLog{
                platform::fake::ProcessStarted{"C:\\Winner90\\Edigraf.exe", 1},
                platform::fake::Slept{std::chrono::milliseconds(1000)},
                platform::fake::MessageShown{"Error", "C:\\Winner90\\Edigraf.exe Not Loaded"}}));
  ASSERT_EQ(fake.messages.shown.size(), 1u);
  EXPECT_EQ(fake.messages.shown[0].style, platform::box::kOkOnly);
}

TEST(WaitForEditorExitTest, NoEditorMeansNoEventPass) {
  platform::fake::EventLog log;
  platform::fake::FakeDesktop desktop(log);
  EditorHandle none;
  platform::fake::FakeStopRequests stop;
  EXPECT_TRUE(WaitForEditorExit(desktop, none, stop));
  EXPECT_EQ(desktop.event_passes, 0);
}

}  // namespace
}  // namespace vexa
