/*
 * Builds a fixed-size, application-modal dialog showing the program's title, full version, purpose
 * and legal warning. The constructor fills and styles the child widgets, has PlaceControls lay
 * them out in twips, then connects the two buttons. Closing and destroying are separate steps:
 * OnOK merely hides the dialog and ends its event loop, while the destructor is what closes the
 * main window. The separator is no widget, so paintEvent draws it.
 */
#include "ui/about_box.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <string>

#include "base/program_title.h"
#include "platform/qt/qt_text.h"
#include "ui/pictures.h"
#include "ui/system_info.h"
#include "ui/widget_geometry.h"

namespace vexa {
namespace {

constexpr const char* kDescription = "G-code import for Winner90";
constexpr const char* kDisclaimer =
    "Warning: this program is protected by copyright law. Unauthorised reproduction or "
    "distribution of this program, or of any part of it, may bring civil and criminal "
    "penalties.";

QString Caption() { return platform::qt::FromAnsi("About " + std::string(ProgramTitle)); }

QString FullVersion() {
  return QString::fromStdString("Version " + std::to_string(VEXA_VERSION_MAJOR) + "." +
                                std::to_string(VEXA_VERSION_MINOR) + "." +
                                std::to_string(VEXA_VERSION_PATCH));
}

// Qt falls back to DejaVu Sans where Tahoma is not installed. At 96 dpi, 9.75 points are 9.75 * 96
// / 72 = 13 pixels.
QFont TitleFont() {
  QFont font;
  font.setFamilies({"Tahoma", "DejaVu Sans"});
  font.setPointSizeF(9.75);
  font.setBold(true);
  return font;
}

}  // namespace

// The dialog has no Qt parent, so its creator owns it, and deleting the main window does not
// delete it.
AboutBox::AboutBox(const SysInfoServices& services, QWidget* main_window)
    : QDialog(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                           Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint),
      services_(services),
      main_window_(main_window),
      icon_(new QLabel(this)),
      title_(new QLabel(platform::qt::FromAnsi(ProgramTitle), this)),
      version_(new QLabel(this)),
      description_(new QLabel(kDescription, this)),
      disclaimer_(new QLabel(kDisclaimer, this)),
      ok_(new QPushButton("OK", this)),
      sys_info_(new QPushButton("&System Info...", this)) {
  setWindowTitle(Caption());
  version_->setText(FullVersion());
  setWindowIcon(AboutBoxIcon());
  setFont(ControlFont());
  // exec() is modal by itself; this keeps the box modal when it is opened with show() too.
  setWindowModality(Qt::ApplicationModal);
  icon_->setPixmap(SmallIcon());
  title_->setFont(TitleFont());
  description_->setWordWrap(true);
  disclaimer_->setWordWrap(true);
  disclaimer_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Push buttons in a QDialog are auto-default: Enter presses the one with the focus, and this
  // default applies when no button has it.
  ok_->setDefault(true);  // Enter; Escape closes the dialog as well
  PlaceControls();
  connect(ok_, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(sys_info_, &QPushButton::clicked, this, [this] { StartSysInfo(); });
}

AboutBox::~AboutBox() {
  // A QPointer turns null when its widget is deleted, so the box may outlive the main window or be
  // given none.
  if (main_window_) main_window_->close();
}

void AboutBox::PlaceControls() {
  setFixedSize(TwipRect(*this, 0, 0, 5730, 3660).size());
  icon_->setGeometry(TwipRect(*this, 240, 240, 300, 300));
  title_->setGeometry(TwipRect(*this, 960, 240, 4485, 360));
  version_->setGeometry(TwipRect(*this, 960, 720, 3915, 195));
  description_->setGeometry(TwipRect(*this, 360, 1560, 4965, 450));
  disclaimer_->setGeometry(TwipRect(*this, 255, 2265, 3870, 1185));
  ok_->setGeometry(TwipRect(*this, 4320, 2280, 1260, 345));
  sys_info_->setGeometry(TwipRect(*this, 4320, 2760, 1245, 345));
  setTabOrder(ok_, sys_info_);
  ok_->setFocus();
}

void AboutBox::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  // The etched separator: a white line two units wide under a grey one.
  QRect white = TwipRect(*this, 120, 2160, 5669 - 120, 0);
  QRect grey = TwipRect(*this, 120, 2160, 5684 - 120, 0);
  QPainter painter(this);
  // The order matters: both lines start at the same height, so the grey row covers the upper of
  // the two white rows and leaves the lower one visible.
  painter.fillRect(white.x(), white.y(), white.width(), 2, Qt::white);
  painter.fillRect(grey.x(), grey.y(), grey.width(), 1, QColor(128, 128, 128));
}

// The qualification is needed: inside the class the plain name finds this member, which takes no
// arguments, and not the free function.
void AboutBox::StartSysInfo() { vexa::StartSysInfo(services_); }

void AboutBox::OnOK() {
  done(QDialog::Accepted);
  QApplication::processEvents();
}

}  // namespace vexa
