#pragma once
// Starting programs on Windows with CreateProcessA. The command line is quoted by the Windows
// rules (WindowsCommandLine), so a program path or an argument with blanks stays one piece; the
// window is shown or hidden through STARTUPINFO (SW_SHOWNORMAL or SW_HIDE), the child inherits
// no handle, and Wait is WaitForSingleObject followed by GetExitCodeProcess.

#include <string>
#include <utility>
#include <vector>

#include "platform/process.h"

namespace vexa::platform::win32 {

class Win32Processes : public Processes {
 public:
  Result<std::unique_ptr<Process>> Start(const StartRequest& request) override;
};

// The environment block for a child: the inherited variables with the request's set on top
// (names compared without regard to case, as Windows does), sorted by name, each "name=value"
// followed by a zero byte, the block by one more. Exposed for its test.
std::string EnvironmentBlock(const char* inherited,
                             const std::vector<std::pair<std::string, std::string>>& changes);

}  // namespace vexa::platform::win32
