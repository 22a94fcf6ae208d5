#include "platform/win32/win32_instance_lock.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>

#include "platform/win32/scratch_folder_for_tests.h"

namespace vexa::platform::win32 {
namespace {

TEST(Win32InstanceLockTest, OneHolderPerHostFolderHoweverItIsSpelt) {
  ScratchFolder scratch;
  CreateDirectoryA((scratch / "Winner90").c_str(), nullptr);
  auto first = std::make_unique<Win32InstanceLock>(scratch / "Winner90");
  ASSERT_TRUE(first->Acquire());
  EXPECT_TRUE(first->Acquire());  // taking it again is no second instance
  std::string other_spelling = scratch / "WINNER90\\..\\winner90\\";
  for (char& c : other_spelling) c = c == '\\' ? '/' : c;
  Win32InstanceLock second(other_spelling);
  EXPECT_EQ(second.MutexName(), first->MutexName());
  EXPECT_FALSE(second.Acquire());
  Win32InstanceLock elsewhere(scratch / "Other");
  EXPECT_TRUE(elsewhere.Acquire());
  // The first holder gone, the installation is free again.
  first.reset();
  Win32InstanceLock third(scratch / "Winner90");
  EXPECT_TRUE(third.Acquire());
}

}  // namespace
}  // namespace vexa::platform::win32
