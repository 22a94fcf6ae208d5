#include "ui/interactive_start.h"

#include <QApplication>
#include <string>

#include "base/program_title.h"
#include "platform/qt/qt_toolkit.h"
#include "ui/qt/about_box.h"
#include "ui/qt/main_window.h"
#include "ui/qt/widget_geometry.h"

namespace vexa {
namespace {

// How long the main window waits for the window manager's frame before it is centred as it is.
constexpr int kFrameWaitMs = 2000;

}  // namespace

InteractiveOutcome RunInteractiveStart(EditorModeOptions& options, const SysInfoServices& services,
                                       platform::DisplayProbe& display) {
  platform::qt::Toolkit toolkit(display);
  if (Status started = toolkit.Start(); !started.ok()) {
    services.messages.Show("The window cannot be shown: " + started.error().reason, kProgramTitle,
                           platform::box::kCritical);
    return InteractiveOutcome::kNoWindows;
  }
  // Closing the About box must not end the program; closing the main window does.
  QApplication::setQuitOnLastWindowClosed(false);
  MainWindow main_window(options);  // loaded now, shown once the About box is closed
  AboutBox about(services, &main_window);
  about.exec();

  main_window.show();
  // Centred by its outer size: measured once the window manager has put its frame around it
  // (a window placed by its inside alone would sit half a title bar too high).
  (void)WaitForFrame(main_window, kFrameWaitMs);
  CentreOnScreen(main_window);
  QApplication::setQuitOnLastWindowClosed(true);
  QApplication::exec();
  return InteractiveOutcome::kClosed;
}

}  // namespace vexa
