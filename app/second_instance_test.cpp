// A second start while one runs: through start-up on the in-memory platform.

#include "app/startup.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/app_info.h"

#include "platform/fake/fake_desktop.h"
#include "platform/fake/fake_platform.h"

namespace vexa {
namespace {

using platform::fake::EventsOf;
using platform::fake::MessageShown;

// What a second start says on standard error, for the scripts that read it.
constexpr const char* kOtherInstanceLine =
    "Another vexa runs for this host installation: nothing was done";

struct DuplicateCase {
  const char* what;
  std::vector<std::string> windows;      // top-level windows on the desktop
  std::optional<std::string> activated;  // none: no window found, no keys sent
};

void PrintTo(const DuplicateCase& c, std::ostream* os) { *os << c.what; }

class DuplicateInstanceTest : public ::testing::TestWithParam<DuplicateCase> {};

TEST_P(DuplicateInstanceTest, RestoresTheFirstInstanceOrSendsNothing) {
  const DuplicateCase& c = GetParam();
  platform::fake::FakePlatform fake;
  fake.instance.other_instance_running = true;
  fake.files.Put("C:\\Winner90\\TPA.INI", "[VEXA]\r\nHideW90=1\r\n");
  fake.desktop.windows = c.windows;
  Context ctx(fake.View());

  StartupOutcome outcome = RunStartup(ctx, "3BRACKET");

  EXPECT_FALSE(outcome.interactive);
  EXPECT_EQ(outcome.exit_status, kExitOtherInstance);
  if (c.activated) {
    EXPECT_EQ(fake.desktop.activated, std::vector<std::string>{*c.activated}) << c.what;
    ASSERT_EQ(fake.desktop.sent.size(), 1u) << c.what;
    EXPECT_EQ(fake.desktop.sent[0].keys, "% R") << c.what;
    EXPECT_TRUE(fake.desktop.sent[0].wait) << c.what;
    EXPECT_EQ(fake.log, (platform::fake::EventLog{platform::fake::WindowActivated{"Vexa"},
                                                  platform::fake::KeysSent{"% R", true}}))
        << c.what;
  } else {
    EXPECT_TRUE(fake.desktop.sent.empty()) << c.what;
    EXPECT_EQ(fake.log, platform::fake::EventLog{platform::fake::WindowActivated{"Vexa"}})
        << c.what;
  }
  // Nothing read or written: the settings file is as it was and nothing else was touched.
  EXPECT_EQ(fake.files.Get("C:\\Winner90\\TPA.INI"), "[VEXA]\r\nHideW90=1\r\n");
  EXPECT_TRUE(EventsOf<MessageShown>(fake.log).empty());
  EXPECT_EQ(fake.errors.lines, std::vector<std::string>{kOtherInstanceLine});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DuplicateInstanceTest,
    ::testing::Values(
        DuplicateCase{"the first instance's window", {"Editor", "Vexa"}, "Vexa"},
        DuplicateCase{"an equal title wins over a longer one", {"Vexa 2", "Vexa"}, "Vexa"},
        DuplicateCase{"a title that begins with it", {"Editor", "Vexa - busy"}, "Vexa - busy"},
        DuplicateCase{"only the About box is up", {"About Vexa"}, std::nullopt},
        DuplicateCase{"no window at all", {}, std::nullopt}));

}  // namespace
}  // namespace vexa
