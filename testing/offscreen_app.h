#pragma once
// The toolkit for the window tests, on Qt's offscreen platform: no display is needed. Only
// tests include this.

#include <QApplication>
#include <memory>

namespace vexa::test {

// Starts the toolkit for a test unless it runs already; the owner ends it when destroyed.
class OffscreenApp {
 public:
  OffscreenApp() {
    if (QApplication::instance() == nullptr) app_ = std::make_unique<QApplication>(argc_, argv_);
    QApplication::setQuitOnLastWindowClosed(false);
  }

 private:
  int argc_ = 3;
  char name_[11] = "vexa_tests";
  char option_[10] = "-platform";
  char platform_[10] = "offscreen";
  char* argv_[4] = {name_, option_, platform_, nullptr};
  std::unique_ptr<QApplication> app_;
};

}  // namespace vexa::test
