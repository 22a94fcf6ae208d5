#pragma once
// Facts about the running program itself.

#include <string>

namespace vexa::platform {

class AppInfo {
 public:
  virtual ~AppInfo() = default;
  // The folder of the program's own executable as a Windows path, without a trailing "\".
  virtual std::string ExecutableDir() = 0;
};

}  // namespace vexa::platform
