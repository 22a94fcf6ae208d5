#pragma once
// Starting other programs and waiting for their end.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"

namespace vexa::platform {

struct StartRequest {
  // The program: a host (Windows) path, resolved like every other host path.
  std::string program;
  // The arguments, each handed to the program as one argument. On Windows, where a program
  // gets one command line, the program and the arguments are joined into it by the rules of
  // WindowsCommandLine (windows_command_line.h), which the program's own start-up splits
  // back into the same arguments.
  std::vector<std::string> args;
  // 0 hidden, 1 shown normally; passed on where the platform allows it.
  int show_state = 1;
  // Variables set for the child on top of the inherited environment.
  std::vector<std::pair<std::string, std::string>> environment;
  // The program lives on its own: destroying its Process neither waits for it nor ends it.
  bool detached = false;
};

// What a wait with a time limit found: the program still running, or its end with its exit
// code.
struct WaitOutcome {
  enum class State { kStillRunning, kEnded };
  State state = State::kStillRunning;
  int exit_code = 0;  // when kEnded

  static WaitOutcome StillRunning() { return {}; }
  static WaitOutcome Ended(int exit_code) { return {State::kEnded, exit_code}; }
  bool ended() const { return state == State::kEnded; }
};

class Process {
 public:
  virtual ~Process() = default;
  // Waits without a time limit for the program's end and returns its exit code (each backend
  // says what it gives for a program that the system ended).
  virtual Result<int> Wait() = 0;
  // Waits at most limit for the program's end: kEnded with its exit code as Wait gives it, or
  // kStillRunning. For a caller that must look at something else meanwhile (a request to stop);
  // the limit may be overrun by a few milliseconds.
  virtual Result<WaitOutcome> WaitFor(std::chrono::milliseconds limit) = 0;
  // The system's id of the process (its pid), also after its end.
  virtual std::uint64_t Id() const = 0;
};

class Processes {
 public:
  virtual ~Processes() = default;
  // Starts the program without waiting for it. The child inherits the standard input, output
  // and error and no other open file of this program.
  virtual Result<std::unique_ptr<Process>> Start(const StartRequest& request) = 0;
};

}  // namespace vexa::platform
