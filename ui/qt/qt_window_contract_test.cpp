// The windows' contract (ui/window_contract.h), kept by the Qt windows on the offscreen platform.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <memory>

#include "testing/offscreen_app.h"
#include "ui/qt/about_box.h"
#include "ui/qt/main_window.h"
#include "ui/window_contract.h"

namespace vexa::test {
namespace {

// The direct children of a window with their texts; a child that is neither a label nor a
// button is named by its class, so that an unexpected control shows.
std::vector<ControlOnScreen> ControlsOf(const QWidget& window) {
  std::vector<ControlOnScreen> controls;
  // Searching for QWidget leaves out the main window's QButtonGroup, which is a child object but
  // not a widget.
  for (const QWidget* child : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    // The class name is the fallback; a label or a button then replaces it with its own text.
    QString text = QString("<%1>").arg(child->metaObject()->className());
    if (const auto* label = qobject_cast<const QLabel*>(child)) text = label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(child)) text = button->text();
    const QRect place = child->geometry();
    controls.push_back({text.toStdString(), {place.x(), place.y(), place.width(), place.height()}});
  }
  return controls;
}

// Adapts the About box to the shared contract tests. Positions and sizes are reported in pixels,
// without the window frame.
class QtAboutBoxUnderTest : public AboutBoxUnderTest {
 public:
  // With no main window given, destroying the box closes nothing else.
  explicit QtAboutBoxUnderTest(const SysInfoServices& services) : box_(services, nullptr) {}
  std::string Caption() override { return box_.windowTitle().toStdString(); }
  std::pair<int, int> InsideSize() override { return {box_.width(), box_.height()}; }
  std::vector<ControlOnScreen> Controls() override { return ControlsOf(box_); }
  bool StaysOpenAfter(WindowKey key) override {
    // Indexed by the numeric value of WindowKey, so the entries must stay in the order of that
    // enumeration.
    static constexpr Qt::Key kKeys[] = {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape, Qt::Key_A};
    box_.show();
    QTest::keyClick(&box_, kKeys[static_cast<int>(key)]);  // handled before it returns
    // Noted before the close() below, which makes each call leave the box hidden whatever the key
    // did.
    const bool open = box_.isVisible();
    box_.close();
    return open;
  }

 private:
  AboutBox box_;
};

// Adapts the main window to the shared contract tests; unlike the About box, it is shown from
// construction on.
class QtMainWindowUnderTest : public MainWindowUnderTest {
 public:
  explicit QtMainWindowUnderTest(EditorModeOptions& options) : window_(options) { window_.show(); }
  std::string Caption() override { return window_.windowTitle().toStdString(); }
  std::pair<int, int> InsideSize() override { return {window_.width(), window_.height()}; }
  std::vector<ControlOnScreen> Controls() override { return ControlsOf(window_); }
  ControlOnScreen Option(EditorMode mode) override {
    const QRadioButton& option = window_.ModeOption(mode);
    const QRect place = option.geometry();
    return {option.text().toStdString(), {place.x(), place.y(), place.width(), place.height()}};
  }
  // click() takes the same path as a mouse click: the button toggles, the group signals it and the
  // window stores the mode in the model.
  void ClickOption(EditorMode mode) override { window_.ModeOption(mode).click(); }
  // Gathers every checked option instead of stopping at the first, so that a state with none or
  // several checked is visible to the test.
  std::vector<EditorMode> CheckedOptions() override {
    std::vector<EditorMode> checked;
    for (EditorMode mode : kEditorModeOptions) {
      if (window_.ModeOption(mode).isChecked()) checked.push_back(mode);
    }
    return checked;
  }

 private:
  MainWindow window_;
};

// Owns the application object and makes the windows. Widgets and the primary screen need that
// application, so windows made here must be destroyed before this object.
class QtWindowsUnderTest : public WindowsUnderTest {
 public:
  std::pair<double, double> DotsPerInch() override {
    const QScreen& screen = *QApplication::primaryScreen();
    return {screen.logicalDotsPerInchX(), screen.logicalDotsPerInchY()};
  }
  std::unique_ptr<AboutBoxUnderTest> MakeAboutBox(const SysInfoServices& services) override {
    return std::make_unique<QtAboutBoxUnderTest>(services);
  }
  std::unique_ptr<MainWindowUnderTest> MakeMainWindow(EditorModeOptions& options) override {
    return std::make_unique<QtMainWindowUnderTest>(options);
  }

 private:
  OffscreenApp app_;
};

// The application is created when the lambda is called, not while the suite is being registered,
// and each call gives a new one.
INSTANTIATE_TEST_SUITE_P(Qt, WindowContractTest,
                         ::testing::Values(WindowToolkit{
                             "Qt", [] {
                               return std::unique_ptr<WindowsUnderTest>(
                                   std::make_unique<QtWindowsUnderTest>());
                             }}));

}  // namespace
}  // namespace vexa::test
