#include "platform/qt/qt_toolkit.h"

#include <QApplication>
#include <cstdlib>

namespace vexa::platform::qt {
namespace {

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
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
  app_ = std::make_unique<QApplication>(argc_, argv_);
  // Each window says itself when the program is to end.
  QApplication::setQuitOnLastWindowClosed(false);
  return {};
}

}  // namespace vexa::platform::qt
