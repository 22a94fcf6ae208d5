/*
 * Checks that one host folder admits one lock holder at a time, whatever the spelling of its path.
 */
#include "platform/win32/win32_instance_lock.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>

#include "testing/win32_scratch_folder.h"

namespace vexa::platform::win32 {
namespace {

TEST(Win32InstanceLockTest, OneHolderPerHostFolderHoweverItIsSpelt) {
  vexa::test::ScratchFolder scratch;
  CreateDirectoryA((scratch / "Winner90").c_str(), nullptr);
  auto first = std::make_unique<Win32InstanceLock>();
  ASSERT_TRUE(first->Acquire(scratch / "Winner90"));
  EXPECT_TRUE(first->Acquire(scratch / "Winner90"));  // taking it again is no second instance
  // Differs in case, in its detour through the parent, in its trailing separator and, after the
  // loop, in its slashes.
  std::string other_spelling = scratch / "WINNER90\\..\\winner90\\";
  for (char& c : other_spelling) c = c == '\\' ? '/' : c;
  EXPECT_EQ(InstanceMutexNameOf(other_spelling), InstanceMutexNameOf(scratch / "Winner90"));
  Win32InstanceLock second;
  // An existing mutex is reported within one process too, so two objects can stand for two
  // instances.
  EXPECT_FALSE(second.Acquire(other_spelling));
  Win32InstanceLock elsewhere;
  EXPECT_TRUE(elsewhere.Acquire(scratch / "Other"));
  // The first holder gone, the installation is free again.
  first.reset();
  // This also needs the refused second lock to have closed its handle, since any open handle keeps
  // the mutex alive.
  Win32InstanceLock third;
  EXPECT_TRUE(third.Acquire(scratch / "Winner90"));
}

}  // namespace
}  // namespace vexa::platform::win32
