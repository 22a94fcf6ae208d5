// The instance lock as the program meets it: a vexa started while another run holds the
// installation's lock ends at once with its own status.

#include <gtest/gtest.h>

#include <string>

#include "platform/posix/posix_instance_lock.h"
#include "platform/posix/posix_process.h"
#include "testing/instance_lock_tree.h"

namespace vexa::platform::posix {
namespace {

using vexa::test::InstanceLockTest;

TEST_F(InstanceLockTest, ProgramStartedWhileOneRunsEndsWithItsOwnStatus) {
  PosixProcesses processes(Paths("prefix-a"));
  auto run_vexa = [&] {
    StartRequest request;
    request.program = std::string(VEXA_BINARY_DIR) + "/vexa";
    request.args = {"3BRACKET"};
    // No display: the report of the failed import is a line, not a box waiting for a click.
    request.environment = {{"WINEPREFIX", Prefix("prefix-a")},
                           {"XDG_RUNTIME_DIR", Runtime()},
                           {"DISPLAY", ""},
                           {"WAYLAND_DISPLAY", ""}};
    auto process = processes.StartNative(request);
    EXPECT_TRUE(process.ok());
    return process.ok() ? (*process)->Wait().value() : -1;
  };

  // The host tree has no sources, so an import that runs fails on its source.
  EXPECT_EQ(run_vexa(), 2);
  // Another prefix on the same host tree holds the installation's lock.
  PosixInstanceLock running(Paths("prefix-b"), Runtime());
  ASSERT_TRUE(running.Acquire("C:\\Winner90\\"));
  EXPECT_EQ(run_vexa(), 5);
}

}  // namespace
}  // namespace vexa::platform::posix
