#pragma once
// The desktop on X11 (on a Wayland session, through its X11 compatibility).
//
// Written as a thin layer over Xlib and the XTEST extension rather than over libxdo: the run
// needs only a handful of calls, and owning them lets us type the ANSI code page byte for byte
// (libxdo types UTF-8 through its own keysym search), control exactly when a key counts as
// delivered (libxdo only sleeps between keys), and depend on nothing beyond libX11 and libXtst,
// which every X11 desktop has.
//
// - The front window is the active window that the window manager names (_NET_ACTIVE_WINDOW),
//   else the window holding the input focus (or its nearest named ancestor). Its title is its
//   _NET_WM_NAME (UTF-8), else its WM_NAME, turned into the ANSI code page.
// - Keys are synthesised with XTEST into whatever window has the focus. A character that the
//   keyboard map cannot type is put on a spare keycode for the moment it is typed.
// - "With wait": after the key events, XSync makes the server process them; the server
//   delivers synthesised input at once, so the events are queued to the receiving client
//   before anything we send afterwards. We then send the front window a _NET_WM_PING and wait
//   (at most two seconds) for its answer: a client answers a ping from its event loop, in
//   order, so the answer proves that it has read and handled every key before it. A window
//   that does not take part in the ping protocol gets a short settle time instead.
// - Without a display (DISPLAY unset, or the server unreachable) there is no front window,
//   keys go nowhere and nothing fails. The display is opened at the first use.

#include <memory>

#include "platform/desktop.h"

namespace vexa::platform::posix {

std::unique_ptr<Desktop> MakeX11Desktop();

}  // namespace vexa::platform::posix
