#pragma once
// The About box: the program's title, version and purpose, a legal warning, "OK" and
// the button that starts the system information tool.

#include <QDialog>
#include <QPointer>

#include "ui/system_info.h"

class QLabel;
class QPushButton;

namespace vexa {

class AboutBox : public QDialog {
 public:
  // services: for the system information button; main_window: the main window, unloaded when
  // this box is destroyed.
  AboutBox(const SysInfoServices& services, QWidget* main_window);
  ~AboutBox() override;
  AboutBox(const AboutBox&) = delete;
  AboutBox& operator=(const AboutBox&) = delete;

  // Starts the system information tool, or says that it is unavailable.
  void StartSysInfo();

  QLabel& TitleLabel() const { return *title_; }
  QLabel& VersionLabel() const { return *version_; }
  QLabel& DescriptionLabel() const { return *description_; }
  QLabel& DisclaimerLabel() const { return *disclaimer_; }
  QPushButton& OkButton() const { return *ok_; }
  QPushButton& SysInfoButton() const { return *sys_info_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void PlaceControls();
  // Closes the box and lets the window events that this causes run.
  void OnOK();

  const SysInfoServices services_;
  QPointer<QWidget> main_window_;
  QLabel* icon_;
  QLabel* title_;
  QLabel* version_;
  QLabel* description_;
  QLabel* disclaimer_;
  QPushButton* ok_;
  QPushButton* sys_info_;
};

}  // namespace vexa
