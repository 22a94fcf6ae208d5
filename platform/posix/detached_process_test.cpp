// A detached program runs on by itself: letting go of it does not wait for its end.

#include <gtest/gtest.h>

#include <chrono>

#include "platform/posix/posix_process.h"

namespace vexa::platform::posix {
namespace {

// How long letting go of a started "sleep 2" takes.
std::chrono::steady_clock::duration LetGoOfSleep(bool detached) {
  PosixProcesses processes(WinePaths("/nonexistent-prefix", "/"));
  StartRequest request;
  request.program = "/bin/sleep";
  request.args = {"2"};
  request.detached = detached;
  auto started = processes.StartNative(request);
  EXPECT_TRUE(started.ok());
  auto begin = std::chrono::steady_clock::now();
  if (started.ok()) started.value().reset();
  return std::chrono::steady_clock::now() - begin;
}

TEST(DetachedProcess, IsNotWaitedForWhenLetGo) {
  EXPECT_LT(LetGoOfSleep(true), std::chrono::milliseconds(1000));
  EXPECT_GE(LetGoOfSleep(false), std::chrono::milliseconds(1000));
}

}  // namespace
}  // namespace vexa::platform::posix
