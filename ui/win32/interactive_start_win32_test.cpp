#include "ui/win32/interactive_start_win32.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/fake/fake_platform.h"
#include "ui/interactive_start.h"
#include "ui/twips.h"
#include "ui/window_layout.h"

namespace vexa::win32_ui {
namespace {

namespace win32 = platform::win32;

constexpr int kReturn = 0x0D;  // virtual-key codes
constexpr int kEscape = 0x1B;
constexpr int kLetterA = 0x41;
constexpr int kDown = 0x28;

win32::PixelRect Pixels(const layout::TwipsRect& place) {
  const win32::DotsPerInch dpi = win32::ScreenDotsPerInch();
  return {TwipsToPixels(place.left, dpi.x), TwipsToPixels(place.top, dpi.y),
          TwipsToPixels(place.width, dpi.x), TwipsToPixels(place.height, dpi.y)};
}

std::string Describe(const win32::PixelRect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.width) +
         "x" + std::to_string(r.height);
}

struct Expected {
  std::string text;
  layout::TwipsRect place;
};

// Each text is shown by a control at its place in pixels, and the inside has its size.
void ExpectLayout(const win32::Window& window, const layout::TwipsRect& inside,
                  const std::vector<Expected>& controls) {
  EXPECT_EQ(window.Inside(), (win32::PixelSize{Pixels(inside).width, Pixels(inside).height}));
  EXPECT_EQ(window.ControlCount(), controls.size());
  for (const Expected& control : controls) {
    std::optional<std::size_t> found = window.FindControl(control.text);
    ASSERT_TRUE(found.has_value()) << '"' << control.text << '"';
    EXPECT_EQ(Describe(window.ControlPlace(*found)), Describe(Pixels(control.place)))
        << '"' << control.text << '"';
  }
}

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

TEST_F(Win32WindowsTest, TheAboutBoxShowsItsTextsWhereTheTwipsTablesPlaceThem) {
  Result<std::unique_ptr<win32::Window>> about = MakeAboutBox(services_);
  ASSERT_TRUE(about.ok()) << about.error().reason;
  using namespace layout::about;
  EXPECT_EQ((*about)->Caption(), "About Vexa");
  ExpectLayout(**about, kInside,
               {{"Vexa", kTitle},
                {"Version 1.2.0", kVersion},
                {"G-code import for Winner90", kDescriptionPlace},
                {std::string(kDisclaimer), kDisclaimerPlace},
                {"OK", kOkPlace},
                {"&System Info...", kSysInfoPlace},
                {"", kIcon}});
  EXPECT_NE(std::string(kDisclaimer).find("civil and criminal penalties"), std::string::npos);
  EXPECT_TRUE((*about)->HasIcon());
  EXPECT_FALSE((*about)->IsShown());  // until it runs
}

TEST_F(Win32WindowsTest, TheMainWindowShowsItsTextsWhereTheTwipsTablesPlaceThem) {
  std::unique_ptr<MainWindow> main = MakeMain();
  ASSERT_NE(main, nullptr);
  using namespace layout::main_window;
  EXPECT_EQ(main->Window().Caption(), "Vexa");
  ExpectLayout(main->Window(), kInside,
               {{"Show Winner90 Editor", kOptionPlaces[0]},
                {"Hide Winner90 Editor", kOptionPlaces[1]},
                {"Show Winner90 Editor and pause", kOptionPlaces[2]},
                {"Version 1.2", kVersion},
                {"", kPicture}});
  // On screen the options stand in the order 1, 0, 2.
  auto top = [&](EditorMode mode) {
    return main->Window().ControlPlace(MainWindow::OptionControl(mode)).top;
  };
  EXPECT_LT(top(EditorMode::kHide), top(EditorMode::kShow));
  EXPECT_LT(top(EditorMode::kShow), top(EditorMode::kShowAndPause));
  EXPECT_TRUE(main->Window().HasIcon());
}

TEST_F(Win32WindowsTest, ClickingAnOptionSelectsAndStoresItAtOnce) {
  for (std::size_t index = 0; index < kEditorModeOptions.size(); ++index) {
    const EditorMode mode = kEditorModeOptions[index];
    options_.Select(kEditorModeOptions[(index + 1) % kEditorModeOptions.size()]);
    std::unique_ptr<MainWindow> main = MakeMain();
    ASSERT_NE(main, nullptr);
    stored_.clear();

    main->Window().Click(MainWindow::OptionControl(mode));

    EXPECT_EQ(stored_, std::vector<EditorMode>{mode}) << index;
    EXPECT_EQ(options_.Selected(), mode) << index;
    EXPECT_EQ(CheckedOption(*main), mode) << index;
  }
}

TEST_F(Win32WindowsTest, ClickingTheSelectedOptionAgainStoresNothing) {
  options_.Select(EditorMode::kHide);
  std::unique_ptr<MainWindow> main = MakeMain();
  ASSERT_NE(main, nullptr);
  stored_.clear();
  main->Window().Click(MainWindow::OptionControl(EditorMode::kHide));
  EXPECT_TRUE(stored_.empty());
  EXPECT_EQ(CheckedOption(*main), EditorMode::kHide);
}

TEST_F(Win32WindowsTest, ShowsTheSelectionMadeBeforeAndAfterItWasMade) {
  std::unique_ptr<MainWindow> main = MakeMain();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(CheckedOption(*main), std::nullopt);  // none until start-up selects one
  options_.Select(EditorMode::kShow);
  EXPECT_EQ(CheckedOption(*main), EditorMode::kShow);
  stored_.clear();
  options_.Select(EditorMode::kShowAndPause);  // as start-up's restore does
  EXPECT_EQ(CheckedOption(*main), EditorMode::kShowAndPause);
  EXPECT_EQ(stored_,
            std::vector<EditorMode>{EditorMode::kShowAndPause});  // once: showing is no choice
  main.reset();
  options_.Select(EditorMode::kHide);  // no window shows it now
  EXPECT_EQ(options_.Selected(), EditorMode::kHide);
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
  ASSERT_EQ(fake_.messages.shown.size(), 1u);  // the registry is empty: no tool
  EXPECT_EQ(fake_.messages.shown[0].text, "System Information Is Unavailable At This Time");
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
      if (fake_.messages.shown.empty()) return false;
      box.Close();
      return true;
    });
    return true;
  });
  box.RunModal();
  ASSERT_EQ(fake_.messages.shown.size(), 1u);
  EXPECT_EQ(fake_.messages.shown[0].text, "System Information Is Unavailable At This Time");
}

TEST_F(Win32WindowsTest, EnterAndEscapeCloseTheAboutBoxOtherKeysDoNot) {
  struct Case {
    int key;
    bool closes;
  };
  for (const Case& c : {Case{kReturn, true}, Case{kEscape, true}, Case{kLetterA, false}}) {
    Result<std::unique_ptr<win32::Window>> about = MakeAboutBox(services_);
    ASSERT_TRUE(about.ok());
    win32::Window& box = **about;
    bool still_open = false;
    int looks = 0;
    Poll([&] {
      if (!box.IsShown()) return false;
      box.PressKey(c.key);
      Poll([&] {  // after the key was handled
        still_open = box.IsOpen();
        ++looks;
        // A closing key may take a moment to be handled on a busy machine; a key that must not
        // close the box is given a moment too before it counts as having left it open.
        const bool settled = c.closes ? !still_open || looks >= 50 : looks >= 10;
        if (!settled) return false;
        box.Close();
        return true;
      });
      return true;
    });
    box.RunModal();
    EXPECT_EQ(still_open, !c.closes) << c.key;
    EXPECT_TRUE(fake_.messages.shown.empty()) << c.key;  // Enter pressed OK, not System Info
  }
}

TEST_F(Win32WindowsTest, TheModalAboutBoxComesFirstThenTheCentredMainWindow) {
  fake_.display.present = true;
  options_.Select(EditorMode::kHide);
  bool about_was_alone = false;
  bool main_was_disabled = false;
  std::optional<win32::PixelRect> main_frame;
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
  EXPECT_GT(main_frame->width, Pixels(layout::main_window::kInside).width);  // with its frame
  EXPECT_EQ(options_.Selected(), EditorMode::kShowAndPause);
}

TEST_F(Win32WindowsTest, WithoutADisplayNoWindowIsMadeAndTheReasonIsShown) {
  fake_.display.present = false;
  EXPECT_EQ(RunInteractiveStart(options_, services_, fake_.display),
            InteractiveOutcome::kNoWindows);
  ASSERT_EQ(fake_.messages.shown.size(), 1u);
  EXPECT_EQ(fake_.messages.shown[0].text, "The window cannot be shown: no display");
}

}  // namespace
}  // namespace vexa::win32_ui
