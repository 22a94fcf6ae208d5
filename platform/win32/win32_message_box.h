#pragma once
// Message boxes on Windows: MessageBoxA with the style bits as the caller gives them (the box
// styles of platform/message_box.h are the system's own values), owned by the program's active
// window when it has one, so the box is modal to that window and stays in front of it.

#include "platform/message_box.h"

namespace vexa::platform::win32 {

class Win32MessageBoxes : public MessageBoxes {
 public:
  int Show(std::string_view text, std::string_view caption, int style) override;
};

}  // namespace vexa::platform::win32
