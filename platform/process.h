#pragma once
// Starting other programs and waiting for their end.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"

namespace vexa::platform {

struct StartRequest {
  // The program: a host (Windows) path, resolved like every other host path, unless native.
  std::string program;
  bool native_path = false;  // program is a path of this machine, taken as it stands
  std::vector<std::string> args;
  // 0 hidden, 1 shown normally; passed on where the platform allows it.
  int show_state = 1;
  // Variables set for the child on top of the inherited environment.
  std::vector<std::pair<std::string, std::string>> environment;
  // The program lives on its own: destroying its Process neither waits for it nor ends it.
  bool detached = false;
};

class Process {
 public:
  virtual ~Process() = default;
  // Waits without a time limit for the program's end and returns its exit status
  // (128 + the signal number when a signal ended it).
  virtual Result<int> Wait() = 0;
  // The system's id of the process (its pid), also after its end.
  virtual std::uint64_t Id() const = 0;
};

class Processes {
 public:
  virtual ~Processes() = default;
  // Starts the program without waiting for it. The child inherits standard input, output and
  // error and no other file descriptor.
  virtual Result<std::unique_ptr<Process>> Start(const StartRequest& request) = 0;
};

}  // namespace vexa::platform
