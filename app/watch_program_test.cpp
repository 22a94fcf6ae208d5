// vexa-watch over the in-memory platform and a fake clock: files dropped into the import folder
// (the fake folder watcher tells of them), settled, refused or imported through the batch
// import, the instance lock held only while a batch runs, the folder looked at again when
// notifications fail, and nothing lost when the program dies at any write. No real time
// passes: every wait is a sleep of the fake clock, and the tests make files arrive from its
// on_sleep.

#include "app/watch_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/exit_status.h"
#include "index/index_record.h"
#include "platform/fake/fake_folder_watch.h"
#include "platform/fake/fake_platform.h"
#include "platform/fake/faulty_files.h"
#include "testing/index_crash.h"
#include "testing/index_names.h"
#include "watch/import_watcher.h"

namespace vexa {
namespace {

using platform::fake::FakePlatform;
using platform::fake::FileCall;

constexpr const char* kIni = "C:\\Winner90\\TPA.INI";
constexpr const char* kIndex = "C:\\Winner90\\mod1\\sorg\\INDICE.PRG";
constexpr const char* kLog = "C:\\Winner90\\VEXA-WATCH.LOG";
constexpr const char* kFolder = "D:\\IMPORT";
constexpr const char* kSettings =
    "[CNC90]\r\nDIRSOR=D:\\CNC\\\r\n"
    "[edigraf-exec]\r\nFileIn=C:\\IN.TXT\r\nFileOut=C:\\OUT.TXT\r\nExec=1\r\n"
    "[edigraf-edit]\r\nPincoPalla=RULER;GRID\r\n[VEXA]\r\nHideW90= 0\r\nLastUp=0\r\n"
    "WatchFolder=D:\\IMPORT\r\n";
constexpr const char* kBracket = "G150 (BRACKET 7)\r\nG71 X120.5 Y80 Z12\r\n";
constexpr const char* kFlange = "G150 (FLANGE)\r\nG70 X4 Y4 Z1\r\nG81\r\n";
constexpr const char* kSeven = "G150 (SEVEN)\r\nP1\r\n";

std::string In(std::string_view name) { return std::string(kFolder) + "\\" + std::string(name); }

// A resident run that a broken watcher would never end stops after this much fake time, so
// that the test fails instead of hanging.
constexpr std::chrono::minutes kLongestRun{10};

// The notification-area icon as the watcher's side sees it: it keeps what it was told.
class RecordingTray : public WatchTray {
 public:
  RecordingTray(WatchTrayState& state, std::vector<std::string>& tooltips,
                std::vector<std::string>& balloons)
      : state_(state), tooltips_(tooltips), balloons_(balloons) {}
  void Changed() override { tooltips_.push_back(state_.Tooltip()); }
  void Balloon(const std::string& title, const std::string& text) override {
    balloons_.push_back(title + ": " + text);
  }

 private:
  WatchTrayState& state_;
  std::vector<std::string>& tooltips_;
  std::vector<std::string>& balloons_;
};

// A host with an empty index and an import folder, its editor showing "Program <id>" after the
// open keys of every id.
struct Host {
  FakePlatform fake;
  platform::fake::FakeFolderWatcher folders{fake.files, fake.clock, &fake.stop};
  platform::fake::FakeFolderWatcher native_folders{fake.native_files, fake.clock, &fake.stop};
  std::ostringstream out;
  // The notification-area icon's starter given to the run (none unless a test sets one).
  WatchTrayStarter start_tray;
  // Called with each program's id as the editor opens it.
  std::function<void(const std::string&)> on_open;

  Host() {
    fake.files.Put(kIni, kSettings);
    fake.files.Put(kIndex, "");
    fake.files.AddDirectory(kFolder);
    fake.display.present = true;
    fake.desktop.on_keys = [this](const platform::fake::KeysSent& sent) {
      const std::string open = "^oYN+{TAB}";
      if (!sent.keys.starts_with(open)) return;
      const std::string id = sent.keys.substr(open.size());
      fake.desktop.front_title = "Edigraf - Program " + id;
      if (on_open) on_open(id);
    };
  }
  int Run(std::vector<std::string> args) { return Run(std::move(args), fake.files); }
  int Run(std::vector<std::string> args, platform::FileSystem& files) {
    return RunWatchProgram({fake.View(files), folders, native_folders, start_tray}, args, out);
  }
  std::string Index() const { return fake.files.Get(kIndex).value_or("<missing>"); }
  std::string Log() const { return fake.files.Get(kLog).value_or(""); }
  int LogLines(std::string_view with) const {
    const std::string log = Log();
    int count = 0;
    for (std::size_t at = log.find(with); at != std::string::npos; at = log.find(with, at + 1)) {
      ++count;
    }
    return count;
  }
  int Editors() const {
    return static_cast<int>(std::count_if(fake.log.begin(), fake.log.end(),
                                          platform::fake::Is<platform::fake::ProcessStarted>));
  }
  std::vector<std::string> Opened() const {
    std::vector<std::string> ids;
    for (const auto& sent : fake.desktop.sent) {
      if (sent.keys.starts_with("^oYN+{TAB}")) ids.push_back(sent.keys.substr(10));
    }
    return ids;
  }
  // The files left in the import folder (refused\ not among them).
  std::vector<std::string> Left() {
    std::vector<std::string> names;
    Result<std::vector<platform::FolderEntry>> listed = fake.files.ListFiles(kFolder);
    if (!listed.ok()) return {"<" + listed.error().reason + ">"};
    for (const auto& entry : *listed) names.push_back(entry.name);
    std::sort(names.begin(), names.end());
    return names;
  }
  // Gives the run an icon that keeps what it is told, paused from the start if asked.
  WatchTrayState* tray_state = nullptr;
  std::vector<std::string> tooltips;  // the tooltip at each change
  std::vector<std::string> balloons;
  int trays_started = 0;
  void AddTray(bool paused) {
    start_tray = [this, paused](WatchTrayState& state, const WatchTrayPlaces& places) {
      EXPECT_EQ(places.folder, kFolder);
      EXPECT_EQ(places.log, kLog);
      ++trays_started;
      tray_state = &state;
      state.SetPaused(paused);
      return std::make_unique<RecordingTray>(state, tooltips, balloons);
    };
  }
  // Ends the watch at the first sleep once until() holds.
  void StopWhen(const std::function<bool()>& until) {
    fake.clock.on_sleep = [this, until](std::chrono::milliseconds) {
      if (until() || fake.clock.steady >= kLongestRun) fake.stop.requested = true;
    };
  }
};

TEST(WatchProgramTest, OnceTakesWhatTheFolderHoldsAsOneBatchAndEmptiesIt) {
  Host host;
  host.fake.files.Put(In("3bracket.nc"), kBracket);
  host.fake.files.Put(In("1flange.tap"), kFlange);
  host.fake.files.Put(In("7"), kSeven);
  host.fake.files.Put(In("notes.doc"), "not a program");
  ASSERT_EQ(host.Run({"--once"}), kWatchOk) << host.Log();

  EXPECT_EQ(test::IndexNames(host.Index()), (std::vector<std::string>{"1FLANGE", "3BRACKET", "7"}));
  EXPECT_EQ(host.fake.files.Get("D:\\CNC\\SRG\\3\\BRACKET"), kBracket);
  EXPECT_EQ(host.fake.files.Get("D:\\CNC\\SRG\\1\\FLANGE"), kFlange);
  EXPECT_EQ(host.fake.files.Get("D:\\CNC\\SRG\\00\\7"), kSeven);
  // One batch: one editor run; a file of another kind stays where it is.
  EXPECT_EQ(host.Editors(), 1);
  EXPECT_EQ(host.Left(), (std::vector<std::string>{"NOTES.DOC"}));
  EXPECT_EQ(host.LogLines(" taken "), 3);
  EXPECT_EQ(host.LogLines(": imported and saved"), 3);
  // Taken only once settled: two seconds of the fake clock at least.
  EXPECT_GE(host.fake.clock.steady.count(), 2000);
  // The lock was held for the batch and given back.
  EXPECT_EQ(host.fake.instance.releases, 1);
  EXPECT_FALSE(host.fake.instance.acquired);
}

// A file is taken only once it stayed as it is for the settle time, and its writer closed it.
TEST(WatchProgramTest, AFileIsTakenOnlyOnceItSettled) {
  struct Case {
    const char* what;
    bool held_open;  // the writer keeps it open until 6 s, else it grows until 6 s
  } cases[] = {{"still growing", false}, {"held open by its writer", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Host host;
    std::string content = kBracket;
    host.folders.Drop(In("3BRACKET.NC"), content);
    host.fake.files.SetHeldOpen(In("3BRACKET.NC"), c.held_open);
    std::chrono::milliseconds last_change{0};
    host.fake.clock.on_sleep = [&](std::chrono::milliseconds) {
      if (host.fake.clock.steady.count() >= 6000) {
        host.fake.files.SetHeldOpen(In("3BRACKET.NC"), false);
        return;
      }
      if (c.held_open) return;
      content += "G1 X1\r\n";
      host.folders.Drop(In("3BRACKET.NC"), content);
      last_change = host.fake.clock.steady;
    };
    std::optional<std::chrono::milliseconds> opened_at;
    host.on_open = [&](const std::string&) {
      if (!opened_at) opened_at = host.fake.clock.steady;
    };
    ASSERT_EQ(host.Run({"--once", "--settle", "2"}), kWatchOk);
    ASSERT_TRUE(opened_at.has_value());
    EXPECT_GE(opened_at->count(), 6000);
    EXPECT_GE(*opened_at - last_change, std::chrono::milliseconds(2000));
    EXPECT_EQ(host.fake.files.Get("D:\\CNC\\SRG\\3\\BRACKET"), content) << "never half-way";
    EXPECT_EQ(host.LogLines(" taken "), 1);
  }
}

// Files that land one after the other (a share's copy of many files) make one batch, and a
// file that is written for long holds the others back one more settle time at most.
TEST(WatchProgramTest, FilesArrivingTogetherMakeOneBatch) {
  struct Case {
    const char* what;
    long long slow_until_ms;  // 0: no slow file; else 9SLOW.NC grows until then
    std::vector<std::string> batches;
  } cases[] = {
      {"ten files 100 ms apart", 0, {"Batch of 10 program(s)"}},
      {"and a file written for 20 s", 20000, {"Batch of 10 program(s)", "Batch of 1 program(s)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Host host;
    // The first before the run: --once then goes on while any file settles.
    host.folders.Drop(In("1P0.NC"), kFlange);
    int dropped = 1;
    std::string slow = kSeven;
    host.fake.clock.on_sleep = [&](std::chrono::milliseconds) {
      if (dropped < 10) host.folders.Drop(In("1P" + std::to_string(dropped++) + ".NC"), kFlange);
      if (host.fake.clock.steady.count() < c.slow_until_ms) {
        slow += "G1 X1\r\n";
        host.folders.Drop(In("9SLOW.NC"), slow);
      }
    };
    std::vector<long long> batch_ends;  // when the editor opened the first of the ten
    host.on_open = [&](const std::string& id) {
      if (id == "1P0") batch_ends.push_back(host.fake.clock.steady.count());
    };
    ASSERT_EQ(host.Run({"--once", "--settle", "2"}), kWatchOk) << host.Log();
    std::vector<std::string> batches;
    const std::string log = host.Log();
    for (std::size_t at = log.find("Batch of "); at != std::string::npos;
         at = log.find("Batch of ", at + 1)) {
      batches.push_back(log.substr(at, log.find(" program(s)", at) + 11 - at));
    }
    EXPECT_EQ(batches, c.batches);
    // The ten wait for the last of them (dropped at 0.9 s), and not for the slow file (settled
    // at 22 s) past one more settle time: the editor opens the first of them a second after its
    // start.
    ASSERT_EQ(batch_ends.size(), 1u);
    EXPECT_GE(batch_ends[0], 900 + 2000);
    EXPECT_LE(batch_ends[0], 2 * 2000 + 2000);
    EXPECT_EQ(host.Left(), std::vector<std::string>{});
  }
}

TEST(WatchProgramTest, ARefusedNameIsMovedToRefusedAndLoggedAndNeverDeleted) {
  Host host;
  host.fake.files.Put(In("3bracket.nc"), kBracket);
  host.fake.files.Put(In("a|b.nc"), "G0\r\n");
  host.fake.files.Put(In("@list.nc"), "G0\r\n");
  // A refused file of the same name is there already: the new one goes beside it.
  host.fake.files.Put(In("refused\\a|b.nc"), "older");
  ASSERT_EQ(host.Run({"--once"}), kExitSomeNotImported);

  EXPECT_EQ(test::IndexNames(host.Index()), (std::vector<std::string>{"3BRACKET"}));
  EXPECT_EQ(host.Left(), (std::vector<std::string>{}));
  EXPECT_EQ(host.fake.files.Get(In("refused\\a|b.nc")), "older");
  EXPECT_EQ(host.fake.files.Get(In("refused\\a|b.nc.2")), "G0\r\n");
  EXPECT_EQ(host.fake.files.Get(In("refused\\@list.nc")), "G0\r\n");
  EXPECT_EQ(host.LogLines("refused A|B.NC (program A|B): a file name cannot hold the character "
                          "\"|\"; moved to "),
            1);
  EXPECT_EQ(host.LogLines("refused @LIST.NC"), 1);
  EXPECT_EQ(host.Opened(), (std::vector<std::string>{"3BRACKET"}));
}

// A file too large to hold whole is not taken: it stays, logged, and the others are imported.
TEST(WatchProgramTest, AFileLargerThanTheWatcherTakesStaysInTheFolder) {
  Host host;
  host.fake.files.Put(In("3bracket.nc"), kBracket);
  host.fake.files.Put(In("9big.nc"), std::string(kMaxWatchedFileBytes + 1, 'G'));
  ASSERT_EQ(host.Run({"--once"}), kExitSomeNotImported);

  EXPECT_EQ(test::IndexNames(host.Index()), (std::vector<std::string>{"3BRACKET"}));
  EXPECT_EQ(host.Left(), (std::vector<std::string>{"9BIG.NC"}));
  EXPECT_FALSE(host.fake.files.Get("D:\\CNC\\SRG\\9\\BIG").has_value());
  EXPECT_EQ(host.LogLines("failed 9BIG.NC (program 9BIG): it cannot be read: it is larger than " +
                          std::to_string(kMaxWatchedFileBytes) + " bytes"),
            1);
}

// Nobody may be at the keyboard of a resident watcher: a box of its imports would hold every
// later import until answered. Each one is written to the log instead, a question answered No.
TEST(WatchProgramTest, TheImportsBoxesAreLoggedAndNeverShown) {
  Host host;
  host.fake.files.Put(In("3bracket.nc"), kBracket);
  host.fake.files.Put(In("1flange.nc"), kFlange);
  // The editor never shows 1FLANGE, the batch's first: its check fails, and the batch asks
  // whether to go on.
  host.on_open = [&host](const std::string& id) {
    if (id == "1FLANGE") host.fake.desktop.front_title = "Edigraf - Untitled";
  };
  const int status = host.Run({"--once"});
  EXPECT_NE(status, kWatchOk);
  EXPECT_TRUE(platform::fake::EventsOf<platform::fake::MessageShown>(host.fake.log).empty());
  EXPECT_EQ(host.LogLines("Vexa: Binary Processing was stopped at 1FLANGE / Do You Wish to "
                          "Continue Processing?"),
            1)
      << host.Log();
  // Answered No: the editor run ends there, the index keeps both programs all the same.
  const std::vector<std::string> opened = host.Opened();
  EXPECT_EQ(std::count(opened.begin(), opened.end(), "3BRACKET"), 0);
  EXPECT_EQ(test::IndexNames(host.Index()), (std::vector<std::string>{"1FLANGE", "3BRACKET"}));
}

TEST(WatchProgramTest, FilesArrivingDuringAnEditorRunWaitForTheNextBatch) {
  Host host;
  host.folders.Drop(In("3BRACKET.NC"), kBracket);
  host.on_open = [&host](const std::string& id) {
    if (id == "3BRACKET") host.folders.Drop(In("1FLANGE.NC"), kFlange);
  };
  host.StopWhen(
      [&host] { return test::IndexNames(host.Index()).size() == 2 && host.Left().empty(); });
  ASSERT_EQ(host.Run({}), kWatchOk);
  EXPECT_EQ(host.Opened(), (std::vector<std::string>{"3BRACKET", "1FLANGE"}));
  EXPECT_EQ(host.Editors(), 2);
  EXPECT_EQ(host.fake.instance.releases, 2);
}

TEST(WatchProgramTest, AnOperatorsRunIsWaitedForAndTheLockHeldOnlyWhileImporting) {
  Host host;
  host.fake.files.Put(In("7.nc"), kSeven);
  host.fake.instance.other_instance_running = true;
  host.fake.clock.on_sleep = [&host](std::chrono::milliseconds) {
    if (host.fake.clock.steady.count() >= 9000) host.fake.instance.other_instance_running = false;
  };
  std::optional<std::chrono::milliseconds> opened_at;
  host.on_open = [&](const std::string&) { opened_at = host.fake.clock.steady; };
  ASSERT_EQ(host.Run({"--once"}), kWatchOk);
  ASSERT_TRUE(opened_at.has_value());
  EXPECT_GE(opened_at->count(), 9000);
  EXPECT_LE(opened_at->count(), 9000 + kLockRetry.count());
  EXPECT_EQ(host.LogLines("Another vexa runs for this host installation"), 1);
  EXPECT_EQ(test::IndexNames(host.Index()), (std::vector<std::string>{"7"}));
  EXPECT_FALSE(host.fake.instance.acquired);
}

// Without notifications (a network share), a file is found at the next rescan; a lost change
// (overflow) and a watch that ended make the folder be looked at at once.
TEST(WatchProgramTest, TheFolderIsLookedAtAgainWhenNotificationsFail) {
  struct Case {
    const char* what;
    std::function<void(Host&)> arrive;  // at 1 s
    long long earliest_ms;
    long long latest_ms;
  } cases[] = {
      {"no notification: the rescan finds it",
       [](Host& h) { h.fake.files.Put(In("7.NC"), kSeven); }, 10000, 10000 + 2000 + 1000},
      {"an overflow",
       [](Host& h) {
         h.fake.files.Put(In("7.NC"), kSeven);
         h.folders.Overflow(kFolder);
       },
       1000 + 2000, 1000 + 2000 + 1000},
      {"the watch ended",
       [](Host& h) {
         h.fake.files.Put(In("7.NC"), kSeven);
         h.folders.EndWatches(kFolder);
       },
       1000 + 2000, 1000 + 2000 + 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Host host;
    bool arrived = false;
    std::optional<long long> opened_at;
    host.fake.clock.on_sleep = [&](std::chrono::milliseconds) {
      if (!arrived && host.fake.clock.steady.count() >= 1000) {
        arrived = true;
        c.arrive(host);
      }
      if ((host.Left().empty() && opened_at) || host.fake.clock.steady >= kLongestRun) {
        host.fake.stop.requested = true;
      }
    };
    host.on_open = [&](const std::string&) { opened_at = host.fake.clock.steady.count(); };
    ASSERT_EQ(host.Run({"--rescan", "10"}), kWatchOk);
    ASSERT_TRUE(opened_at.has_value());
    EXPECT_GE(*opened_at, c.earliest_ms);
    EXPECT_LE(*opened_at, c.latest_ms);
  }
}

TEST(WatchProgramTest, WithNothingArrivingTheFolderIsListedOnlyAtEachRescan) {
  Host host;
  host.StopWhen([&host] { return host.fake.clock.steady.count() >= 60000; });
  ASSERT_EQ(host.Run({"--rescan", "10"}), kWatchOk);
  const auto lists = std::count_if(host.fake.log.begin(), host.fake.log.end(), [](const auto& e) {
    const auto* file = std::get_if<platform::fake::FileCalled>(&e);
    return file != nullptr && file->call == FileCall::kList;
  });
  // At the start, then every 10 s (the fake watch's own check of the folder is one more).
  EXPECT_GE(lists, 6);
  EXPECT_LE(lists, 8);
  // Nor does it wake in between: each wait lasts until the next rescan.
  const auto& waits = host.folders.wait_limits();
  EXPECT_LE(waits.size(), 8u);
  for (const auto& limit : waits) EXPECT_GE(limit.count(), 9000) << "a wait cut short";
}

TEST(WatchProgramTest, AFolderThatGoesAwayIsReportedOnceLookedForLessOftenAndAgainWhenBack) {
  Host host;
  long long lists_while_gone = 0;
  bool gone = false;
  host.fake.clock.on_sleep = [&host, &gone](std::chrono::milliseconds) {
    const long long now = host.fake.clock.steady.count();
    if (now >= 1000 && now < 1500 && !gone) {
      gone = true;
      host.fake.files.RemoveFolder(kFolder);
      host.folders.EndWatches(kFolder);
    }
    if (now >= 40000 && gone) {
      gone = false;
      host.fake.files.AddDirectory(kFolder);
      host.fake.files.Put(In("7.NC"), kSeven);
    }
    if ((!test::IndexNames(host.Index()).empty() && host.Left().empty()) ||
        host.fake.clock.steady >= kLongestRun) {
      host.fake.stop.requested = true;
    }
  };
  host.on_open = [&](const std::string&) {
    lists_while_gone = std::count_if(host.fake.log.begin(), host.fake.log.end(), [](const auto& e) {
      const auto* file = std::get_if<platform::fake::FileCalled>(&e);
      return file != nullptr && file->call == FileCall::kList;
    });
  };
  ASSERT_EQ(host.Run({"--rescan", "10"}), kWatchOk);
  EXPECT_EQ(host.LogLines("The import folder D:\\IMPORT cannot be read"), 1);
  EXPECT_EQ(host.LogLines("The import folder D:\\IMPORT is back"), 1);
  EXPECT_EQ(test::IndexNames(host.Index()), (std::vector<std::string>{"7"}));
  // Looked for after 1, 2, 4, 8, then every 10 s: a handful of listings in 40 s, not one each
  // half second.
  EXPECT_LE(lists_while_gone, 16);
}

TEST(WatchProgramTest, ARequestToStopEndsAsABatchEnds) {
  Host host;
  host.folders.Drop(In("3BRACKET.NC"), kBracket);
  host.folders.Drop(In("1FLANGE.NC"), kFlange);
  host.on_open = [&host](const std::string& id) {
    if (id != "3BRACKET") return;
    host.folders.Drop(In("7.NC"), kSeven);
    host.fake.stop.requested = true;
  };
  ASSERT_EQ(host.Run({}), kExitStopped);
  // The index took the batch whole; the editor's settings are put back; the file that came
  // meanwhile stays.
  EXPECT_EQ(test::IndexNames(host.Index()), (std::vector<std::string>{"1FLANGE", "3BRACKET"}));
  EXPECT_NE(host.fake.files.Get(kIni)->find("PincoPalla=RULER;GRID"), std::string::npos);
  EXPECT_EQ(host.Left(), (std::vector<std::string>{"7.NC"}));
  EXPECT_EQ(host.Editors(), 1);
}

// Paused from the icon, the watch takes nothing (no lock, the file stays), whether paused from
// the start or in the wait that ends as the file settles (2 s); resumed, it looks at the folder
// at once rather than at its next rescan (60 s), also for a file that came in silence while
// paused (a share that sends no notifications): that one then settles.
TEST(WatchProgramTest, APausedWatchTakesNothingAndTakesTheFolderAtOnceWhenResumed) {
  constexpr std::chrono::seconds kResumeAt{30};
  using std::chrono::milliseconds;
  struct Case {
    milliseconds pause_at;
    std::optional<milliseconds> put_at;  // none: before the start
    milliseconds most_after_resume;      // the editor's start takes a second
  } cases[] = {{milliseconds(0), std::nullopt, milliseconds(2000)},
               {milliseconds(2000), std::nullopt, milliseconds(2000)},
               {milliseconds(0), milliseconds(10000), milliseconds(4000)}};
  for (const Case& c : cases) {
    const milliseconds pause_at = c.pause_at;
    SCOPED_TRACE("paused at " + std::to_string(pause_at.count()) + " ms, put at " +
                 std::to_string(c.put_at.value_or(milliseconds(0)).count()) + " ms");
    Host host;
    host.AddTray(pause_at.count() == 0);
    if (!c.put_at) host.fake.files.Put(In("3bracket.nc"), kBracket);
    std::optional<std::chrono::milliseconds> resumed_at;
    std::optional<std::chrono::milliseconds> opened_at;
    std::vector<std::string> left_when_resumed;
    bool locked_while_paused = false;
    host.fake.clock.on_sleep = [&](std::chrono::milliseconds) {
      const std::chrono::milliseconds now = host.fake.clock.steady;
      if (!resumed_at && (host.fake.instance.acquired || host.fake.instance.releases > 0)) {
        locked_while_paused = true;
      }
      if (!resumed_at && now >= pause_at) host.tray_state->SetPaused(true);
      if (c.put_at && now >= *c.put_at && !host.fake.files.Get(In("3bracket.nc")) && !opened_at) {
        host.fake.files.Put(In("3bracket.nc"), kBracket);
      }
      if (!resumed_at && now >= kResumeAt) {
        left_when_resumed = host.Left();
        resumed_at = now;
        host.tray_state->SetPaused(false);
      }
      // Stopped once the batch ended.
      if ((opened_at && !host.fake.instance.acquired) || now >= kLongestRun) {
        host.fake.stop.requested = true;
      }
    };
    host.on_open = [&](const std::string&) { opened_at = host.fake.clock.steady; };
    ASSERT_EQ(host.Run({}), kWatchOk) << host.Log();

    EXPECT_FALSE(locked_while_paused);
    EXPECT_EQ(left_when_resumed, (std::vector<std::string>{"3BRACKET.NC"}));
    ASSERT_TRUE(resumed_at && opened_at);
    EXPECT_GE(*opened_at, *resumed_at);
    EXPECT_LT(*opened_at - *resumed_at, c.most_after_resume);
    EXPECT_EQ(test::IndexNames(host.Index()), (std::vector<std::string>{"3BRACKET"}));
    EXPECT_EQ(host.LogLines("Paused: files stay in D:\\IMPORT until resumed"), 1);
    EXPECT_EQ(host.LogLines("Resumed"), 1);
    // The icon's tooltip names the last import, at the fake clock's noon.
    EXPECT_EQ(host.tooltips,
              (std::vector<std::string>{"Vexa: D:\\IMPORT - last: 3BRACKET imported 12:00"}));
  }
}

// A file refused and a program that failed each show a balloon; imports only change the tooltip.
TEST(WatchProgramTest, TheIconTellsOfRefusedAndFailedFilesByBalloons) {
  Host host;
  host.AddTray(false);
  host.fake.files.Put(In("3bracket.nc"), kBracket);
  host.fake.files.Put(In("a|b.nc"), "G0\r\n");
  host.fake.files.Put(In("9big.nc"), std::string(kMaxWatchedFileBytes + 1, 'G'));
  host.StopWhen([&host] { return host.balloons.size() >= 2 && !host.tooltips.empty(); });
  host.Run({});

  std::sort(host.balloons.begin(), host.balloons.end());
  EXPECT_EQ(host.balloons,
            (std::vector<std::string>{
                "Vexa: a file was refused: A|B.NC (program A|B): a file name cannot hold the "
                "character \"|\"",
                "Vexa: a program was not imported: 9BIG.NC (program 9BIG): it cannot be read: it "
                "is larger than " +
                    std::to_string(kMaxWatchedFileBytes) + " bytes"}));
  EXPECT_EQ(host.tooltips,
            (std::vector<std::string>{"Vexa: D:\\IMPORT - last: 3BRACKET imported 12:00"}));
}

// The icon belongs to a watch that runs until stopped: --once shows none.
TEST(WatchProgramTest, OnlyAWatchThatRunsUntilStoppedShowsTheIcon) {
  struct Case {
    std::vector<std::string> args;
    int trays;
  } cases[] = {{{"--once"}, 0}, {{}, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "until stopped" : c.args[0]);
    Host host;
    host.AddTray(false);
    host.StopWhen([] { return true; });
    host.Run(c.args);
    EXPECT_EQ(host.trays_started, c.trays);
  }
}

TEST(WatchProgramTest, TheCommandLineAndTheFolderSettingDecideTheRun) {
  struct Case {
    std::vector<std::string> args;
    bool folder_setting;
    int status;
  } cases[] = {
      {{"--bogus"}, true, kWatchUsage},
      {{"--settle"}, true, kWatchUsage},
      {{"--settle", "soon"}, true, kWatchUsage},
      {{"--rescan", "0"}, true, kWatchUsage},
      {{"--settle=-1"}, true, kWatchUsage},
      {{"/srv/a", "/srv/b"}, true, kWatchUsage},
      {{"--help"}, false, kWatchOk},
      {{"--version"}, false, kWatchOk},
      {{"--once"}, false, kWatchNoFolder},
      {{"--once", "/srv/missing"}, false, kWatchFailure},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "" : c.args[0]);
    Host host;
    if (!c.folder_setting) {
      std::string ini = kSettings;
      ini.erase(ini.find("WatchFolder"));
      host.fake.files.Put(kIni, ini);
    }
    EXPECT_EQ(host.Run(c.args), c.status);
    if (c.status == kWatchUsage) {
      ASSERT_FALSE(host.fake.errors.lines.empty());
      EXPECT_TRUE(host.fake.errors.lines.back().starts_with("Usage: vexa-watch"));
    }
    if (c.status == kWatchNoFolder) {
      ASSERT_FALSE(host.fake.errors.lines.empty());
      EXPECT_TRUE(host.fake.errors.lines.back().starts_with("No import folder"));
    }
  }
}

TEST(WatchProgramTest, AFolderOfThisMachineIsWatchedThroughItsOwnFiles) {
  Host host;
  host.fake.native_files.AddDirectory("/srv/cam/m3");
  host.fake.native_files.Put("/srv/cam/m3/7.nc", kSeven);
  ASSERT_EQ(host.Run({"--once", "--settle=0.5", "/srv/cam/m3"}), kWatchOk);
  EXPECT_EQ(test::IndexNames(host.Index()), (std::vector<std::string>{"7"}));
  EXPECT_FALSE(host.fake.native_files.Get("/srv/cam/m3/7.nc").has_value());
  EXPECT_EQ(host.fake.files.Get("D:\\CNC\\SRG\\00\\7"), kSeven);
}

// A crash at every write of the run (the sources' copies, the index update, the moves to
// refused\ and the removals): nothing is lost, and a run after it leaves the index that an
// uninterrupted run leaves.
TEST(WatchProgramTest, ACrashAtAnyWriteLosesNoFileAndARestartGivesTheSameIndex) {
  const std::vector<std::pair<std::string, std::string>> dropped = {
      {"3BRACKET.NC", kBracket}, {"1FLANGE.NC", kFlange}, {"7", kSeven}, {"A|B.NC", "G0\r\n"}};
  const auto set_up = [&dropped](Host& host) {
    for (const auto& [name, content] : dropped) host.fake.files.Put(In(name), content);
  };
  Host clean;
  set_up(clean);
  platform::fake::FaultyFileSystem counting(clean.fake.files);
  ASSERT_EQ(clean.Run({"--once"}, counting), kExitSomeNotImported);
  const int points = counting.points();
  const std::string clean_index = clean.Index();
  ASSERT_EQ(test::IndexNames(clean_index).size(), 3u);

  for (int point = 1; point <= points; ++point) {
    SCOPED_TRACE("crash at " + std::to_string(point) + " of " + std::to_string(points) + ": " +
                 platform::fake::Describe(platform::fake::EventsOf<platform::fake::ChangePoint>(
                     counting.log())[point - 1]));
    Host host;
    set_up(host);
    platform::fake::FaultyFileSystem faulty(host.fake.files);
    faulty.InterruptAt(point, platform::fake::Interruption::kCrash);
    try {
      host.Run({"--once"}, faulty);
    } catch (const platform::fake::SimulatedCrash&) {
    }
    // (A crash while the editor run puts its settings back ends that run's clean-up quietly.)
    EXPECT_TRUE(faulty.crashed());
    // Each file is in the folder, in refused\, or imported.
    const std::string index = vexa::test::IndexAtNextStart(host.fake.files, kIndex);
    const std::vector<std::string> names = test::IndexNames(index);
    for (const auto& [name, content] : dropped) {
      const bool in_folder = host.fake.files.Get(In(name)) == content;
      const bool refused = host.fake.files.Get(In("refused\\" + name)) == content;
      const std::string id = name.substr(0, name.find('.'));
      const bool imported = std::find(names.begin(), names.end(), id) != names.end();
      EXPECT_TRUE(in_folder || refused || imported) << name << " is lost";
    }
    // The restart takes the rest.
    host.fake.stop.requested = false;
    host.Run({"--once"});
    EXPECT_EQ(host.Index(), clean_index);
    EXPECT_EQ(host.Left(), (std::vector<std::string>{}));
  }
}

}  // namespace
}  // namespace vexa
