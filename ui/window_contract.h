#pragma once
// The contract the program's two windows keep whichever toolkit draws them, as one suite of
// tests that runs against each toolkit: Qt on Linux (ui/qt/qt_window_contract_test.cpp), the
// system's own windows on Windows (ui/win32/win32_window_contract_test.cpp). A toolkit's test
// file implements the drivers below and instantiates the suite with a factory of
// WindowsUnderTest; the cases are in window_contract_test.cpp. Only tests include this.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/fake/fake_platform.h"
#include "ui/editor_mode_options.h"
#include "ui/system_info.h"

namespace vexa::test {

// A rectangle in pixels: a control's relative to its window's inside.
struct PixelBox {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool operator==(const PixelBox&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const PixelBox& box) {
  return os << box.left << "," << box.top << " " << box.width << "x" << box.height;
}

// A control of a window: its text ("" for a picture) and its rectangle.
struct ControlOnScreen {
  std::string text;
  PixelBox place;
};

// The keys a test presses in the About box.
enum class WindowKey { kReturn, kKeypadEnter, kEscape, kLetterA };

inline std::ostream& operator<<(std::ostream& os, WindowKey key) {
  static constexpr const char* kNames[] = {"Return", "keypad Enter", "Escape", "A"};
  return os << kNames[static_cast<int>(key)];
}

// A window as the toolkit made it.
class WindowUnderTest {
 public:
  virtual ~WindowUnderTest() = default;
  virtual std::string Caption() = 0;
  // The size of the window's inside, in pixels.
  virtual std::pair<int, int> InsideSize() = 0;
  // Every control the window has.
  virtual std::vector<ControlOnScreen> Controls() = 0;
};

class AboutBoxUnderTest : public WindowUnderTest {
 public:
  // Runs the box, presses key once it is shown, and says whether the box was still open once
  // the key was handled. A closing key may take a while to be handled on a busy machine: the
  // driver waits for the box to close (about a second at most) rather than looking once.
  // The box is closed afterwards either way.
  virtual bool StaysOpenAfter(WindowKey key) = 0;
};

class MainWindowUnderTest : public WindowUnderTest {
 public:
  // The option of mode: its text and its place.
  virtual ControlOnScreen Option(EditorMode mode) = 0;
  // Clicks the option of mode as the operator would.
  virtual void ClickOption(EditorMode mode) = 0;
  // The options shown checked.
  virtual std::vector<EditorMode> CheckedOptions() = 0;
};

// The toolkit: it makes the windows.
class WindowsUnderTest {
 public:
  virtual ~WindowsUnderTest() = default;
  // The logical resolution of the screen the windows are made for, on each axis.
  virtual std::pair<double, double> DotsPerInch() = 0;
  virtual std::unique_ptr<AboutBoxUnderTest> MakeAboutBox(const SysInfoServices& services) = 0;
  // The main window over options (a toolkit may show it: its own tests did).
  virtual std::unique_ptr<MainWindowUnderTest> MakeMainWindow(EditorModeOptions& options) = 0;
};

struct WindowToolkit {
  std::string name;
  std::function<std::unique_ptr<WindowsUnderTest>()> make;
};

inline void PrintTo(const WindowToolkit& toolkit, std::ostream* os) { *os << toolkit.name; }

// The suite's fixture: the toolkit, the services of the About box (fakes: no system information
// tool is registered), and the options with every mode their change handler was given.
class WindowContractTest : public ::testing::TestWithParam<WindowToolkit> {
 protected:
  WindowContractTest() {
    options_.SetChangeHandler([this](EditorMode mode) { stored_.push_back(mode); });
  }
  void SetUp() override { toolkit_ = GetParam().make(); }

  // The one option shown checked, nullopt when none is; two checked fail the test.
  static std::optional<EditorMode> CheckedOption(MainWindowUnderTest& window) {
    std::vector<EditorMode> checked = window.CheckedOptions();
    EXPECT_LE(checked.size(), 1u) << "more than one option is checked";
    if (checked.empty()) return std::nullopt;
    return checked.front();
  }

  platform::fake::FakePlatform fake_;
  SysInfoServices services_{fake_.registry, fake_.files, fake_.processes, fake_.messages};
  EditorModeOptions options_;
  std::vector<EditorMode> stored_;  // every mode the change handler was given
  std::unique_ptr<WindowsUnderTest> toolkit_;
};

}  // namespace vexa::test
