// vexa-watch: the resident importer of an import folder (see app/watch_program.h).

#include <iostream>
#include <string>
#include <vector>

#include "app/watch_program.h"
#include "platform/system_platform.h"
#include "ui/watch_tray.h"

int main(int argc, char** argv) {
  // First of all: a request to stop ends the watch between its steps, never where it stands.
  vexa::platform::ProcessStopRequests().Watch();
  vexa::platform::SystemPlatform system;
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return vexa::RunWatchProgram({system.View(), system.HostFolderWatcher(),
                                system.NativeFolderWatcher(), vexa::StartWatchTray},
                               args, std::cout);
}
