#include "ui/qt/main_window.h"

#include <gtest/gtest.h>

#include <QLabel>

#include "testing/offscreen_app.h"

namespace vexa {
namespace {

// The captions, the places and the choices of the options are the windows' contract
// (ui/window_contract_test.cpp); what is particular to the Qt window is here.
TEST(MainWindowTest, ThePictureHasItsSizeAndTheWindowItsIcon) {
  test::OffscreenApp app;
  EditorModeOptions options;
  MainWindow window(options);
  EXPECT_EQ(window.Picture().pixmap().size(), QSize(72, 61));
  EXPECT_FALSE(window.windowIcon().isNull());
}

}  // namespace
}  // namespace vexa
