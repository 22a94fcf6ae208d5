// Starting, waiting for and pausing around the host editor with real processes: the editor
// procedures over the POSIX process and clock backends, in a scratch Wine prefix.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include "editor/editor_process.h"
#include "platform/fake/fake_platform.h"
#include "platform/posix/posix_clock.h"
#include "platform/posix/posix_process.h"
#include "testing/scratch_tree.h"

namespace vexa {
namespace {

using platform::fake::EventsOf;
using platform::fake::MessageShown;
using platform::fake::Slept;
using test::ScratchTree;

class LaunchEditorRealTest : public ::testing::Test {
 protected:
  LaunchEditorRealTest() {
    tree_.Drive("prefix", 'c', "../drive_c");
    tree_.Folder("prefix/drive_c/Winner 90");
  }
  // A program in the host folder C:\Winner 90\ (a blank in the path on purpose).
  void Program(const std::string& name, const std::string& content, unsigned mode) {
    std::string path = "prefix/drive_c/Winner 90/" + name;
    tree_.File(path, content);
    chmod(tree_.Path(path).c_str(), mode);
  }
  EditorHandle Launch(EditorMode mode) {
    return LaunchEditor(processes_, fake_.clock, fake_.messages, fake_.desktop,
                        "C:\\Winner 90\\Edigraf.exe", mode);
  }

  ScratchTree tree_;
  platform::fake::FakePlatform fake_;
  platform::posix::PosixProcesses processes_{
      platform::posix::WinePaths(tree_.Path("prefix"), tree_.root())};
};

TEST_F(LaunchEditorRealTest, StartsTheEditorWithNoDescriptorsButTheStandardOnesAndWaitsForIt) {
  // A descriptor of ours that a careless start would hand on (numbered clear of the few that
  // the shell running the editor opens for itself).
  int null = open("/dev/null", O_RDONLY);
  int ours = fcntl(null, F_DUPFD, 50);
  close(null);
  ASSERT_GE(ours, 50);
  Program("Edigraf.exe",
          "#!/bin/sh\nsleep 0.3\nfor fd in /proc/$$/fd/*; do echo \"${fd##*/}\"; done >\"$0.fds\"\n"
          "echo \"$#\" >\"$0.args\"\n",
          0755);
  EditorHandle editor = Launch(EditorMode::kHide);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(EventsOf<Slept>(fake_.log), std::vector<Slept>{{std::chrono::milliseconds(1000)}});

  EXPECT_TRUE(WaitForEditorExit(fake_.desktop, editor, fake_.stop));
  close(ours);

  EXPECT_EQ(editor, nullptr);
  EXPECT_EQ(fake_.desktop.event_passes, 1);
  // The editor had ended: what it wrote last is there.
  EXPECT_EQ(tree_.Content("prefix/drive_c/Winner 90/Edigraf.exe.args"), "0\n");
  std::string fds = tree_.Content("prefix/drive_c/Winner 90/Edigraf.exe.fds");
  EXPECT_EQ(fds.find("\n" + std::to_string(ours) + "\n"), std::string::npos) << fds;
  EXPECT_TRUE(EventsOf<MessageShown>(fake_.log).empty());
}

TEST_F(LaunchEditorRealTest, AnythingThatCannotRunIsNotLoaded) {
  struct Case {
    const char* name;
    std::string content;
    unsigned mode;
  };
  const Case cases[] = {
      {"no such file", "", 0},
      {"a text file", "just text\n", 0755},
      {"a script without its run bit", "#!/bin/sh\n", 0644},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake_.log.clear();
    if (c.mode != 0) Program("Edigraf.exe", c.content, c.mode);
    EXPECT_EQ(Launch(EditorMode::kShow), nullptr);
    EXPECT_EQ(EventsOf<Slept>(fake_.log), std::vector<Slept>{{std::chrono::milliseconds(1000)}});
    const std::vector<MessageShown> shown = EventsOf<MessageShown>(fake_.log);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "C:\\Winner 90\\Edigraf.exe Not Loaded");
    EXPECT_EQ(shown[0].caption, "Error");
  }
}

TEST(PauseSecondsRealTest, SleepsTheRoundedMilliseconds) {
  platform::posix::PosixClock clock;
  for (float seconds : {0.1f, 0.25f}) {
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(PauseSeconds(clock, seconds).ok());
    auto slept = std::chrono::steady_clock::now() - start;
    EXPECT_GE(slept, std::chrono::milliseconds(static_cast<int>(seconds * 1000)));
    EXPECT_LT(slept, std::chrono::milliseconds(static_cast<int>(seconds * 1000) + 200));
  }
}

}  // namespace
}  // namespace vexa
