#pragma once
// Standard error on Windows: the process's standard error handle. vexa.exe is a windowed
// program and opens no console; the handle is there when whoever started it gave one (a
// redirection, a pipe of a post-processor).

#include "platform/error_output.h"

namespace vexa::platform::win32 {

class Win32ErrorOutput : public ErrorOutput {
 public:
  void WriteLine(std::string_view line) override;
};

}  // namespace vexa::platform::win32
