/*
 * Tests the choice of plugins as a plain function of three values, and the probe against real Unix
 * sockets and empty plugin files in a scratch folder. The probe reads its settings from the
 * environment, so each case sets the variables first and then calls it. No X server or compositor
 * is needed: DISPLAY is unset throughout, and a bare listening socket stands in for a compositor.
 */
#include "platform/x11/display_probe.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "testing/scoped_env.h"
#include "testing/scratch_tree.h"

namespace vexa::platform::posix {
namespace {

using vexa::test::ScopedEnv;
using vexa::test::ScratchTree;

TEST(QtPlatformCandidatesTest, AsTheToolkitChoosesItsPlugin) {
  struct Case {
    const char* qt_qpa_platform;
    const char* wayland_display;
    const char* session_type;
    std::vector<std::string> names;
  } cases[] = {
      {nullptr, nullptr, nullptr, {"xcb"}},
      {"", "", "", {"xcb"}},
      {nullptr, "wayland-0", nullptr, {"wayland", "xcb"}},
      {nullptr, "wayland-0", "x11", {"wayland", "xcb"}},
      {nullptr, nullptr, "wayland", {"wayland", "xcb"}},
      {nullptr, nullptr, "x11", {"xcb"}},
      {"offscreen", "wayland-0", "wayland", {"offscreen"}},
      {"wayland", nullptr, nullptr, {"wayland"}},
      {"wayland-egl;xcb:foo=1", nullptr, nullptr, {"wayland-egl", "xcb"}},
      {";;", nullptr, nullptr, {}},
  };
  for (const Case& c : cases) {
    // The null checks are needed because a std::string cannot be made from a null pointer.
    SCOPED_TRACE(std::string(c.qt_qpa_platform ? c.qt_qpa_platform : "(unset)") + " / " +
                 (c.wayland_display ? c.wayland_display : "(unset)") + " / " +
                 (c.session_type ? c.session_type : "(unset)"));
    EXPECT_EQ(QtPlatformCandidates(c.qt_qpa_platform, c.wayland_display, c.session_type), c.names);
  }
}

// A Unix socket at path; listening, or left behind by a compositor that has gone.
int BindSocket(const std::string& path, bool listening) {
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Copies the closing null byte too. The path and that byte must fit in sun_path, a small array
  // of fixed size; memcpy does not check this.
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  if (listening) {
    EXPECT_EQ(listen(fd, 4), 0);
    return fd;
  }
  // Closing the socket leaves its file in the folder, so a later connect finds the path but nobody
  // listening and is refused. That differs from a path that does not exist, which has a case of
  // its own below.
  close(fd);
  return -1;
}

TEST(ProbeDisplayTest, TheToolkitStartsOnlyOnADisplayItCanReach) {
  ScratchTree tree;
  // The plugin files can be empty because the probe looks only at their names. Each folder lacks
  // what the other has, so the same request can pass with one and fail with the other.
  tree.File("with-wayland/platforms/libqwayland-generic.so", "");
  tree.File("with-wayland/platforms/libqoffscreen.so", "");
  tree.File("without-wayland/platforms/libqxcb.so", "");
  // Nothing here accepts connections: the kernel completes them and holds them in the listen
  // queue, which is enough for the cases that expect an answer.
  int live = BindSocket(tree.Path("wayland-live"), true);
  BindSocket(tree.Path("wayland-dead"), false);
  // A named variable, because the case table keeps only the pointer from c_str(), which must stay
  // valid until the loop ends.
  std::string live_path = tree.Path("wayland-live");

  struct Case {
    const char* what;
    const char* qt_qpa_platform;
    const char* wayland_display;
    bool runtime_dir;         // XDG_RUNTIME_DIR is the scratch folder, else unset
    const char* plugins;      // the toolkit's plugin folder in the scratch tree
    const char* unavailable;  // nullptr: the toolkit may start; else a part of the reason
  } cases[] = {
      {"live compositor, plugin installed", nullptr, "wayland-live", true, "with-wayland", nullptr},
      {"absolute socket path", nullptr, live_path.c_str(), false, "with-wayland", nullptr},
      {"compositor gone", nullptr, "wayland-dead", true, "with-wayland", "Connection refused"},
      {"no such socket", nullptr, "wayland-9", true, "with-wayland", "No such file or directory"},
      {"no Wayland plugin", nullptr, "wayland-live", true, "without-wayland",
       "the toolkit's wayland plugin is not installed"},
      {"relative name without XDG_RUNTIME_DIR", nullptr, "wayland-live", false, "with-wayland",
       "XDG_RUNTIME_DIR, which is not set"},
      {"only X11 asked for", "xcb", "wayland-live", true, "with-wayland", "DISPLAY is not set"},
      {"headless plugin asked for", "offscreen", nullptr, false, "with-wayland", nullptr},
      {"asked-for plugin missing", "offscreen", nullptr, false, "without-wayland",
       "the toolkit's offscreen plugin is not installed"},
      {"nothing set", nullptr, nullptr, false, "with-wayland", "DISPLAY is not set"},
  };
  // Held for the whole loop, so that the settings of the machine running the test do not leak in.
  // With DISPLAY unset the xcb fallback fails in each case that reaches it; a running X server
  // would otherwise hide the Wayland failures under test.
  ScopedEnv display("DISPLAY", nullptr);
  ScopedEnv session("XDG_SESSION_TYPE", nullptr);
  ScopedEnv plugin_path("QT_QPA_PLATFORM_PLUGIN_PATH", nullptr);
  ScopedEnv plugins_path("QT_PLUGIN_PATH", nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedEnv platform("QT_QPA_PLATFORM", c.qt_qpa_platform);
    ScopedEnv wayland("WAYLAND_DISPLAY", c.wayland_display);
    ScopedEnv runtime("XDG_RUNTIME_DIR", c.runtime_dir ? tree.root().c_str() : nullptr);
    Status status = ProbeDisplay(tree.Path(c.plugins));
    if (c.unavailable == nullptr) {
      EXPECT_TRUE(status.ok()) << status.error().reason;
    } else {
      // Stops the test here, since the lines below read the error, which a successful status does
      // not have.
      ASSERT_FALSE(status.ok());
      EXPECT_EQ(status.error().kind, ErrorKind::kUnavailable);
      // Only a part is compared because the reason joins those of all candidates: with the
      // compositor gone it also says that DISPLAY is not set.
      EXPECT_NE(status.error().reason.find(c.unavailable), std::string::npos)
          << status.error().reason;
    }
  }
  close(live);
}

}  // namespace
}  // namespace vexa::platform::posix
