/*
 * Tests for a running Wayland compositor with a bare Unix socket connection that is closed at
 * once, without sending any protocol message.
 */
#include "platform/x11/wayland_display_probe.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/posix/posix_errors.h"

namespace vexa::platform::posix {

Status WaylandDisplayAnswers() {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  // An empty variable counts as unset, so path is never empty and front() has a character to read.
  std::string path = name != nullptr && *name != '\0' ? name : "wayland-0";
  if (path.front() != '/') {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0') {
      return Error{ErrorKind::kUnavailable,
                   "the Wayland display " + path + " lies in XDG_RUNTIME_DIR, which is not set"};
    }
    // With XDG_RUNTIME_DIR=/run/user/1000 and no WAYLAND_DISPLAY this gives
    // /run/user/1000/wayland-0.
    path = std::string(runtime) + "/" + path;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Equality is refused too, because the copy below includes the terminating NUL: a 108-byte
  // sun_path holds at most 107 characters.
  if (path.size() >= sizeof address.sun_path) {
    return Error{ErrorKind::kUnavailable, "the Wayland socket path is too long: " + path};
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

  // Without blocking: a compositor too busy to accept at once still listens there.
  int socket_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (socket_fd < 0) return Error{ErrorKind::kUnavailable, ErrnoError(errno).reason};
  int connected = connect(socket_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  // Saved before close(), which may overwrite errno.
  int error = errno;
  close(socket_fd);
  // A missing socket file (ENOENT) or one with no listener (ECONNREFUSED) falls through to the
  // error.
  if (connected == 0 || error == EAGAIN || error == EINPROGRESS) return {};
  return Error{ErrorKind::kUnavailable,
               "the Wayland display does not answer: " + ErrnoError(error, path).reason};
}

}  // namespace vexa::platform::posix
