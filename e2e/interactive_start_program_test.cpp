// build/vexa without a command line where no display is there: it says so and ends with the
// failure status instead of the toolkit aborting the program. Linux only: a Windows program
// always has a desktop.

#include <gtest/gtest.h>

#include <filesystem>

#include "app/exit_status.h"
#include "platform/posix/posix_process.h"

namespace vexa {
namespace {

namespace fs = std::filesystem;

TEST(InteractiveStartProgram, WithoutADisplayItEndsWithTheFailureStatus) {
  fs::path prefix = fs::temp_directory_path() / "vexa-interactive-no-display";
  fs::remove_all(prefix);
  fs::copy(fs::path(VEXA_SOURCE_DIR) / "sample" / "host", prefix,
           fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  platform::posix::PosixProcesses processes(platform::posix::WinePaths::FromEnvironment());
  platform::StartRequest request;
  request.program = (fs::path(VEXA_BINARY_DIR) / "vexa").string();
  request.environment = {{"WINEPREFIX", prefix.string()}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};
  auto process = processes.StartNative(request);
  ASSERT_TRUE(process.ok());
  auto status = (*process)->Wait();
  fs::remove_all(prefix);
  ASSERT_TRUE(status.ok());
  EXPECT_EQ(status.value(), kExitFailure);
}

}  // namespace
}  // namespace vexa
