// vexa-watch's notification-area icon under Wine: its window, made on a thread of its own, is
// driven by the messages that its menu and the shell send it. Wine shows the icon only where it
// has a notification area (a desktop with a task bar); the window and its commands work either
// way, so these tests do not depend on the shell taking the icon.

#include "ui/win32/watch_tray_win32.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include "platform/win32/win32_folder_watch.h"
#include "platform/win32/win32_stop_event.h"
#include "platform/win32/win32_stop_requests.h"
#include "testing/win32_scratch_folder.h"

namespace vexa::win32_ui {
namespace {

using namespace std::chrono_literals;
namespace win32 = platform::win32;

// The longest any step here may take; each is far quicker.
constexpr std::chrono::milliseconds kPatience = 10s;

// Whether holds() came true within kPatience (looked at every few milliseconds, on the steady
// clock): for what the icon's thread does after a message posted to it.
bool Eventually(const std::function<bool()>& holds) {
  const auto until = std::chrono::steady_clock::now() + kPatience;
  while (!holds()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

class WatchTrayWin32Test : public ::testing::Test {
 protected:
  void SetUp() override {
    win32::ClearProcessStopForTests();
    ASSERT_TRUE(tray_.Start().ok());
    RecordProperty("shown_by_the_shell", tray_.icon().Shown() ? "yes" : "no");
  }
  // The tests request a stop of their own process: taken back for the tests that follow.
  void TearDown() override { win32::ClearProcessStopForTests(); }

  // A menu command as choosing the item sends it, handled once this returns.
  void Choose(unsigned command) {
    DWORD_PTR result = 0;
    ASSERT_NE(
        SendMessageTimeoutA(reinterpret_cast<HWND>(tray_.icon().Window()), WM_COMMAND, command, 0,
                            SMTO_NORMAL, static_cast<UINT>(kPatience.count()), &result),
        0);
  }

  WatchTrayState state_{"C:\\IMPORT"};
  Win32WatchTray tray_{state_, {"C:\\IMPORT", "C:\\Winner90\\VEXA-WATCH.LOG"}};
};

// Quit requests a stop, and both Quit and Pause end a pending wait of the folder watch at once,
// with no changes: the watcher then sees the stop or the pause.
TEST_F(WatchTrayWin32Test, QuitAndPauseWakeAPendingFolderWatchWait) {
  struct Case {
    unsigned command;
    bool stop_requested;
  };
  for (const Case c : {Case{kPauseCommand, false}, Case{kQuitCommand, true}}) {
    SCOPED_TRACE(c.command);
    vexa::test::ScratchFolder folder;
    std::unique_ptr<platform::FolderWatcher> watcher = win32::MakeWin32FolderWatcher();
    Result<std::unique_ptr<platform::FolderWatch>> watch = watcher->Watch(folder.path());
    ASSERT_TRUE(watch.ok()) << watch.error().reason;
    // A wait far longer than the test's patience, started before the command comes.
    std::promise<void> waiting;
    std::future<Result<std::vector<platform::FolderChange>>> waited =
        std::async(std::launch::async, [&watch, &waiting] {
          waiting.set_value();
          return (*watch)->Wait(std::chrono::hours(1));
        });
    waiting.get_future().wait();
    EXPECT_FALSE(win32::Win32StopRequests().Requested());

    Choose(c.command);

    EXPECT_EQ(win32::Win32StopRequests().Requested(), c.stop_requested);
    ASSERT_EQ(waited.wait_for(kPatience), std::future_status::ready)
        << "the folder watch's wait went on after the command";
    Result<std::vector<platform::FolderChange>> changes = waited.get();
    ASSERT_TRUE(changes.ok()) << changes.error().reason;
    EXPECT_TRUE(changes->empty());
  }
}

TEST_F(WatchTrayWin32Test, PauseAndResumeReachTheWatchersControl) {
  const bool expected[] = {true, false, true};
  for (bool paused : expected) {
    Choose(kPauseCommand);
    EXPECT_EQ(state_.Paused(), paused);
  }
  EXPECT_FALSE(win32::Win32StopRequests().Requested());
}

TEST_F(WatchTrayWin32Test, TheTooltipNamesTheFolderAndThenTheLastImport) {
  EXPECT_EQ(tray_.icon().ShownTooltip(), "Vexa: C:\\IMPORT");
  state_.SetLast("3BRACKET imported 10:42");
  tray_.Changed();
  const std::string expected = "Vexa: C:\\IMPORT - last: 3BRACKET imported 10:42";
  EXPECT_TRUE(Eventually([this, &expected] { return tray_.icon().ShownTooltip() == expected; }))
      << tray_.icon().ShownTooltip();
}

// Whether the shell holds the icon of window: a change of its tooltip is refused otherwise.
bool ShellHoldsIcon(HWND window) {
  NOTIFYICONDATAA data{};
  data.cbSize = NOTIFYICONDATAA_V2_SIZE;
  data.hWnd = window;
  data.uID = win32::kTrayIconId;
  data.uFlags = NIF_TIP;
  return Shell_NotifyIconA(NIM_MODIFY, &data) != FALSE;
}

// Explorer restarted: its new task bar holds none of the old icons, and the icon is added
// again on its "TaskbarCreated". Where Wine has no notification area the message changes
// nothing.
TEST_F(WatchTrayWin32Test, TheIconIsAddedAgainWhenTheTaskBarIsMadeAnew) {
  const auto window = reinterpret_cast<HWND>(tray_.icon().Window());
  const bool shown = tray_.icon().Shown();
  EXPECT_EQ(ShellHoldsIcon(window), shown);
  if (shown) {
    // The icon gone as with the old task bar.
    NOTIFYICONDATAA data{};
    data.cbSize = NOTIFYICONDATAA_V2_SIZE;
    data.hWnd = window;
    data.uID = win32::kTrayIconId;
    ASSERT_TRUE(Shell_NotifyIconA(NIM_DELETE, &data));
    ASSERT_FALSE(ShellHoldsIcon(window));
  }
  DWORD_PTR result = 0;
  ASSERT_NE(SendMessageTimeoutA(window, RegisterWindowMessageA("TaskbarCreated"), 0, 0, SMTO_NORMAL,
                                static_cast<UINT>(kPatience.count()), &result),
            0);
  EXPECT_EQ(tray_.icon().Shown(), shown);
  EXPECT_EQ(ShellHoldsIcon(window), shown);
  EXPECT_EQ(tray_.icon().ShownTooltip(), "Vexa: C:\\IMPORT");
}

}  // namespace
}  // namespace vexa::win32_ui
