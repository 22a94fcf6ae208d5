#pragma once
// The About box frmAbout: the program's title, version and purpose, a legal warning, "OK" and
// the button that starts the system information tool.

#include <QDialog>
#include <QPointer>

class QLabel;
class QPushButton;

namespace vexa {

struct Context;

class AboutBox : public QDialog {
 public:
  // main_window: the main window, unloaded when this box is destroyed.
  AboutBox(Context& ctx, QWidget* main_window);
  ~AboutBox() override;
  AboutBox(const AboutBox&) = delete;
  AboutBox& operator=(const AboutBox&) = delete;

  // Starts the system information tool, or says that it is unavailable.
  void StartSysInfo();

  QLabel& lblTitle() const { return *title_; }
  QLabel& lblVersion() const { return *version_; }
  QLabel& lblDescription() const { return *description_; }
  QLabel& lblDisclaimer() const { return *disclaimer_; }
  QPushButton& cmdOK() const { return *ok_; }
  QPushButton& cmdSysInfo() const { return *sys_info_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void PlaceControls();
  // Closes the box and lets the window events that this causes run.
  void OnOK();

  Context& ctx_;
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
