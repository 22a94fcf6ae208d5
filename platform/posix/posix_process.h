#pragma once

#include "platform/posix/wine_paths.h"
#include "platform/process.h"

namespace vexa::platform::posix {

class PosixProcesses : public Processes {
 public:
  explicit PosixProcesses(WinePaths paths) : paths_(std::move(paths)) {}
  Result<std::unique_ptr<Process>> Start(const StartRequest& request) override;

 private:
  WinePaths paths_;
};

}  // namespace vexa::platform::posix
