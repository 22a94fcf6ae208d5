#pragma once
// Processes on POSIX: a host program is resolved through the Wine prefix and started the way
// this machine can run it (see program_command.h); the exit status of a program that a signal
// ended is 128 + the signal's number, as the shells report it.

#include <string>
#include <vector>

#include "platform/posix/wine_paths.h"
#include "platform/process.h"

namespace vexa::platform::posix {

class PosixProcesses : public Processes {
 public:
  explicit PosixProcesses(WinePaths paths) : paths_(std::move(paths)) {}
  Result<std::unique_ptr<Process>> Start(const StartRequest& request) override;
  // Starts request.program as a path of this machine, taken as it stands: for tools and tests
  // that start a program of their own.
  Result<std::unique_ptr<Process>> StartNative(const StartRequest& request);

 private:
  Result<std::unique_ptr<Process>> Spawn(std::vector<std::string> argv_texts,
                                         const StartRequest& request);

  WinePaths paths_;
};

}  // namespace vexa::platform::posix
