// vexa-index: the read-only companion command for the program index (see app/index_tool.h).

#include <iostream>
#include <string>
#include <vector>

#include "app/index_tool.h"
#include "platform/system_files.h"

int main(int argc, char** argv) {
  // Files and the clock only: the command needs no display, and starts faster without it.
  vexa::platform::SystemFiles system;
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return vexa::RunIndexTool(args, system.HostFiles(), system.NativeFiles(), system.LocalClock(),
                            std::cout, std::cerr);
}
