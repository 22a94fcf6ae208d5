#pragma once
// Standard error on POSIX: the C library's stderr stream.

#include <cstdio>

#include "platform/error_output.h"

namespace vexa::platform::posix {

class PosixErrorOutput : public ErrorOutput {
 public:
  explicit PosixErrorOutput(std::FILE* out = stderr) : out_(out) {}
  void WriteLine(std::string_view line) override;

 private:
  std::FILE* out_;
};

}  // namespace vexa::platform::posix
