/*
 * Shows the editor-mode options as radio buttons and keeps them in step with the EditorModeOptions
 * model in both directions. An operator's click goes from the button group through OnOptionToggled
 * to Select; a selection by the program comes back through the view callback to ShowSelection. The
 * model must outlive the window, which registers itself as the view and withdraws on destruction.
 */
#include "ui/main_window.h"

#include <QButtonGroup>
#include <QLabel>
#include <QRadioButton>
#include <string>

#include "ui/pictures.h"
#include "ui/widget_geometry.h"

namespace vexa {
namespace {

// Captions by EditorMode index.
constexpr std::array<const char*, 3> kOptionCaptions = {
    "Show Winner90 Editor", "Hide Winner90 Editor", "Show Winner90 Editor and pause"};

QString ShortVersion() {
  return QString::fromStdString("Version " + std::to_string(VEXA_VERSION_MAJOR) + "." +
                                std::to_string(VEXA_VERSION_MINOR));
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
  // The frame takes 2 pixels on each side: at 96 dpi the label's 1140 by 975 twips are 76 by 65
  // pixels, which leaves 72 by 61 for the picture.
  picture_->setLineWidth(2);
  picture_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // A QLabel takes no focus by default; this makes it a tab stop, the first in PlaceControls'
  // order.
  picture_->setFocusPolicy(Qt::StrongFocus);
  version_->setAlignment(Qt::AlignCenter);
  for (int index = 0; index < 3; ++index) {
    auto* button = new QRadioButton(kOptionCaptions[static_cast<std::size_t>(index)], this);
    buttons_[static_cast<std::size_t>(index)] = button;
    // The id is the mode's index, which idToggled later hands to OnOptionToggled.
    group_->addButton(button, index);
  }
  PlaceControls();
  if (std::optional<int> selected = options_.Selected()) ShowSelection(*selected);
  options_.SetView([this](int index) { ShowSelection(index); });
  connect(group_, &QButtonGroup::idToggled, this,
          [this](int index, bool checked) { OnOptionToggled(index, checked); });
}

// The view callback captures this window, so a later Select would call into a destroyed object if
// it stayed set.
MainWindow::~MainWindow() { options_.SetView(nullptr); }

void MainWindow::PlaceControls() {
  setFixedSize(TwipRect(*this, 0, 0, 4935, 2355).size());
  picture_->setGeometry(TwipRect(*this, 240, 1200, 1140, 975));
  // Option 1 stands above option 0 on screen, while the tab order below runs 0, 1, 2.
  ModeOption(1).setGeometry(TwipRect(*this, 1920, 1200, 2295, 255));
  ModeOption(0).setGeometry(TwipRect(*this, 1920, 1540, 2295, 255));
  ModeOption(2).setGeometry(TwipRect(*this, 1920, 1800, 2775, 375));
  version_->setGeometry(TwipRect(*this, 120, 720, 4335, 375));
  setTabOrder(picture_, &ModeOption(0));
  setTabOrder(&ModeOption(0), &ModeOption(1));
  setTabOrder(&ModeOption(1), &ModeOption(2));
}

void MainWindow::ShowSelection(int index) {
  // Silences the group, not the buttons: the old option is still cleared, but idToggled is not
  // emitted. Otherwise a selection by the program would return through OnOptionToggled and run the
  // change handler twice.
  QSignalBlocker quiet(group_);
  ModeOption(index).setChecked(true);
}

void MainWindow::OnOptionToggled(int index, bool checked) {
  // Only the option that has just become selected is a choice; it is stored at once.
  if (checked) options_.Select(index);
}

}  // namespace vexa
