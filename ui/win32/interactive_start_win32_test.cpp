#include "ui/win32/interactive_start_win32.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/fake/fake_platform.h"
#include "ui/interactive_start.h"
#include "ui/twips.h"

namespace vexa::win32_ui {
namespace {

using platform::fake::EventsOf;
using platform::fake::MessageShown;

namespace win32 = platform::win32;

constexpr int kReturn = 0x0D;  // virtual-key codes
constexpr int kDown = 0x28;

// Runs step from the running window's message loop every 20 ms until it returns true; after
// about ten seconds it fails the test and closes every window, so that no loop waits forever.
void Poll(const std::function<bool()>& step, int tries = 500) {
  win32::RunLater(20, [step, tries] {
    if (step()) return;
    if (tries > 0) return Poll(step, tries - 1);
    ADD_FAILURE() << "the window never came";
    for (const char* caption : {"About Vexa", "Vexa"}) {
      if (win32::Window* window = win32::FindProgramWindow(caption)) window->Close();
    }
  });
}

class Win32WindowsTest : public ::testing::Test {
 protected:
  Win32WindowsTest() {
    options_.SetChangeHandler([this](EditorMode mode) { stored_.push_back(mode); });
  }

  // Every test's polls end with the loop they were meant for: one left behind would run in a
  // later test's loop, after this test's variables are gone.
  void TearDown() override {
    EXPECT_EQ(win32::CancelPendingActions(), 0u) << "polls left for a later loop";
  }

  std::unique_ptr<MainWindow> MakeMain() {
    Result<std::unique_ptr<MainWindow>> made = MainWindow::Make(options_);
    EXPECT_TRUE(made.ok()) << (made.ok() ? "" : made.error().reason);
    return made.ok() ? std::move(made.value()) : nullptr;
  }

  std::optional<EditorMode> CheckedOption(MainWindow& main) {
    std::optional<EditorMode> checked;
    for (EditorMode mode : kEditorModeOptions) {
      if (main.Window().IsChecked(MainWindow::OptionControl(mode))) {
        EXPECT_FALSE(checked.has_value()) << "two options checked";
        checked = mode;
      }
    }
    return checked;
  }

  platform::fake::FakePlatform fake_;
  SysInfoServices services_{fake_.registry, fake_.files, fake_.processes, fake_.messages};
  EditorModeOptions options_;
  std::vector<EditorMode> stored_;  // every mode the change handler was given
};

// The captions, their places, the choices of the options and the keys that close the About box
// are the windows' contract (ui/window_contract_test.cpp); what is particular to the Win32
// windows is here.
TEST_F(Win32WindowsTest, BothWindowsHaveIconsAndTheAboutBoxIsHiddenUntilItRuns) {
  Result<std::unique_ptr<win32::Window>> about = MakeAboutBox(services_);
  ASSERT_TRUE(about.ok()) << about.error().reason;
  EXPECT_TRUE((*about)->HasIcon());
  EXPECT_FALSE((*about)->IsShown());
  std::unique_ptr<MainWindow> main = MakeMain();
  ASSERT_NE(main, nullptr);
  EXPECT_TRUE(main->Window().HasIcon());
}

TEST_F(Win32WindowsTest, TheArrowKeyMovesToTheNextOptionAndStoresIt) {
  options_.Select(EditorMode::kShow);
  std::unique_ptr<MainWindow> main = MakeMain();
  ASSERT_NE(main, nullptr);
  stored_.clear();
  main->Window().Show(nullptr);
  EXPECT_TRUE(main->Window().HasKeyboard(0));  // the picture comes first
  Poll([&] {
    main->Window().PressKey(0x09);  // Tab: to the checked option
    Poll([&] {
      if (!main->Window().HasKeyboard(MainWindow::OptionControl(EditorMode::kShow))) return false;
      main->Window().PressKey(kDown);  // the next option by index
      Poll([&] {
        if (!options_.Selected() || *options_.Selected() != EditorMode::kHide) return false;
        main->Window().Close();
        return true;
      });
      return true;
    });
    return true;
  });
  main->Window().RunUntilClosed();
  EXPECT_EQ(stored_, std::vector<EditorMode>{EditorMode::kHide});
  EXPECT_EQ(CheckedOption(*main), std::nullopt);  // closed: nothing to read back
}

TEST_F(Win32WindowsTest, SystemInfoWithoutTheToolSaysSoAndTheBoxStaysOpen) {
  Result<std::unique_ptr<win32::Window>> about = MakeAboutBox(services_);
  ASSERT_TRUE(about.ok());
  (*about)->Click(*(*about)->FindControl("&System Info..."));
  ASSERT_EQ(EventsOf<MessageShown>(fake_.log).size(), 1u);  // the registry is empty: no tool
  EXPECT_EQ(EventsOf<MessageShown>(fake_.log)[0].text,
            "System Information Is Unavailable At This Time");
  EXPECT_TRUE((*about)->IsOpen());
  (*about)->Click(*(*about)->FindControl("OK"));
  EXPECT_FALSE((*about)->IsOpen());
}

TEST_F(Win32WindowsTest, AltSPressesSystemInfo) {
  Result<std::unique_ptr<win32::Window>> about = MakeAboutBox(services_);
  ASSERT_TRUE(about.ok());
  win32::Window& box = **about;
  Poll([&] {
    if (!box.IsShown()) return false;
    box.PressAccessKey('s');
    Poll([&] {
      if (EventsOf<MessageShown>(fake_.log).empty()) return false;
      box.Close();
      return true;
    });
    return true;
  });
  box.RunModal();
  ASSERT_EQ(EventsOf<MessageShown>(fake_.log).size(), 1u);
  EXPECT_EQ(EventsOf<MessageShown>(fake_.log)[0].text,
            "System Information Is Unavailable At This Time");
}

TEST_F(Win32WindowsTest, TheModalAboutBoxComesFirstThenTheCentredMainWindow) {
  fake_.display.present = true;
  options_.Select(EditorMode::kHide);
  bool about_was_alone = false;
  bool main_was_disabled = false;
  std::optional<win32::PixelRect> main_frame;
  win32::PixelSize main_inside;
  Poll([&] {
    win32::Window* about = win32::FindProgramWindow("About Vexa");
    if (about == nullptr || !about->IsShown()) return false;
    // The main window exists already, hidden, and disabled while the About box is open.
    win32::Window* hidden = win32::FindProgramWindow("Vexa");
    about_was_alone = hidden != nullptr && !hidden->IsShown();
    main_was_disabled = hidden != nullptr && !hidden->IsEnabled();
    about->PressKey(kReturn);
    Poll([&] {
      win32::Window* main = win32::FindProgramWindow("Vexa");
      if (main == nullptr || !main->IsShown()) return false;
      main_frame = main->Frame();
      main_inside = main->Inside();
      main->Click(MainWindow::OptionControl(EditorMode::kShowAndPause));
      main->Close();
      return true;
    });
    return true;
  });

  EXPECT_EQ(RunInteractiveStart(options_, services_, fake_.display), InteractiveOutcome::kClosed);

  EXPECT_TRUE(about_was_alone);
  EXPECT_TRUE(main_was_disabled);
  ASSERT_TRUE(main_frame.has_value());
  // Centred in twips, frame included, at the screen's resolution.
  const win32::DotsPerInch dpi = win32::ScreenDotsPerInch();
  const win32::PixelSize screen = win32::ScreenSize();
  const TwipPoint expected = CentredPosition(
      PixelsToTwips(screen.width, dpi.x), PixelsToTwips(screen.height, dpi.y),
      PixelsToTwips(main_frame->width, dpi.x), PixelsToTwips(main_frame->height, dpi.y));
  EXPECT_EQ(main_frame->left, TwipsToPixels(expected.left, dpi.x));
  EXPECT_EQ(main_frame->top, TwipsToPixels(expected.top, dpi.y));
  EXPECT_GT(main_frame->left, 0);
  EXPECT_GT(main_frame->width, main_inside.width);  // with its frame
  EXPECT_EQ(options_.Selected(), EditorMode::kShowAndPause);
}

TEST_F(Win32WindowsTest, WithoutADisplayNoWindowIsMadeAndTheReasonIsShown) {
  fake_.display.present = false;
  EXPECT_EQ(RunInteractiveStart(options_, services_, fake_.display),
            InteractiveOutcome::kNoWindows);
  ASSERT_EQ(EventsOf<MessageShown>(fake_.log).size(), 1u);
  EXPECT_EQ(EventsOf<MessageShown>(fake_.log)[0].text, "The window cannot be shown: no display");
}

}  // namespace
}  // namespace vexa::win32_ui
