/*
 * Builds the dialog from twip tables and fixed texts, draws its separator and wires its two
 * buttons. The constructor creates the child widgets, sets texts and fonts, lets PlaceControls
 * turn twips into pixels, and connects the buttons last. OK only ends the dialog and leaves the
 * object alive, while the system information button leaves it open. Destroying the object, not
 * closing it, is what closes the main window.
 */
#include "ui/qt/about_box.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <string>

#include "base/program_title.h"
#include "platform/qt/qt_text.h"
#include "ui/qt/pictures.h"
#include "ui/qt/widget_geometry.h"
#include "ui/system_info.h"
#include "ui/window_layout.h"

namespace vexa {
namespace {

QString Text(std::string_view text) { return platform::qt::FromAnsi(text); }

QString FullVersion() {
  return QString::fromStdString(
      layout::VersionLine(VEXA_VERSION_MAJOR, VEXA_VERSION_MINOR, VEXA_VERSION_PATCH));
}

// The qualified call is needed: within this unnamed namespace the plain name finds this overload
// first and hides the one that takes four numbers.
QRect TwipRect(const QWidget& widget, const layout::TwipsRect& place) {
  return vexa::TwipRect(widget, place.left, place.top, place.width, place.height);
}

QFont TitleFont() {
  QFont font;
  font.setFamilies({"Tahoma", "DejaVu Sans"});
  font.setPointSizeF(layout::kTitleFontPoints);
  font.setBold(true);
  return font;
}

}  // namespace

// The box has no Qt parent, so the main window does not own it; the labels and buttons have the
// box as parent and are deleted with it.
AboutBox::AboutBox(const SysInfoServices& services, QWidget* main_window)
    : QDialog(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                           Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint),
      services_(services),
      main_window_(main_window),
      icon_(new QLabel(this)),
      title_(new QLabel(platform::qt::FromAnsi(kProgramTitle), this)),
      version_(new QLabel(this)),
      description_(new QLabel(Text(layout::about::kDescription), this)),
      disclaimer_(new QLabel(Text(layout::about::kDisclaimer), this)),
      ok_(new QPushButton(Text(layout::about::kOk), this)),
      sys_info_(new QPushButton(Text(layout::about::kSysInfo), this)) {
  setWindowTitle(Text(layout::about::Caption()));
  version_->setText(FullVersion());
  setWindowIcon(AboutBoxIcon());
  setFont(ControlFont());
  // Set here so that the box also blocks other windows when opened with show() rather than exec().
  setWindowModality(Qt::ApplicationModal);
  icon_->setPixmap(SmallIcon());
  title_->setFont(TitleFont());
  description_->setWordWrap(true);
  disclaimer_->setWordWrap(true);
  disclaimer_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  ok_->setDefault(true);  // Enter; Escape closes the dialog as well
  PlaceControls();
  connect(ok_, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(sys_info_, &QPushButton::clicked, this, [this] { StartSysInfo(); });
}

AboutBox::~AboutBox() {
  // The QPointer becomes null if the main window was deleted first, so either may be destroyed
  // before the other.
  if (main_window_) main_window_->close();
}

void AboutBox::PlaceControls() {
  using namespace layout::about;
  setFixedSize(TwipRect(*this, kInside).size());
  icon_->setGeometry(TwipRect(*this, kIcon));
  title_->setGeometry(TwipRect(*this, kTitle));
  version_->setGeometry(TwipRect(*this, kVersion));
  description_->setGeometry(TwipRect(*this, kDescriptionPlace));
  disclaimer_->setGeometry(TwipRect(*this, kDisclaimerPlace));
  ok_->setGeometry(TwipRect(*this, kOkPlace));
  sys_info_->setGeometry(TwipRect(*this, kSysInfoPlace));
  setTabOrder(ok_, sys_info_);
  ok_->setFocus();
}

void AboutBox::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  // The etched separator: a white line two units wide under a grey one.
  using namespace layout::about;
  // The height of 0 is unused: only x, y and width are taken, and the line thickness is given in
  // pixels below.
  QRect white =
      TwipRect(*this, kSeparatorLeft, kSeparatorTop, kSeparatorWhiteRight - kSeparatorLeft, 0);
  QRect grey =
      TwipRect(*this, kSeparatorLeft, kSeparatorTop, kSeparatorGreyRight - kSeparatorLeft, 0);
  QPainter painter(this);
  // White fills rows y and y + 1, then grey covers row y. In the opposite order the white would
  // hide the grey.
  painter.fillRect(white.x(), white.y(), white.width(), 2, Qt::white);
  painter.fillRect(grey.x(), grey.y(), grey.width(), 1, QColor(128, 128, 128));
}

void AboutBox::StartSysInfo() { vexa::StartSysInfo(services_); }

void AboutBox::OnOK() {
  // Hides the box and asks a running exec() to return; exec() gets control back only after the
  // event pass below has finished.
  done(QDialog::Accepted);
  QApplication::processEvents();
}

}  // namespace vexa
