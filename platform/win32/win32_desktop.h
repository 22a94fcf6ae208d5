#pragma once
// The desktop on Windows.
//
// - The front window is GetForegroundWindow; its title comes from GetWindowTextA, in the ANSI
//   code page.
// - Keys are synthesised with SendInput into whatever window has the keyboard focus: Shift,
//   Ctrl and Alt pressed around the key, named keys by their virtual-key codes, a character by
//   the key that types it on the keyboard layout of the front window's thread (VkKeyScanExA,
//   with the Shift, Ctrl or Alt the layout needs for it), and a character that layout lacks
//   as its Unicode code point (KEYEVENTF_UNICODE).
// - "With wait": after the input, the front window's thread is sent WM_NULL with
//   SendMessageTimeoutA (SMTO_ABORTIFHUNG, at most two seconds), twice. A thread handles a
//   message sent to it only between two of its own messages, so the first answer shows that it
//   is taking messages again and the second that it has come back to its queue after handling
//   what it found there, the keys among them. A hung window ends the wait early.
// - ActivateWindow looks through the visible top-level windows (EnumWindows) for the exact
//   title, else for one that begins with it; the one found is restored if minimised
//   (ShowWindow SW_RESTORE) and brought to the front with SetForegroundWindow (sharing the
//   front window's input state for the call when Windows refuses it otherwise).

#include <memory>

#include "platform/desktop.h"

namespace vexa::platform::win32 {

std::unique_ptr<Desktop> MakeWin32Desktop();

}  // namespace vexa::platform::win32
