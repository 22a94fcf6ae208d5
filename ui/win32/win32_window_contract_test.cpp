// The windows' contract (ui/window_contract.h), kept by the Win32 windows.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/win32/win32_windows.h"
#include "ui/win32/interactive_start_win32.h"
#include "ui/window_contract.h"

namespace vexa::test {
namespace {

namespace win32 = platform::win32;

// Runs step from the running window's message loop every 20 ms until it returns true; after
// about ten seconds it fails the test and closes the window, so that no loop waits forever.
void Poll(win32::Window& window, const std::function<bool()>& step, int tries = 500) {
  win32::RunLater(20, [&window, step, tries] {
    if (step()) return;
    if (tries > 0) return Poll(window, step, tries - 1);
    ADD_FAILURE() << "the window never came";
    window.Close();
  });
}

std::vector<ControlOnScreen> ControlsOf(const win32::Window& window) {
  std::vector<ControlOnScreen> controls;
  for (std::size_t index = 0; index < window.ControlCount(); ++index) {
    const win32::PixelRect place = window.ControlPlace(index);
    controls.push_back(
        {window.ControlText(index), {place.left, place.top, place.width, place.height}});
  }
  return controls;
}

class Win32AboutBoxUnderTest : public AboutBoxUnderTest {
 public:
  explicit Win32AboutBoxUnderTest(std::unique_ptr<win32::Window> box) : box_(std::move(box)) {}
  std::string Caption() override { return box_->Caption(); }
  std::pair<int, int> InsideSize() override {
    return {box_->Inside().width, box_->Inside().height};
  }
  std::vector<ControlOnScreen> Controls() override { return ControlsOf(*box_); }

  bool StaysOpenAfter(WindowKey key) override {
    // Virtual-key codes: Windows reports the keypad's Enter as Return too.
    static constexpr int kKeys[] = {0x0D, 0x0D, 0x1B, 0x41};
    // A key that closes the box ends its loop once it is handled, which may take a while on a
    // busy machine: the box counts as left open only when it still is after about a second. A
    // key that must not close it is given a moment too.
    const int looks_before_open = key == WindowKey::kLetterA ? 10 : 50;
    bool still_open = false;
    int looks = 0;
    Poll(*box_, [&] {
      if (!box_->IsShown()) return false;
      box_->PressKey(kKeys[static_cast<int>(key)]);
      Poll(*box_, [&] {  // after the key was handled
        if (++looks < looks_before_open) return false;
        still_open = box_->IsOpen();
        box_->Close();
        return true;
      });
      return true;
    });
    box_->RunModal();
    // A key that closed the box ended the loop before the look after it ran: that look refers
    // to this call's variables and must not run in the next window's loop.
    win32::CancelPendingActions();
    return still_open;
  }

 private:
  std::unique_ptr<win32::Window> box_;
};

class Win32MainWindowUnderTest : public MainWindowUnderTest {
 public:
  explicit Win32MainWindowUnderTest(std::unique_ptr<win32_ui::MainWindow> main)
      : main_(std::move(main)) {}
  std::string Caption() override { return main_->Window().Caption(); }
  std::pair<int, int> InsideSize() override {
    return {main_->Window().Inside().width, main_->Window().Inside().height};
  }
  std::vector<ControlOnScreen> Controls() override { return ControlsOf(main_->Window()); }
  ControlOnScreen Option(EditorMode mode) override {
    const std::size_t control = win32_ui::MainWindow::OptionControl(mode);
    const win32::PixelRect place = main_->Window().ControlPlace(control);
    return {main_->Window().ControlText(control),
            {place.left, place.top, place.width, place.height}};
  }
  void ClickOption(EditorMode mode) override {
    main_->Window().Click(win32_ui::MainWindow::OptionControl(mode));
  }
  std::vector<EditorMode> CheckedOptions() override {
    std::vector<EditorMode> checked;
    for (EditorMode mode : kEditorModeOptions) {
      if (main_->Window().IsChecked(win32_ui::MainWindow::OptionControl(mode))) {
        checked.push_back(mode);
      }
    }
    return checked;
  }

 private:
  std::unique_ptr<win32_ui::MainWindow> main_;
};

class Win32WindowsUnderTest : public WindowsUnderTest {
 public:
  // Wine's screen, as a fresh prefix sets it up, has 96 dots per inch.
  std::pair<double, double> DotsPerInch() override {
    const win32::DotsPerInch dpi = win32::ScreenDotsPerInch();
    return {dpi.x, dpi.y};
  }
  std::unique_ptr<AboutBoxUnderTest> MakeAboutBox(const SysInfoServices& services) override {
    Result<std::unique_ptr<win32::Window>> made = win32_ui::MakeAboutBox(services);
    EXPECT_TRUE(made.ok()) << (made.ok() ? "" : made.error().reason);
    if (!made.ok()) return nullptr;
    return std::make_unique<Win32AboutBoxUnderTest>(std::move(made.value()));
  }
  std::unique_ptr<MainWindowUnderTest> MakeMainWindow(EditorModeOptions& options) override {
    Result<std::unique_ptr<win32_ui::MainWindow>> made = win32_ui::MainWindow::Make(options);
    EXPECT_TRUE(made.ok()) << (made.ok() ? "" : made.error().reason);
    if (!made.ok()) return nullptr;
    return std::make_unique<Win32MainWindowUnderTest>(std::move(made.value()));
  }
};

INSTANTIATE_TEST_SUITE_P(Win32, WindowContractTest,
                         ::testing::Values(WindowToolkit{
                             "Win32", [] {
                               return std::unique_ptr<WindowsUnderTest>(
                                   std::make_unique<Win32WindowsUnderTest>());
                             }}));

}  // namespace
}  // namespace vexa::test
