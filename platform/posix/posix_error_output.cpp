#include "platform/posix/posix_error_output.h"

#include <string>

namespace vexa::platform::posix {

void PosixErrorOutput::WriteLine(std::string_view line) {
  const std::string text = std::string(line) + "\n";
  // Flushed at once, so that the lines and the reports that share the stream stay in order.
  (void)std::fwrite(text.data(), 1, text.size(), out_);
  (void)std::fflush(out_);
}

}  // namespace vexa::platform::posix
