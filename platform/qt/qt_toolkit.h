#pragma once
// The window toolkit (Qt Widgets) of the process, started only when a window or a message box
// is to be shown, so that a run that shows nothing never starts it.

#include <memory>
#include <string>

#include "base/result.h"
#include "platform/display.h"

class QApplication;

namespace vexa::platform::qt {

// The folder the toolkit loads its plugins from (among them the display platforms).
std::string PluginFolder();

// One owner of the toolkit. The process has one toolkit at a time: the first owner to start
// it owns it until that owner is destroyed; an owner that finds it running uses it as it is.
class Toolkit {
 public:
  // display: asked before the toolkit starts.
  explicit Toolkit(DisplayProbe& display);
  ~Toolkit();
  Toolkit(const Toolkit&) = delete;
  Toolkit& operator=(const Toolkit&) = delete;

  // Starts the toolkit unless it runs already. kUnavailable when the display probe says there
  // is no display to show windows on.
  Status Start();

 private:
  DisplayProbe& display_;
  // The command line the toolkit is started with; it must outlive the application object.
  int argc_ = 1;
  char name_[5] = {'v', 'e', 'x', 'a', '\0'};
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> app_;
};

}  // namespace vexa::platform::qt
