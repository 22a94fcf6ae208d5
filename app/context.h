#pragma once
// The process-wide values of one run. Start-up owns the one Context and hands it to every
// procedure that needs it.

#include <string>
#include <vector>

#include "platform/platform.h"
#include "scan/header_info.h"
#include "scan/line_scanner.h"
#include "ui/editor_mode_options.h"

namespace vexa {

struct Context {
  explicit Context(platform::Platform services) : platform(services), Awk1(services.files) {}

  platform::Platform platform;

  std::string HostDir;      // host installation folder, ends in "\"
  std::string HostIniPath;  // HostDir + "TPA.INI"
  std::string ProgramId;    // the upper-cased command text of an import, uncut
  std::string SourcePath;   // the G-code source being scanned
  // Programs for the editor run; entry 0 is never filled.
  std::vector<std::string> ProgramQueue{std::string()};
  HeaderInfo headerInfo;
  EditorModeOptions HideW90;  // holds EditorMode
  LineScanner Awk1;
};

}  // namespace vexa
