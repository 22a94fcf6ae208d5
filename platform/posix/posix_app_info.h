#pragma once
// Facts about the running program on a POSIX machine.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "platform/app_info.h"
#include "platform/posix/wine_paths.h"

namespace vexa::platform::posix {

class PosixAppInfo : public AppInfo {
 public:
  explicit PosixAppInfo(WinePaths paths) : paths_(std::move(paths)) {}

  // The executable's folder as a host path on the drive that holds it ("C:\Winner90"). When no
  // drive does, the native folder with "/" turned into "\", so that it still reads as a path.
  std::string ExecutableDir() override;
  // The arguments converted from the encoding of the locale the environment names
  // (LC_ALL, LC_CTYPE, LANG), as Wine converts a Windows program's command line. The encoding
  // is read at the first call and kept: the environment does not change during a run.
  Result<std::string> AnsiArgumentText(std::span<const std::string> args) override;

 private:
  WinePaths paths_;
  std::optional<std::string> codeset_;
};

// The arguments as ANSI argument text: each converted from the encoding codeset (as
// nl_langinfo(CODESET) names it) to Windows-1252, joined by one blank. The C/POSIX locale's
// encoding ("ANSI_X3.4-1968") takes the bytes as they stand. kInvalid naming the character
// when one has no place in the code page or is no character of codeset; kUnavailable when
// the system cannot convert from codeset.
Result<std::string> ArgumentsToAnsi(std::span<const std::string> args, std::string_view codeset);

// The host form of a native folder, as ExecutableDir gives it.
std::string HostFolderOf(const WinePaths& paths, const std::string& native_folder);

}  // namespace vexa::platform::posix
