#include "platform/qt/qt_message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "platform/qt/qt_text.h"

namespace vexa::platform::qt {
namespace {

QMessageBox::Icon IconOf(int style) {
  switch (style & box::kIconMask) {
    case box::kCritical:
      return QMessageBox::Critical;
    case box::kQuestion:
      return QMessageBox::Question;
    case box::kExclamation:
      return QMessageBox::Warning;
    case box::kInformation:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}

// Adds the buttons of the style; the first one is the default. Returns the answers by button.
std::vector<std::pair<QAbstractButton*, int>> AddButtons(QMessageBox& box, int style) {
  std::vector<std::pair<QAbstractButton*, int>> buttons;
  if ((style & box::kButtonsMask) == box::kYesNo) {
    buttons.emplace_back(box.addButton(QMessageBox::Yes), box::kAnswerYes);
    buttons.emplace_back(box.addButton(QMessageBox::No), box::kAnswerNo);
  } else {
    buttons.emplace_back(box.addButton(QMessageBox::Ok), box::kAnswerOk);
  }
  box.setDefaultButton(static_cast<QPushButton*>(buttons.front().first));
  box.setEscapeButton(buttons.back().first);
  return buttons;
}

// The program's window the box belongs to (it stands over it): the modal one in front, else
// the active one; none when the program shows no window.
QWidget* Owner() {
  QWidget* modal = QApplication::activeModalWidget();
  return modal != nullptr ? modal : QApplication::activeWindow();
}

}  // namespace

int QtMessageBoxes::Show(std::string_view text, std::string_view caption, int style) {
  if (!toolkit_.Start().ok()) return fallback_.Show(text, caption, style);
  QMessageBox box(Owner());
  box.setWindowTitle(FromAnsi(caption));
  box.setTextFormat(Qt::PlainText);
  box.setText(FromAnsi(LineBreaks(text)));
  box.setIcon(IconOf(style));
  auto buttons = AddButtons(box, style);
  box.exec();
  for (const auto& [button, answer] : buttons) {
    if (box.clickedButton() == button) return answer;
  }
  return buttons.back().second;
}

}  // namespace vexa::platform::qt
