// The X11 desktop against the stand-in editor on a real (normally virtual) display: keys sent
// with wait have been handled by the time the call returns, in order and none lost.

#include "platform/x11/x11_desktop.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/key_notation.h"
#include "platform/posix/posix_process.h"
#include "testing/display.h"
#include "testing/scoped_env.h"

namespace vexa::platform::posix {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Lines(const fs::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class X11DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VEXA_SKIP_WITHOUT_X_DISPLAY();
    scratch_ =
        fs::temp_directory_path() /
        ("vexa-x11-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    fs::create_directories(scratch_);
    StartRequest request;
    request.program = (fs::path(VEXA_BINARY_DIR) / "standin-editor").string();
    request.environment = {{"STANDIN_EDITOR_LOG", log().string()}, {"STANDIN_EDITOR_FAIL", ""}};
    auto started = processes_.StartNative(request);
    ASSERT_TRUE(started.ok()) << started.error().reason;
    editor_ = std::move(started.value());
    desktop_ = MakeX11Desktop();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (desktop_->FrontWindowTitle() != "Edigraf" &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(desktop_->FrontWindowTitle(), "Edigraf") << "the stand-in editor did not come up";
  }
  void TearDown() override {
    if (editor_) {
      (void)SendKeys(*desktop_, "%{F4}", true);
      (void)editor_->Wait();
    }
    if (!scratch_.empty()) fs::remove_all(scratch_);
  }
  fs::path log() const { return scratch_ / "editor.log"; }

  PosixProcesses processes_{WinePaths("/nonexistent", "/")};
  std::unique_ptr<Process> editor_;
  std::unique_ptr<Desktop> desktop_;
  fs::path scratch_;
};

struct KeysCase {
  std::string keys;
  std::vector<std::string> logged;  // what the editor has logged when the send returns
};

TEST_F(X11DesktopTest, KeysSentWithWaitAreHandledInOrderWhenTheCallReturns) {
  const KeysCase cases[] = {
      {"a", {"key a"}},
      {"A", {"key shift+A"}},
      {"+a", {"key shift+A"}},
      {"+{TAB}", {"key shift+Tab"}},
      {"{ENTER}~\r", {"key Return", "key Return", "key Return"}},
      {"{+}{%}", {"key shift++", "key shift+%"}},
      {"{F5}{HOME}{DEL}", {"key F5", "key Home", "key Delete"}},
      // Every other named key the editor sees, as its keysym: Caps Lock and Num Lock are
      // modifiers to it, and Break lies on the Pause key with a modifier that depends on the
      // keyboard map. Scroll Lock goes twice, so that it ends as it was.
      {"{ESC}{BACKSPACE}{INS}{END}{PGUP}{PGDN}{LEFT}{RIGHT}{UP}{DOWN}",
       {"key Escape", "key BackSpace", "key Insert", "key End", "key Prior", "key Next", "key Left",
        "key Right", "key Up", "key Down"}},
      {"{HELP}{PRTSC}{SCROLLLOCK 2}{ADD}{SUBTRACT}{MULTIPLY}{DIVIDE}{F1}{F12}{F16}",
       {"key Help", "key Print", "key Scroll_Lock", "key Scroll_Lock", "key KP_Add",
        "key KP_Subtract", "key KP_Multiply", "key KP_Divide", "key F1", "key F12", "key F16"}},
      {"\xe9\xc4", {"key \xc3\xa9", "key \xc3\x84"}},  // typed on a borrowed key
      {"{x 3}", {"key x", "key x", "key x"}},
      {std::string(40, 'z'), std::vector<std::string>(40, "key z")},
      // Last: these open the editor's dialogue.
      {"^o", {"key ctrl+o"}},
      {"\x0f", {"key ctrl+o"}},
  };
  std::size_t seen = Lines(log()).size();
  for (const KeysCase& c : cases) {
    ASSERT_TRUE(SendKeys(*desktop_, c.keys, true).ok()) << c.keys;
    std::vector<std::string> lines = Lines(log());
    std::vector<std::string> fresh(lines.begin() + static_cast<long>(seen), lines.end());
    EXPECT_EQ(fresh, c.logged) << c.keys;
    seen = lines.size();
  }
}

TEST_F(X11DesktopTest, FrontWindowTitleFollowsTheEditorAndActivationFindsIt) {
  ASSERT_TRUE(SendKeys(*desktop_, "\x0fYN+{TAB}P\xe9{+}1\r\r", true).ok());
  EXPECT_EQ(desktop_->FrontWindowTitle(), "Edigraf - Program P\xe9+1");

  EXPECT_TRUE(desktop_->ActivateWindow("Edigraf - Program P\xe9+1").ok());
  EXPECT_TRUE(desktop_->ActivateWindow("Edigraf - Pro").ok());
  Status missing = desktop_->ActivateWindow("Nothing like it");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().kind, ErrorKind::kNotFound);
  desktop_->ProcessPendingEvents();
}

// Without a display nothing is in front, keys go nowhere and nothing fails.
TEST(X11DesktopWithoutDisplayTest, HasNoFrontWindowAndSendsNowhere) {
  vexa::test::ScopedEnv no_display("DISPLAY", nullptr);
  auto desktop = MakeX11Desktop();
  EXPECT_EQ(desktop->FrontWindowTitle(), "");
  EXPECT_TRUE(SendKeys(*desktop, "\x0fYN+{TAB}A1~~", true).ok());
  EXPECT_EQ(desktop->ActivateWindow("Vexa").error().kind, ErrorKind::kNotFound);
  desktop->ProcessPendingEvents();
}

}  // namespace
}  // namespace vexa::platform::posix
