// A second start while one runs, through the whole run of the program on the in-memory platform.

#include "app/run_program.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/exit_status.h"
#include "platform/app_info.h"
#include "platform/fake/fake_platform.h"

namespace vexa {
namespace {

using platform::fake::EventsOf;
using platform::fake::MessageShown;

// What a second start says on standard error, for the scripts that read it.
constexpr const char* kOtherInstanceLine =
    "Another vexa runs for this host installation: nothing was done";

// Every form of the command line meets the rule first, with or without a display: one line on
// standard error, no box, and nothing written.
TEST(SecondInstanceTest, EveryFormSaysOneLineOnStandardErrorAndEndsWithItsStatus) {
  const std::vector<std::string> forms[] = {{"3BRACKET"}, {"-INIT4"}, {}, {"@/srv/cam/job.lst"}};
  for (const bool display : {false, true}) {
    for (const std::vector<std::string>& args : forms) {
      SCOPED_TRACE((display ? "with a display: \"" : "without a display: \"") +
                   platform::JoinArguments(args) + "\"");
      platform::fake::FakePlatform fake;
      fake.instance.other_instance_running = true;
      fake.display.present = display;
      fake.files.Put("C:\\Winner90\\TPA.INI", "[VEXA]\r\nHideW90=1\r\n");
      fake.native_files.Put("/srv/cam/job.lst", "3BRACKET\r\n");

      EXPECT_EQ(RunProgram(fake.View(), args), kExitOtherInstance);

      EXPECT_EQ(fake.errors.lines, std::vector<std::string>{kOtherInstanceLine});
      EXPECT_TRUE(EventsOf<MessageShown>(fake.log).empty());
      EXPECT_EQ(fake.files.Get("C:\\Winner90\\TPA.INI"), "[VEXA]\r\nHideW90=1\r\n");
    }
  }
}

}  // namespace
}  // namespace vexa
