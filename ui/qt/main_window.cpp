/*
 * Keeps three radio buttons and the options model in step, in both directions. A click travels
 * from the group's idToggled signal through OnOptionToggled into the model; a change in the model
 * comes back through the view callback to ShowSelection, which silences the group so that the
 * change is not stored again. The model is held by reference and must outlive the window.
 */
#include "ui/qt/main_window.h"

#include <QButtonGroup>
#include <QLabel>
#include <QRadioButton>
#include <string>

#include "ui/qt/pictures.h"
#include "ui/qt/widget_geometry.h"
#include "ui/window_layout.h"

namespace vexa {
namespace {

QString ShortVersion() {
  return QString::fromStdString(layout::VersionLine(VEXA_VERSION_MAJOR, VEXA_VERSION_MINOR));
}

QRect TwipRect(const QWidget& widget, const layout::TwipsRect& place) {
  return vexa::TwipRect(widget, place.left, place.top, place.width, place.height);
}

}  // namespace

MainWindow::MainWindow(EditorModeOptions& options)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint),
      options_(options),
      group_(new QButtonGroup(this)),
      picture_(new QLabel(this)),
      version_(new QLabel(ShortVersion(), this)) {
  setWindowTitle(kMainWindowCaption);
  setWindowIcon(WindowIcon());
  setFont(ControlFont());
  picture_->setPixmap(ProgramToMachinePicture());
  picture_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  picture_->setLineWidth(2);
  picture_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // A label takes no focus by default; this lets the picture be the first stop of the tab order
  // set in PlaceControls.
  picture_->setFocusPolicy(Qt::StrongFocus);
  version_->setAlignment(Qt::AlignCenter);
  for (EditorMode mode : kEditorModeOptions) {
    const std::size_t index = OptionIndex(mode);
    auto* button = new QRadioButton(
        QString::fromStdString(std::string(layout::main_window::kOptionCaptions[index])), this);
    buttons_[index] = button;
    // The id must be the option's index, since OnOptionToggled uses it to look up
    // kEditorModeOptions. Without an explicit id the group would assign a negative one.
    group_->addButton(button, static_cast<int>(index));
  }
  PlaceControls();
  // With nothing selected in the model, no button is checked. This runs before the signal is
  // connected, so showing the initial state stores nothing.
  if (std::optional<EditorMode> selected = options_.Selected()) ShowSelection(*selected);
  options_.SetView([this](EditorMode mode) { ShowSelection(mode); });
  connect(group_, &QButtonGroup::idToggled, this,
          [this](int index, bool checked) { OnOptionToggled(index, checked); });
}

// The callback captures this window, so it must be removed before the window is gone.
MainWindow::~MainWindow() { options_.SetView(nullptr); }

void MainWindow::PlaceControls() {
  using namespace layout::main_window;
  setFixedSize(TwipRect(*this, kInside).size());
  picture_->setGeometry(TwipRect(*this, kPicture));
  for (std::size_t index = 0; index < kEditorModeOptions.size(); ++index) {
    ModeOption(index).setGeometry(TwipRect(*this, kOptionPlaces[index]));
  }
  version_->setGeometry(TwipRect(*this, kVersion));
  setTabOrder(picture_, &ModeOption(std::size_t{0}));
  setTabOrder(&ModeOption(std::size_t{0}), &ModeOption(std::size_t{1}));
  setTabOrder(&ModeOption(std::size_t{1}), &ModeOption(std::size_t{2}));
}

void MainWindow::ShowSelection(EditorMode mode) {
  // Only the group's signals are blocked; the group still unchecks the previously selected button.
  QSignalBlocker quiet(group_);
  ModeOption(mode).setChecked(true);
}

// Moving from option 0 to option 1 brings two calls, (0, false) and (1, true); only the second
// reaches the model.
void MainWindow::OnOptionToggled(int index, bool checked) {
  // Only the option that has just become selected is a choice; it is stored at once.
  if (checked) options_.Select(kEditorModeOptions[static_cast<std::size_t>(index)]);
}

}  // namespace vexa
