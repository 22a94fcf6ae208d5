#include "ui/main_window.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QRadioButton>
#include <optional>
#include <vector>

#include "platform/qt/offscreen_app_for_tests.h"

namespace vexa {
namespace {

class MainWindowTest : public ::testing::Test {
 protected:
  MainWindowTest() {
    options_.SetChangeHandler([this](int index) { stored_.push_back(index); });
  }
  static std::optional<int> CheckedOption(const MainWindow& window) {
    for (int index = 0; index < 3; ++index) {
      if (window.ModeOption(index).isChecked()) return index;
    }
    return std::nullopt;
  }

  testing::OffscreenApp app_;
  EditorModeOptions options_;
  std::vector<int> stored_;  // every index the change handler was given
};

TEST_F(MainWindowTest, ChoosingAnOptionSelectsAndStoresItAtOnce) {
  for (int index = 0; index < 3; ++index) {
    options_.Select((index + 1) % 3);
    MainWindow window(options_);
    window.show();
    stored_.clear();

    window.ModeOption(index).click();

    EXPECT_EQ(stored_, std::vector<int>{index}) << index;
    EXPECT_EQ(options_.Selected(), index) << index;
    EXPECT_EQ(CheckedOption(window), index) << index;
  }
}

TEST_F(MainWindowTest, ChoosingTheSelectedOptionAgainStoresNothing) {
  options_.Select(1);
  MainWindow window(options_);
  window.show();
  stored_.clear();
  window.ModeOption(1).click();
  EXPECT_TRUE(stored_.empty());
  EXPECT_EQ(options_.Selected(), 1);
}

TEST_F(MainWindowTest, ShowsTheSelectionMadeBeforeAndAfterItWasLoaded) {
  options_.Select(0);
  MainWindow window(options_);
  EXPECT_EQ(CheckedOption(window), 0);
  stored_.clear();
  options_.Select(2);  // as start-up's restore does
  EXPECT_EQ(CheckedOption(window), 2);
  EXPECT_EQ(stored_, std::vector<int>{2});  // once: showing it is no second choice
}

TEST_F(MainWindowTest, AWindowLoadedBeforeAnySelectionShowsNoneUntilOneIsMade) {
  MainWindow window(options_);
  EXPECT_EQ(CheckedOption(window), std::nullopt);
  options_.Select(2);
  EXPECT_EQ(CheckedOption(window), 2);
}

TEST_F(MainWindowTest, CaptionVersionOptionsAndTheirOrderOnScreen) {
  MainWindow window(options_);
  EXPECT_EQ(window.windowTitle(), "Vexa");
  EXPECT_EQ(window.VersionLabel().text(), "Version 1.2");
  EXPECT_EQ(window.ModeOption(0).text(), "Show Winner90 Editor");
  EXPECT_EQ(window.ModeOption(1).text(), "Hide Winner90 Editor");
  EXPECT_EQ(window.ModeOption(2).text(), "Show Winner90 Editor and pause");
  EXPECT_LT(window.ModeOption(1).y(), window.ModeOption(0).y());
  EXPECT_LT(window.ModeOption(0).y(), window.ModeOption(2).y());
  EXPECT_EQ(window.Picture().pixmap().size(), QSize(72, 61));
  EXPECT_FALSE(window.windowIcon().isNull());
}

}  // namespace
}  // namespace vexa
