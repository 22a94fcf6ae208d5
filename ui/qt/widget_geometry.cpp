/*
 * Converts twip measures with the resolution of a widget's screen and places whole windows on that
 * screen. WaitForFrame belongs before CentreOnScreen: until the window manager has added its
 * frame, frameGeometry() equals the inside, and centring would leave the frame out.
 */
#include "ui/qt/widget_geometry.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QThread>
#include <QWidget>

#include "ui/twips.h"

namespace vexa {

// A twip is 1/1440 inch, so 1440 twips at 96 dpi make 96 pixels. Each axis uses its own
// resolution.
QRect TwipRect(const QWidget& widget, int left, int top, int width, int height) {
  double x_dpi = widget.screen()->logicalDotsPerInchX();
  double y_dpi = widget.screen()->logicalDotsPerInchY();
  return QRect(TwipsToPixels(left, x_dpi), TwipsToPixels(top, y_dpi), TwipsToPixels(width, x_dpi),
               TwipsToPixels(height, y_dpi));
}

QFont ControlFont() {
  QFont font;
  font.setFamilies({"Liberation Sans", "Arial", "DejaVu Sans Condensed", "DejaVu Sans"});
  font.setPointSizeF(8.0);
  return font;
}

bool WaitForFrame(QWidget& window, int longest_ms) {
  // The offscreen platform (the tests' own) draws no frames.
  if (QGuiApplication::platformName() == QLatin1String("offscreen")) return false;
  QElapsedTimer waited;
  waited.start();
  for (;;) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    // Checked before the time limit, so even a limit of 0 gets one pass of events.
    if (window.frameGeometry() != window.geometry()) return true;
    if (waited.elapsed() >= longest_ms) return false;
    QThread::msleep(10);
  }
}

void CentreOnScreen(QWidget& window) {
  const QScreen& screen = *window.screen();
  double x_dpi = screen.logicalDotsPerInchX();
  double y_dpi = screen.logicalDotsPerInchY();
  QRect area = screen.geometry();
  QRect frame = window.frameGeometry();
  TwipPoint place =
      CentredPosition(PixelsToTwips(area.width(), x_dpi), PixelsToTwips(area.height(), y_dpi),
                      PixelsToTwips(frame.width(), x_dpi), PixelsToTwips(frame.height(), y_dpi));
  // The centred position counts from the screen's corner, so the screen's origin is added: a frame
  // 400 wide on a screen 1920 wide that begins at x = 1920 goes to about 1920 + 760 = 2680. move()
  // places the frame's corner, not the inside's.
  window.move(area.x() + TwipsToPixels(place.left, x_dpi),
              area.y() + TwipsToPixels(place.top, y_dpi));
}

}  // namespace vexa
