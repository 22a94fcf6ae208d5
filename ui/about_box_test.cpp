#include "ui/about_box.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "app/context.h"
#include "platform/fake/fake_platform.h"
#include "platform/qt/offscreen_app_for_tests.h"
#include "ui/main_window.h"

namespace vexa {
namespace {

class AboutBoxTest : public ::testing::Test {
 protected:
  testing::OffscreenApp app_;
  platform::fake::FakePlatform fake_;
  Context ctx_{fake_.View()};
};

TEST_F(AboutBoxTest, ShowsTheTitleVersionAndPurpose) {
  AboutBox about(ctx_, nullptr);
  EXPECT_EQ(about.windowTitle(), "About Vexa");
  EXPECT_EQ(about.lblTitle().text(), "Vexa");
  EXPECT_EQ(about.lblVersion().text(), "Version 1.2.0");
  EXPECT_EQ(about.lblDescription().text(), "G-code import for Winner90");
  EXPECT_TRUE(about.lblDisclaimer().text().contains("criminal penalties"));
  EXPECT_EQ(about.cmdOK().text(), "OK");
  EXPECT_EQ(about.cmdSysInfo().text(), "&System Info...");
  EXPECT_TRUE(about.lblTitle().font().bold());
}

TEST_F(AboutBoxTest, EnterAndEscapeCloseItOtherKeysDoNot) {
  struct Case {
    Qt::Key key;
    bool closes;
  };
  const Case cases[] = {
      {Qt::Key_Return, true}, {Qt::Key_Enter, true}, {Qt::Key_Escape, true}, {Qt::Key_A, false}};
  for (const Case& c : cases) {
    AboutBox about(ctx_, nullptr);
    about.show();
    QTest::keyClick(&about, c.key);
    EXPECT_EQ(about.isVisible(), !c.closes) << c.key;
  }
}

TEST_F(AboutBoxTest, EnterWithTheFocusOnSystemInfoPressesThatButton) {
  AboutBox about(ctx_, nullptr);
  about.show();
  about.cmdSysInfo().setFocus();
  QTest::keyClick(&about.cmdSysInfo(), Qt::Key_Return);
  ASSERT_EQ(fake_.messages.shown.size(), 1u);  // the registry is empty: no tool
  EXPECT_EQ(fake_.messages.shown[0].text, "System Information Is Unavailable At This Time");
  EXPECT_TRUE(about.isVisible());
}

TEST_F(AboutBoxTest, DestroyingItUnloadsTheMainWindow) {
  MainWindow form1(ctx_);
  form1.show();
  auto about = std::make_unique<AboutBox>(ctx_, &form1);
  about->show();
  about->cmdOK().click();
  EXPECT_FALSE(about->isVisible());
  EXPECT_TRUE(form1.isVisible());  // closing the box is not destroying it
  about.reset();
  EXPECT_FALSE(form1.isVisible());
}

}  // namespace
}  // namespace vexa
