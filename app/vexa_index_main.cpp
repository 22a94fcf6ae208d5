// vexa-index: the read-only companion command for the program index (see index/index_tool.h).

#include <iostream>
#include <string>
#include <vector>

#include "index/index_tool.h"
#include "platform/system_platform.h"

int main(int argc, char** argv) {
  vexa::platform::SystemPlatform system;
  vexa::platform::Platform services = system.View();
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return vexa::RunIndexTool(args, services.files, system.NativeFiles(), services.clock, std::cout,
                            std::cerr);
}
