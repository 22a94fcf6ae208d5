/*
 * Checks that InstanceMutexName evens out the spelling of a folder before it is hashed, keeps
 * different folders apart, and returns a name of one fixed shape.
 */
#include "platform/instance_mutex_name.h"

#include <gtest/gtest.h>

#include <string>

namespace vexa::platform {
namespace {

TEST(InstanceMutexNameTest, OneNameForEverySpellingOfAFolder) {
  const std::string name = InstanceMutexName("C:\\Winner90");
  for (const char* same :
       {"c:\\winner90", "C:/Winner90", "C:\\Winner90\\", "C:\\\\Winner90//", "c:/WINNER90/"}) {
    EXPECT_EQ(InstanceMutexName(same), name) << same;
  }
  // Letters of the ANSI code page beyond ASCII fold as well.
  EXPECT_EQ(InstanceMutexName("D:\\\xC9quipe\\W90"), InstanceMutexName("d:\\\xE9QUIPE\\w90"));
  EXPECT_EQ(InstanceMutexName("\\\\server\\share\\W90"), InstanceMutexName("//SERVER/share/w90/"));
}

TEST(InstanceMutexNameTest, DifferentFoldersGetDifferentNames) {
  // The two server entries differ in having two leading separators or one, which the function
  // keeps apart. "C:\" is hashed as "C:" once its trailing separator is dropped.
  const char* folders[] = {"C:\\Winner90", "D:\\Winner90",         "C:\\Winner90\\Tools",
                           "C:\\Winner9",  "\\\\server\\Winner90", "\\server\\Winner90",
                           "C:\\"};
  for (const char* a : folders) {
    for (const char* b : folders) {
      // Compares addresses, not text, to skip an entry against itself.
      if (a != b) {
        EXPECT_NE(InstanceMutexName(a), InstanceMutexName(b)) << a << " / " << b;
      }
    }
  }
}

TEST(InstanceMutexNameTest, IsASessionObjectNameOfBoundedLength) {
  // The empty folder leaves the hash at its starting value; the long one shows that a folder's
  // length does not reach the name.
  for (const std::string& folder :
       {std::string("C:\\Winner90"), std::string(), std::string(5000, 'x') + "\\y"}) {
    const std::string name = InstanceMutexName(folder);
    EXPECT_TRUE(name.starts_with("Local\\Vexa-")) << name;
    // No separator after the namespace: a "\" would name a folder of the object namespace.
    EXPECT_EQ(name.find('\\', 6), std::string::npos) << name;
    // The 11 characters of "Local\Vexa-" and 16 hexadecimal digits make 27.
    EXPECT_EQ(name.size(), 27u) << name;
  }
}

}  // namespace
}  // namespace vexa::platform
