#include "ui/qt/about_box.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "platform/fake/fake_platform.h"
#include "testing/offscreen_app.h"
#include "ui/qt/main_window.h"

namespace vexa {
namespace {

using platform::fake::EventsOf;
using platform::fake::MessageShown;

class AboutBoxTest : public ::testing::Test {
 protected:
  test::OffscreenApp app_;
  platform::fake::FakePlatform fake_;
  SysInfoServices services_{fake_.registry, fake_.files, fake_.processes, fake_.messages};
};

// The texts, their places and the keys that close the box are the windows' contract
// (ui/window_contract_test.cpp); what is particular to the Qt box is here.
TEST_F(AboutBoxTest, TheTitleIsBold) {
  AboutBox about(services_, nullptr);
  EXPECT_TRUE(about.TitleLabel().font().bold());
}

TEST_F(AboutBoxTest, EnterWithTheFocusOnSystemInfoPressesThatButton) {
  AboutBox about(services_, nullptr);
  about.show();
  about.SysInfoButton().setFocus();
  QTest::keyClick(&about.SysInfoButton(), Qt::Key_Return);
  ASSERT_EQ(EventsOf<MessageShown>(fake_.log).size(), 1u);  // the registry is empty: no tool
  EXPECT_EQ(EventsOf<MessageShown>(fake_.log)[0].text,
            "System Information Is Unavailable At This Time");
  EXPECT_TRUE(about.isVisible());
}

TEST_F(AboutBoxTest, DestroyingItUnloadsTheMainWindow) {
  EditorModeOptions options;
  MainWindow main_window(options);
  main_window.show();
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
