#include "platform/qt/qt_toolkit.h"

#include <QApplication>
#include <cstdlib>

#if defined(__unix__)
#include "platform/posix/x11_display_probe.h"
#endif

namespace vexa::platform::qt {
namespace {

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// Whether the display named by DISPLAY answers. The toolkit ends the whole program when it
// cannot reach its display, so a stale DISPLAY is caught here and reports go to the console.
bool DisplayAnswers() {
#if defined(__unix__)
  if (IsSet("WAYLAND_DISPLAY")) return true;
  return posix::X11DisplayAnswers();
#else
  return true;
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
  if (!DisplayAnswers()) return Error{ErrorKind::kUnavailable, "the display does not answer"};
  app_ = std::make_unique<QApplication>(argc_, argv_);
  // Each window says itself when the program is to end.
  QApplication::setQuitOnLastWindowClosed(false);
  return {};
}

}  // namespace vexa::platform::qt
