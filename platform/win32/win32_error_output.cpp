#include "platform/win32/win32_error_output.h"

#include <windows.h>

#include <string>

namespace vexa::platform::win32 {

void Win32ErrorOutput::WriteLine(std::string_view line) {
  HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
  const std::string text = std::string(line) + "\r\n";
  DWORD written = 0;
  (void)WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

}  // namespace vexa::platform::win32
