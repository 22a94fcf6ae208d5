/*
 * Checks the main window against a real options model whose change handler records each mode it is
 * given. The tests compare three things: the recorded modes, the model's selection and the button
 * that is checked. Several clear the record after their set-up, because selecting a mode there
 * runs the handler as well.
 */
#include "ui/main_window.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QRadioButton>
#include <optional>
#include <vector>

#include "testing/offscreen_app.h"

namespace vexa {
namespace {

class MainWindowTest : public ::testing::Test {
 protected:
  MainWindowTest() {
    options_.SetChangeHandler([this](EditorMode mode) { stored_.push_back(mode); });
  }
  // Reads the buttons and not the model, so a window that fell out of step with the model would
  // show up. Gives nullopt when no option is checked.
  static std::optional<EditorMode> CheckedOption(const MainWindow& window) {
    for (EditorMode mode : kEditorModeOptions) {
      if (window.ModeOption(mode).isChecked()) return mode;
    }
    return std::nullopt;
  }

  testing::OffscreenApp app_;
  EditorModeOptions options_;
  std::vector<EditorMode> stored_;  // every mode the change handler was given
};

TEST_F(MainWindowTest, ChoosingAnOptionSelectsAndStoresItAtOnce) {
  for (std::size_t index = 0; index < kEditorModeOptions.size(); ++index) {
    const EditorMode mode = kEditorModeOptions[index];
    // Starts from a different mode, so that the click is a real change; with three modes, index 2
    // wraps round to (2 + 1) % 3 = 0. The previous round's window has withdrawn its view by now,
    // so this call reaches the handler alone.
    options_.Select(kEditorModeOptions[(index + 1) % kEditorModeOptions.size()]);
    MainWindow window(options_);
    window.show();
    stored_.clear();

    window.ModeOption(index).click();

    EXPECT_EQ(stored_, std::vector<EditorMode>{mode}) << index;
    EXPECT_EQ(options_.Selected(), mode) << index;
    EXPECT_EQ(CheckedOption(window), mode) << index;
  }
}

TEST_F(MainWindowTest, ChoosingTheSelectedOptionAgainStoresNothing) {
  options_.Select(EditorMode::kHide);
  MainWindow window(options_);
  window.show();
  stored_.clear();
  // Clicking the checked button of an exclusive group toggles nothing, so no signal reaches
  // OnOptionToggled.
  window.ModeOption(EditorMode::kHide).click();
  EXPECT_TRUE(stored_.empty());
  EXPECT_EQ(options_.Selected(), EditorMode::kHide);
}

TEST_F(MainWindowTest, ShowsTheSelectionMadeBeforeAndAfterItWasLoaded) {
  options_.Select(EditorMode::kShow);
  MainWindow window(options_);
  EXPECT_EQ(CheckedOption(window), EditorMode::kShow);
  // Drops the kShow recorded by the first Select, so that only the selection made with the window
  // loaded is counted.
  stored_.clear();
  options_.Select(EditorMode::kShowAndPause);  // as start-up's restore does
  EXPECT_EQ(CheckedOption(window), EditorMode::kShowAndPause);
  // Once: showing it is no second choice.
  EXPECT_EQ(stored_, std::vector<EditorMode>{EditorMode::kShowAndPause});
}

TEST_F(MainWindowTest, AWindowLoadedBeforeAnySelectionShowsNoneUntilOneIsMade) {
  // The model has no selection yet, so the constructor checks no button; the later Select arrives
  // through the view it registered.
  MainWindow window(options_);
  EXPECT_EQ(CheckedOption(window), std::nullopt);
  options_.Select(EditorMode::kShowAndPause);
  EXPECT_EQ(CheckedOption(window), EditorMode::kShowAndPause);
}

TEST_F(MainWindowTest, CaptionVersionOptionsAndTheirOrderOnScreen) {
  MainWindow window(options_);
  EXPECT_EQ(window.windowTitle(), "Vexa");
  EXPECT_EQ(window.VersionLabel().text(), "Version 1.2");
  EXPECT_EQ(window.ModeOption(EditorMode::kShow).text(), "Show Winner90 Editor");
  EXPECT_EQ(window.ModeOption(EditorMode::kHide).text(), "Hide Winner90 Editor");
  EXPECT_EQ(window.ModeOption(EditorMode::kShowAndPause).text(), "Show Winner90 Editor and pause");
  // Hide comes first on screen although kShow has the lower index: their tops are at 1200 and 1540
  // twips, and the third option's is at 1800.
  EXPECT_LT(window.ModeOption(EditorMode::kHide).y(), window.ModeOption(EditorMode::kShow).y());
  EXPECT_LT(window.ModeOption(EditorMode::kShow).y(),
            window.ModeOption(EditorMode::kShowAndPause).y());
  EXPECT_EQ(window.Picture().pixmap().size(), QSize(72, 61));
  EXPECT_FALSE(window.windowIcon().isNull());
}

}  // namespace
}  // namespace vexa
