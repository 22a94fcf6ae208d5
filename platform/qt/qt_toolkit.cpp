/*
 * Creates the process's one application object on demand, after the display probe has agreed.
 */
#include "platform/qt/qt_toolkit.h"

#include <QApplication>
#include <QLibraryInfo>
#include <string>

namespace vexa::platform::qt {

std::string PluginFolder() { return QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString(); }

Toolkit::Toolkit(DisplayProbe& display) : display_(display) {}
// Defined here because deleting app_ needs the complete QApplication type.
Toolkit::~Toolkit() = default;

Status Toolkit::Start() {
  if (QApplication::instance() != nullptr) return {};
  // Asked first, since QApplication ends the process when it finds no usable display platform.
  if (Status usable = display_.Check(); !usable.ok()) return usable;
  app_ = std::make_unique<QApplication>(argc_, argv_);
  // Each window says itself when the program is to end.
  QApplication::setQuitOnLastWindowClosed(false);
  return {};
}

}  // namespace vexa::platform::qt
