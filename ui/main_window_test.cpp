#include "ui/main_window.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QRadioButton>
#include <algorithm>
#include <optional>

#include "app/startup.h"
#include "platform/fake/fake_platform.h"
#include "platform/qt/offscreen_app_for_tests.h"

namespace vexa {
namespace {

constexpr const char* kIni = "C:\\Winner90\\TPA.INI";

class MainWindowTest : public ::testing::Test {
 protected:
  // Runs the start-up of an interactive start on a settings file with the given HideW90 line.
  void Start(std::optional<std::string> stored) {
    std::string ini = "[VEXA]\r\nLastUp=0\r\n";
    if (stored) ini += "HideW90=" + *stored + "\r\n";
    fake_.files.Put(kIni, ini);
    ASSERT_TRUE(RunStartup(ctx_, "").interactive);
  }
  std::string StoredLine() const {
    std::string ini = fake_.files.Get(kIni).value_or("");
    std::size_t at = ini.find("HideW90=");
    return at == std::string::npos ? "" : ini.substr(at, ini.find('\r', at) - at);
  }
  int Writes() const {
    return static_cast<int>(std::count(fake_.log.begin(), fake_.log.end(),
                                       "replace " + platform::fake::FakeFileSystem::Key(kIni)));
  }
  std::optional<int> CheckedOption(const MainWindow& window) const {
    for (int index = 0; index < 3; ++index) {
      if (window.HideW90(index).isChecked()) return index;
    }
    return std::nullopt;
  }

  testing::OffscreenApp app_;
  platform::fake::FakePlatform fake_;
  Context ctx_{fake_.View()};
};

TEST_F(MainWindowTest, ChoosingAnOptionStoresItAtOnceWithItsLeadingBlank) {
  for (int index = 0; index < 3; ++index) {
    Start(std::to_string((index + 1) % 3));
    MainWindow window(ctx_);
    window.show();
    int writes = Writes();

    window.HideW90(index).click();

    EXPECT_EQ(StoredLine(), "HideW90= " + std::to_string(index)) << index;
    EXPECT_EQ(Writes(), writes + 1) << index;
    EXPECT_EQ(SelectedEditorMode(ctx_), index) << index;
    EXPECT_EQ(CheckedOption(window), index) << index;
  }
}

TEST_F(MainWindowTest, ChoosingTheSelectedOptionAgainWritesNothing) {
  Start(" 1");
  MainWindow window(ctx_);
  window.show();
  int writes = Writes();
  window.HideW90(1).click();
  EXPECT_EQ(Writes(), writes);
  EXPECT_EQ(SelectedEditorMode(ctx_), 1);
}

struct RestoreCase {
  std::optional<std::string> stored;
  int selected;
};

TEST_F(MainWindowTest, TheRestoreSelectsTheStoredOptionAndWritesItBack) {
  const RestoreCase cases[] = {
      {"2", 2}, {" 1", 1}, {"0", 0}, {std::nullopt, 0}, {"7", 0}, {"1.5", 2}, {"", 0},
  };
  for (const RestoreCase& c : cases) {
    Start(c.stored);
    MainWindow window(ctx_);
    EXPECT_EQ(CheckedOption(window), c.selected) << c.stored.value_or("(none)");
    EXPECT_EQ(StoredLine(), "HideW90= " + std::to_string(c.selected));
  }
}

TEST_F(MainWindowTest, AWindowLoadedBeforeTheRestoreShowsIt) {
  fake_.files.Put(kIni, "[VEXA]\r\nHideW90= 2\r\n");
  MainWindow window(ctx_);
  EXPECT_EQ(CheckedOption(window), std::nullopt);  // no option until start-up selects one
  ASSERT_TRUE(RunStartup(ctx_, "").interactive);
  EXPECT_EQ(CheckedOption(window), 2);
}

TEST_F(MainWindowTest, CaptionVersionOptionsAndTheirOrderOnScreen) {
  Start("0");
  MainWindow window(ctx_);
  EXPECT_EQ(window.windowTitle(), "Vexa");
  EXPECT_EQ(window.Label2().text(), "Version 1.2");
  EXPECT_EQ(window.HideW90(0).text(), "Show Winner90 Editor");
  EXPECT_EQ(window.HideW90(1).text(), "Hide Winner90 Editor");
  EXPECT_EQ(window.HideW90(2).text(), "Show Winner90 Editor and pause");
  EXPECT_LT(window.HideW90(1).y(), window.HideW90(0).y());
  EXPECT_LT(window.HideW90(0).y(), window.HideW90(2).y());
  EXPECT_EQ(window.Picture1().pixmap().size(), QSize(72, 61));
  EXPECT_FALSE(window.windowIcon().isNull());
}

}  // namespace
}  // namespace vexa
