#pragma once
// Facts about the running program itself.

#include <span>
#include <string>

#include "base/result.h"

namespace vexa::platform {

// The argument text of a command line delivered as separate arguments: joined by one blank.
inline std::string JoinArguments(std::span<const std::string> args) {
  std::string text;
  for (const std::string& arg : args) {
    if (&arg != args.data()) text += ' ';
    text += arg;
  }
  return text;
}

class AppInfo {
 public:
  virtual ~AppInfo() = default;
  // The folder of the program's own executable as a Windows path, without a trailing "\".
  virtual std::string ExecutableDir() = 0;
  // The argument text of the program's command line in the ANSI code page: the arguments (as
  // main received them) joined by one blank. Where the system hands them over in another
  // encoding they are converted; kInvalid, naming the character, when one has no place in the
  // code page or cannot be read.
  virtual Result<std::string> AnsiArgumentText(std::span<const std::string> args) = 0;
};

}  // namespace vexa::platform
