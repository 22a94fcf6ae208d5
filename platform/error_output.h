#pragma once
// The program's standard error, for lines that whoever started the program reads after the run
// (a script, a post-processor), whether or not a display shows the reports as message boxes.

#include <string_view>

namespace vexa::platform {

class ErrorOutput {
 public:
  virtual ~ErrorOutput() = default;
  // Writes line and a line end. Where there is no standard error (a windowed program started
  // without one), or it cannot be written, the line is lost: it only repeats what the run
  // reports otherwise and says with its exit status.
  virtual void WriteLine(std::string_view line) = 0;
};

}  // namespace vexa::platform
