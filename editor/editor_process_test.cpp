/*
 * Runs the editor's start, the pauses and the wait for its end against fakes that record calls.
 * The fakes of one FakePlatform write to a shared event log, so comparing the whole log checks the
 * order of the steps and that nothing else happened. Each table case builds its own platform,
 * which keeps the events of one case out of the next.
 */
#include "editor/editor_process.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/fake/fake_desktop.h"
#include "platform/fake/fake_platform.h"
#include "platform/message_box.h"

namespace vexa {
namespace {

using platform::fake::EventsOf;
using platform::fake::ProcessStarted;
using platform::fake::Slept;
using std::chrono::milliseconds;

struct PauseCase {
  float seconds;
  long long slept_ms;  // -1: no sleep, an error
};

// The two ties pin the rounding together: rounding halves up would make 2.5 ms into 3, and cutting
// off the fraction would make 3.5 ms into 3. 3e6f seconds are 3,000,000,000 ms, above the limit of
// 2,147,483,647.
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
      // The range is checked before the clock is touched, so a refused duration must not leave
      // even a sleep of zero.
      EXPECT_TRUE(EventsOf<Slept>(fake.log).empty()) << c.seconds;
    } else {
      EXPECT_TRUE(s.ok()) << c.seconds;
      // Exactly one sleep is expected, also for 0 and negative durations: those still reach the
      // clock, with 0 ms.
      EXPECT_EQ(EventsOf<Slept>(fake.log), std::vector<Slept>{{milliseconds(c.slept_ms)}})
          << c.seconds;
    }
  }
}

TEST(LaunchEditorTest, StartsHiddenOnlyInTheHiddenModeAndPausesASecond) {
  // Show state 0 belongs to kHide alone; kNoneSelected is listed because it must start the editor
  // shown, like kShowAndPause.
  const std::pair<EditorMode, int> cases[] = {{EditorMode::kShow, 1},
                                              {EditorMode::kHide, 0},
                                              {EditorMode::kShowAndPause, 1},
                                              {EditorMode::kNoneSelected, 1}};
  for (const auto& [mode, show_state] : cases) {
    platform::fake::FakePlatform fake;
    EditorHandle editor = LaunchEditor(fake.processes, fake.clock, fake.messages, fake.desktop,
                                       "C:\\Win ner90\\Edigraf.exe", mode);
    EXPECT_NE(editor, nullptr);
    // The program as it stands (no quotes added), no arguments, detached; after the pause, the
    // started editor's window is given the focus where nothing else does; no message.
    EXPECT_EQ(fake.log,
              (platform::fake::EventLog{ProcessStarted{.program = "C:\\Win ner90\\Edigraf.exe",
                                                       .show_state = show_state,
                                                       .detached = true,
                                                       .args = {}},
                                        Slept{milliseconds(1000)},
                                        platform::fake::ProcessFocused{4001, milliseconds(5000)}}))
        << "mode " << static_cast<int>(mode);
  }
}

TEST(LaunchEditorTest, FailedStartShowsNotLoadedAfterThePause) {
  platform::fake::FakePlatform fake;
  fake.processes.start_error = Error{ErrorKind::kNotFound, "missing"};
  EXPECT_EQ(LaunchEditor(fake.processes, fake.clock, fake.messages, fake.desktop,
                         "C:\\Winner90\\Edigraf.exe", EditorMode::kShow),
            nullptr);
  // The attempt is logged although it fails, and the pause still comes before the message. No
  // ProcessFocused follows, as there is no process whose window could get the focus.
  EXPECT_EQ(fake.log,
            (platform::fake::EventLog{
                ProcessStarted{.program = "C:\\Winner90\\Edigraf.exe",
                               .show_state = 1,
                               .detached = true,
                               .args = {}},
                Slept{milliseconds(1000)},
                platform::fake::MessageShown{"Error", "C:\\Winner90\\Edigraf.exe Not Loaded",
                                             platform::box::kOkOnly}}));
}

// A null handle counts as an ended editor: the wait returns true before it processes window events
// or asks for a stop.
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
