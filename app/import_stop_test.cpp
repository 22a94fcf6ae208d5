// An import that a request to stop (a signal) ends early, and the start after an import that was
// killed outright: what the index and the host settings hold, and the exit status.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "app/startup.h"
#include "platform/fake/fake_platform.h"
#include "platform/fake/faulty_files.h"
#include "platform/profile.h"

namespace vexa {
namespace {

using platform::fake::EventsOf;
using platform::fake::MessageShown;

using platform::fake::FakePlatform;

constexpr const char* kIni = "C:\\Winner90\\TPA.INI";
constexpr const char* kIndex = "C:\\Winner90\\mod1\\sorg\\INDICE.PRG";
constexpr const char* kSettings =
    "[CNC90]\r\nDIRSOR=D:\\CNC\\\r\n[edigraf-exec]\r\nExec=1\r\n"
    "[edigraf-edit]\r\nPincoPalla=RULER;GRID\r\n[VEXA]\r\nHideW90= 0\r\nLastUp=2\r\n";

struct Import {
  FakePlatform fake;
  std::unique_ptr<Context> ctx;

  Import() {
    fake.files.Put(kIni, kSettings);
    fake.files.Put("D:\\CNC\\SRG\\3\\BRACKET", "G150 (BRACKET 7)\r\nG71 X120.5 Y80 Z12\r\n");
    fake.files.AddDirectory("C:\\Winner90\\mod1\\sorg");
    fake.desktop.front_title = "Edigraf - Program 3BRACKET";
  }
  int Start(std::string_view command, platform::FileSystem& files) {
    ctx = std::make_unique<Context>(fake.View(files));
    return RunStartup(*ctx, command).exit_status;
  }
  std::optional<std::string> Setting(std::string_view section, std::string_view key) {
    return platform::ReadProfileValue(fake.files, kIni, section, key);
  }
};

enum class StopAt { kNever, kBeforeTheImport, kFirstKeys, kEditorWait };

struct StopCase {
  const char* name;
  StopAt when;
  int status;
  bool indexed;  // the record is in the index
  bool typed;    // the editor got the open keys
};

TEST(ImportStopTest, ARequestToStopEndsTheImportWithTheSettingsPutBack) {
  const StopCase cases[] = {
      {"never", StopAt::kNever, kExitOk, true, true},
      // A signal during the scan is seen when the scan ends: the index is not touched.
      {"during the scan", StopAt::kBeforeTheImport, kExitStopped, false, false},
      {"at the editor's first keys", StopAt::kFirstKeys, kExitStopped, true, true},
      {"while waiting for the editor's end", StopAt::kEditorWait, kExitStopped, true, true},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.name);
    Import run;
    if (c.when == StopAt::kBeforeTheImport) run.fake.stop.requested = true;
    if (c.when == StopAt::kFirstKeys) {
      run.fake.desktop.on_keys = [&run](const platform::fake::KeysSent&) {
        run.fake.stop.requested = true;
      };
    }
    if (c.when == StopAt::kEditorWait) {
      run.fake.processes.running_polls = 1000;  // the editor stays open
      run.fake.processes.on_wait = [&run](std::uint64_t) { run.fake.stop.requested = true; };
    }

    EXPECT_EQ(run.Start("3bracket", run.fake.files), c.status);

    // The import watched for the request; the signal did not end the program where it stood.
    EXPECT_TRUE(run.fake.stop.watching);
    EXPECT_EQ(run.fake.files.Get(kIndex).value_or("").size(), c.indexed ? 82u : 0u);
    EXPECT_EQ(!run.fake.desktop.sent.empty(), c.typed);
    if (c.when == StopAt::kFirstKeys) {
      EXPECT_EQ(run.fake.desktop.sent.size(), 1u);
    }
    EXPECT_EQ(run.Setting("edigraf-edit", "PincoPalla"), "RULER;GRID");
    EXPECT_EQ(run.Setting("VEXA", "SavedPincoPalla"), std::nullopt);
    EXPECT_EQ(run.Setting("VEXA", "LastUp"), c.typed ? "0" : "2");
    // Stopped, nothing is reported: the exit status tells.
    EXPECT_TRUE(EventsOf<MessageShown>(run.fake.log).empty());
  }
}

// Killed (kill -9, a power cut) at any write of an import: the next start of the program, of any
// form, puts PincoPalla back as it was before the killed import.
TEST(ImportStopTest, TheStartAfterAKilledImportPutsPincoPallaBack) {
  int writes = 0;
  {
    Import clean;
    platform::fake::FaultyFileSystem counter(clean.fake.files);
    ASSERT_EQ(clean.Start("3bracket", counter), kExitOk);
    writes = counter.points();
  }
  ASSERT_GT(writes, 6);
  for (const char* next : {"", "-INIT3", "3bracket"}) {
    for (int k = 1; k <= writes; ++k) {
      SCOPED_TRACE(std::string("killed at write ") + std::to_string(k) + ", then \"" + next + "\"");
      Import run;
      platform::fake::FaultyFileSystem faulty(run.fake.files);
      faulty.InterruptAt(k, platform::fake::Interruption::kCrash);
      try {
        (void)run.Start("3bracket", faulty);
      } catch (const platform::fake::SimulatedCrash&) {
        // The process died here.
      }
      ASSERT_TRUE(faulty.crashed());

      (void)run.Start(next, run.fake.files);
      EXPECT_EQ(run.Setting("edigraf-edit", "PincoPalla"), "RULER;GRID");
      EXPECT_EQ(run.Setting("VEXA", "SavedPincoPalla"), std::nullopt);
    }
  }
}

}  // namespace
}  // namespace vexa
