/*
 * Plays the whole interactive start through on the offscreen platform, with timers acting as the
 * operator. RunInteractiveStart blocks in one event loop for the About box and then in another for
 * the main window, so the steps are queued beforehand and run inside those loops. They record what
 * they see in the test's local variables, which are checked after the call returns.
 */
#include "ui/interactive_start.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <functional>

#include "platform/fake/fake_platform.h"
#include "testing/offscreen_app.h"
#include "ui/qt/about_box.h"
#include "ui/qt/main_window.h"
#include "ui/twips.h"

namespace vexa {
namespace {

// Hidden windows are passed over: the main window exists before the About box opens, so finding it
// by title alone would prove nothing about the order.
QWidget* VisibleWindow(const QString& title) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->isVisible() && widget->windowTitle() == title) return widget;
  }
  return nullptr;
}

// Runs step once the toolkit's event loop is running, again and again until it returns true.
void WhenReady(const std::function<bool()>& step) {
  // The timer holds its own copy of step, but what step captures by reference must live until it
  // has returned true.
  QTimer::singleShot(10, [step] {
    if (!step()) WhenReady(step);
  });
}

class InteractiveStartTest : public ::testing::Test {
 protected:
  test::OffscreenApp app_;
  platform::fake::FakePlatform fake_;
  EditorModeOptions options_;
  SysInfoServices services_{fake_.registry, fake_.files, fake_.processes, fake_.messages};
};

TEST_F(InteractiveStartTest, TheAboutBoxComesFirstThenTheCentredMainWindow) {
  fake_.display.present = true;  // the toolkit runs already, on the offscreen platform
  options_.Select(EditorMode::kHide);
  bool saw_about = false;
  bool saw_main = false;
  QRect main_frame;
  WhenReady([&] {
    QWidget* about = VisibleWindow("About Vexa");
    if (about == nullptr) return false;
    saw_about = QApplication::activeModalWidget() == about && VisibleWindow("Vexa") == nullptr;
    // Enter presses the default OK button. The watch for the main window is queued afterwards and
    // fires in a later pass of the event loop.
    QTest::keyClick(about, Qt::Key_Return);
    WhenReady([&] {
      QWidget* main = VisibleWindow("Vexa");
      if (main == nullptr) return false;
      saw_main = VisibleWindow("About Vexa") == nullptr;
      // On the offscreen platform WaitForFrame returns without running events, so the window has
      // already been centred when this step finds it. The frame must be noted before close().
      main_frame = main->frameGeometry();
      main->close();
      return true;
    });
    return true;
  });

  EXPECT_EQ(RunInteractiveStart(options_, services_, fake_.display), InteractiveOutcome::kClosed);

  EXPECT_TRUE(saw_about);
  EXPECT_TRUE(saw_main);
  // Centred in twips on the offscreen screen, frame included, back in pixels.
  const QScreen& screen = *QApplication::primaryScreen();
  double dpi = screen.logicalDotsPerInchX();
  TwipPoint expected = CentredPosition(
      PixelsToTwips(screen.geometry().width(), dpi), PixelsToTwips(screen.geometry().height(), dpi),
      PixelsToTwips(main_frame.width(), dpi), PixelsToTwips(main_frame.height(), dpi));
  EXPECT_EQ(main_frame.topLeft(),
            QPoint(TwipsToPixels(expected.left, dpi), TwipsToPixels(expected.top, dpi)));
  // Keeps the comparison above from passing merely because both positions are the origin.
  EXPECT_NE(main_frame.topLeft(), QPoint(0, 0));
}

}  // namespace
}  // namespace vexa
