#pragma once

namespace vexa::platform::posix {

// Whether the X display named by DISPLAY accepts a connection.
bool X11DisplayAnswers();

}  // namespace vexa::platform::posix
