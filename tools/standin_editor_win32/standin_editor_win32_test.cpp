// The Win32 desktop against the Win32 stand-in editor: every named key of the key notation
// that the desktop types reaches the editor as the key it names, which the editor logs by its
// X11 name (or the character it types), as the X11 stand-in does.

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/key_notation.h"
#include "platform/win32/win32_app_info.h"
#include "platform/win32/win32_desktop.h"
#include "platform/win32/win32_process.h"
#include "testing/win32_scratch_folder.h"

namespace vexa::platform::win32 {
namespace {

class Win32StandinEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string program = ExecutablePath();
    program.resize(program.find_last_of('\\') + 1);
    StartRequest request;
    request.program = program + "standin-editor-win32.exe";
    request.environment = {{"STANDIN_EDITOR_LOG", log_}, {"STANDIN_EDITOR_FAIL", ""}};
    auto started = processes_.Start(request);
    ASSERT_TRUE(started.ok()) << started.error().reason;
    editor_ = std::move(started.value());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (desktop_->FrontWindowTitle() != "Edigraf" &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_EQ(desktop_->FrontWindowTitle(), "Edigraf") << "the stand-in editor did not come up";
    // Its first line ("start") may reach the log after its window shows: the keys' lines are
    // counted from after it.
    ASSERT_FALSE(LinesWhenThereAre(1).empty()) << "the stand-in editor logged nothing";
  }
  void TearDown() override {
    if (editor_) {
      (void)SendKeys(*desktop_, "%{F4}", true);
      (void)editor_->Wait();
    }
  }
  std::vector<std::string> Lines() const {
    std::ifstream in(log_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // The log's lines once it holds at least count of them, or after a few seconds: under Wine
  // the keys may still be on their way when the send returns.
  std::vector<std::string> LinesWhenThereAre(std::size_t count) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::vector<std::string> lines = Lines();
    while (lines.size() < count && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      lines = Lines();
    }
    return lines;
  }

  vexa::test::ScratchFolder scratch_;
  std::string log_ = scratch_ / "editor.log";
  Win32Processes processes_;
  std::unique_ptr<Process> editor_;
  std::unique_ptr<Desktop> desktop_ = MakeWin32Desktop();
};

struct KeysCase {
  std::string keys;
  std::vector<std::string> logged;  // what the editor logs for them
};

TEST_F(Win32StandinEditorTest, EveryNamedKeyReachesTheEditorAsTheKeyItNames) {
  const KeysCase cases[] = {
      {"{ENTER}{TAB}{ESC}{BACKSPACE}{DEL}{INS}{HOME}{END}",
       {"key Return", "key Tab", "key Escape", "key BackSpace", "key Delete", "key Insert",
        "key Home", "key End"}},
      {"{PGUP}{PGDN}{LEFT}{RIGHT}{UP}{DOWN}",
       {"key Prior", "key Next", "key Left", "key Right", "key Up", "key Down"}},
      // The locks go twice, so that they end as they were.
      {"{BREAK}{CAPSLOCK 2}{NUMLOCK 2}{SCROLLLOCK 2}{PRTSC}{HELP}",
       {"key Break", "key Caps_Lock", "key Caps_Lock", "key Num_Lock", "key Num_Lock",
        "key Scroll_Lock", "key Scroll_Lock", "key Print", "key Help"}},
      // The numeric pad's operators type their characters, without Shift.
      {"{ADD}{SUBTRACT}{MULTIPLY}{DIVIDE}", {"key +", "key -", "key *", "key /"}},
      {"{F1}{F2}{F10}{F12}{F13}{F16}",
       {"key F1", "key F2", "key F10", "key F12", "key F13", "key F16"}},
  };
  std::size_t seen = Lines().size();
  for (const KeysCase& c : cases) {
    ASSERT_TRUE(SendKeys(*desktop_, c.keys, true).ok()) << c.keys;
    std::vector<std::string> lines = LinesWhenThereAre(seen + c.logged.size());
    std::vector<std::string> fresh(lines.begin() + static_cast<long>(seen), lines.end());
    EXPECT_EQ(fresh, c.logged) << c.keys;
    seen = lines.size();
  }
}

}  // namespace
}  // namespace vexa::platform::win32
