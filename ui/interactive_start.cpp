#include "ui/interactive_start.h"

#include <QApplication>
#include <string>

#include "app/exit_status.h"
#include "base/program_title.h"
#include "platform/qt/qt_toolkit.h"
#include "ui/about_box.h"
#include "ui/main_window.h"
#include "ui/widget_geometry.h"

namespace vexa {

int RunInteractiveStart(Context& ctx) {
  platform::qt::Toolkit toolkit;
  if (Status started = toolkit.Start(); !started.ok()) {
    ctx.platform.messages.Show("The window cannot be shown: " + started.error().reason,
                               ProgramTitle, platform::box::kCritical);
    return kExitFailure;
  }
  // Closing the About box must not end the program; closing the main window does.
  QApplication::setQuitOnLastWindowClosed(false);
  MainWindow form1(ctx);  // loaded now, shown once the About box is closed
  AboutBox about(ctx, &form1);
  about.exec();

  form1.show();
  QApplication::processEvents();  // lets the window get its frame before it is measured
  CentreOnScreen(form1);
  QApplication::setQuitOnLastWindowClosed(true);
  QApplication::exec();
  return kExitOk;
}

}  // namespace vexa
