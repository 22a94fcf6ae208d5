#include "platform/qt/qt_toolkit.h"

#include <QApplication>
#include <QLibraryInfo>
#include <cstdlib>

#if defined(__unix__)
#include "platform/posix/display_probe.h"
#endif

namespace vexa::platform::qt {
namespace {

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// Whether the toolkit can reach a display. It ends the whole program when it cannot, so a
// stale DISPLAY or WAYLAND_DISPLAY is caught here and reports go to the console.
Status DisplayAnswers() {
#if defined(__unix__)
  return posix::ProbeDisplay(QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString());
#else
  return {};
#endif
}

}  // namespace

bool DisplayAvailable() { return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY"); }

Toolkit::Toolkit() = default;
Toolkit::~Toolkit() = default;

Status Toolkit::Start() {
  if (QApplication::instance() != nullptr) return {};
  if (!DisplayAvailable()) {
    return Error{ErrorKind::kUnavailable,
                 "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)"};
  }
  if (Status display = DisplayAnswers(); !display.ok()) return display;
  app_ = std::make_unique<QApplication>(argc_, argv_);
  // Each window says itself when the program is to end.
  QApplication::setQuitOnLastWindowClosed(false);
  return {};
}

}  // namespace vexa::platform::qt
