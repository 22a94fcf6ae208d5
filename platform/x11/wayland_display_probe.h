#pragma once

#include "base/result.h"

namespace vexa::platform::posix {

// Whether the Wayland compositor accepts a connection on its socket: WAYLAND_DISPLAY (else
// "wayland-0", as a Wayland client takes it) as an absolute path, or as a name in
// XDG_RUNTIME_DIR. kUnavailable with the reason when it does not (no such socket, nobody
// listening on it, no XDG_RUNTIME_DIR for a relative name).
Status WaylandDisplayAnswers();

}  // namespace vexa::platform::posix
