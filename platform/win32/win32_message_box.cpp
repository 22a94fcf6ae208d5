#include "platform/win32/win32_message_box.h"

#include <windows.h>

#include <string>

namespace vexa::platform::win32 {

int Win32MessageBoxes::Show(std::string_view text, std::string_view caption, int style) {
  // Only the button and icon bits: the others (system-modal, service notification) are never
  // asked for and would change how the box behaves.
  const UINT type = static_cast<UINT>(style & (box::kButtonsMask | box::kIconMask));
  const std::string shown_text(text.substr(0, text.find('\0')));
  const std::string shown_caption(caption.substr(0, caption.find('\0')));
  HWND owner = GetActiveWindow();
  int answer = MessageBoxA(owner, shown_text.c_str(), shown_caption.c_str(),
                           type | (owner == nullptr ? MB_TASKMODAL | MB_SETFOREGROUND : 0u));
  // A box that could not be shown counts as its safe answer: OK for a notice, No for a question.
  if (answer == 0)
    return (type & box::kButtonsMask) == box::kYesNo ? box::kAnswerNo : box::kAnswerOk;
  return answer;
}

}  // namespace vexa::platform::win32
