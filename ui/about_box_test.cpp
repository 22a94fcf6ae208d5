/*
 * Drives the About box through key presses and clicks, with fake platform services in place of the
 * real registry, files, processes and message boxes. The tests check its texts, which keys close
 * it, what Enter does on a focused button, and that the main window goes away with the box's
 * destruction and not with its closing.
 */
#include "ui/about_box.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "platform/fake/fake_platform.h"
#include "testing/offscreen_app.h"
#include "ui/main_window.h"

namespace vexa {
namespace {

class AboutBoxTest : public ::testing::Test {
 protected:
  // Qt widgets need the application object, so it is declared first: it is built before the other
  // members and destroyed after them.
  testing::OffscreenApp app_;
  platform::fake::FakePlatform fake_;
  // Refers to members of fake_, so it must stay declared after it.
  SysInfoServices services_{fake_.registry, fake_.files, fake_.processes, fake_.messages};
};

TEST_F(AboutBoxTest, ShowsTheTitleVersionAndPurpose) {
  AboutBox about(services_, nullptr);
  EXPECT_EQ(about.windowTitle(), "About Vexa");
  EXPECT_EQ(about.TitleLabel().text(), "Vexa");
  EXPECT_EQ(about.VersionLabel().text(), "Version 1.2.0");
  EXPECT_EQ(about.DescriptionLabel().text(), "G-code import for Winner90");
  EXPECT_TRUE(about.DisclaimerLabel().text().contains("criminal penalties"));
  EXPECT_EQ(about.OkButton().text(), "OK");
  EXPECT_EQ(about.SysInfoButton().text(), "&System Info...");
  EXPECT_TRUE(about.TitleLabel().font().bold());
}

TEST_F(AboutBoxTest, EnterAndEscapeCloseItOtherKeysDoNot) {
  struct Case {
    Qt::Key key;
    bool closes;
  };
  const Case cases[] = {
      {Qt::Key_Return, true}, {Qt::Key_Enter, true}, {Qt::Key_Escape, true}, {Qt::Key_A, false}};
  for (const Case& c : cases) {
    // A new box for each key, since an earlier key may have closed the last one.
    AboutBox about(services_, nullptr);
    about.show();
    QTest::keyClick(&about, c.key);
    EXPECT_EQ(about.isVisible(), !c.closes) << c.key;
  }
}

TEST_F(AboutBoxTest, EnterWithTheFocusOnSystemInfoPressesThatButton) {
  AboutBox about(services_, nullptr);
  about.show();
  about.SysInfoButton().setFocus();
  // The button with the focus takes Return before the dialog's default button can, so StartSysInfo
  // runs and the box stays open.
  QTest::keyClick(&about.SysInfoButton(), Qt::Key_Return);
  ASSERT_EQ(fake_.messages.shown.size(), 1u);  // the registry is empty: no tool
  EXPECT_EQ(fake_.messages.shown[0].text, "System Information Is Unavailable At This Time");
  EXPECT_TRUE(about.isVisible());
}

TEST_F(AboutBoxTest, DestroyingItUnloadsTheMainWindow) {
  EditorModeOptions options;
  MainWindow main_window(options);
  main_window.show();
  // The raw pointer is enough here: main_window is a local that outlives the reset below.
  auto about = std::make_unique<AboutBox>(services_, &main_window);
  about->show();
  about->OkButton().click();
  EXPECT_FALSE(about->isVisible());
  EXPECT_TRUE(main_window.isVisible());  // closing the box is not destroying it
  about.reset();
  EXPECT_FALSE(main_window.isVisible());
}

}  // namespace
}  // namespace vexa
