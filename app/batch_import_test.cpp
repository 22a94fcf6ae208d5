// The batch form (vexa @LISTFILE) against the in-memory platform: the list read from this
// machine's files, each source scanned, one index update, one editor run over the queue, the
// outcome lines on standard error and the exit status.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/run_program.h"
#include "app/startup.h"
#include "index/index_record.h"
#include "platform/fake/fake_platform.h"
#include "platform/fake/faulty_files.h"
#include "testing/index_names.h"

namespace vexa {
namespace {

using platform::fake::EventsOf;
using platform::fake::MessageShown;

using platform::fake::FakePlatform;
using platform::fake::FaultyFileSystem;
using platform::fake::FileCall;
using platform::fake::Interruption;
using platform::fake::SimulatedCrash;

constexpr const char* kIni = "C:\\Winner90\\TPA.INI";
constexpr const char* kIndex = "C:\\Winner90\\mod1\\sorg\\INDICE.PRG";
constexpr const char* kList = "/srv/cam/job.lst";
constexpr const char* kSettings =
    "[CNC90]\r\nDIRSOR=D:\\CNC\\\r\n"
    "[edigraf-exec]\r\nFileIn=C:\\IN.TXT\r\nFileOut=C:\\OUT.TXT\r\nExec=1\r\n"
    "[edigraf-edit]\r\nPincoPalla=RULER;GRID\r\n[VEXA]\r\nHideW90= 0\r\nLastUp=0\r\n";

std::string StoredRecord(const std::string& name) {
  IndexRecord record;
  record.EntryName = name;
  record.EntryDescription = "old " + name;
  record.EntryDate = "01/02/03";
  const IndexRecordBytes bytes = EncodeIndexRecord(record);
  return {bytes.begin(), bytes.end()};
}

// The stored index: one record before, between and after the sample programs.
const std::string kStoredIndex = StoredRecord("1A") + StoredRecord("3ALPHA") + StoredRecord("9Z");

// The sample host: three sources and a stored index, the editor showing "Program <id>" after the
// open keys of every id but those in failing.
struct Host {
  FakePlatform fake;
  std::set<std::string> failing;

  Host() {
    fake.files.Put(kIni, kSettings);
    fake.files.Put("D:\\CNC\\SRG\\3\\BRACKET", "G150 (BRACKET 7)\r\nG71 X120.5 Y80 Z12\r\n");
    fake.files.Put("D:\\CNC\\SRG\\1\\FLANGE", "G150 (FLANGE)\r\nG70 X4 Y4 Z1\r\nG81\r\n");
    fake.files.Put("D:\\CNC\\SRG\\00\\7", "G150 (SEVEN)\r\nP1\r\n");
    fake.files.Put(kIndex, kStoredIndex);
    fake.display.present = true;
    fake.desktop.on_keys = [this](const platform::fake::KeysSent& sent) {
      const std::string open = "^oYN+{TAB}";
      if (!sent.keys.starts_with(open)) return;
      const std::string id = sent.keys.substr(open.size());
      fake.desktop.front_title = failing.count(id) != 0 ? "Edigraf" : "Edigraf - Program " + id;
    };
  }
  int Batch(const std::string& list) { return Batch(list, fake.files); }
  int Batch(const std::string& list, platform::FileSystem& files) {
    fake.native_files.Put(kList, list);
    const std::vector<std::string> args = {std::string("@") + kList};
    return RunProgram(fake.View(files), args);
  }
  int Import(std::string_view command) {
    Context ctx(fake.View());
    return RunStartup(ctx, command).exit_status;
  }
  std::string Index() const { return fake.files.Get(kIndex).value_or("<missing>"); }
  // How many events of kind T the run logged.
  template <typename T>
  int Count() const {
    return static_cast<int>(std::count_if(fake.log.begin(), fake.log.end(), platform::fake::Is<T>));
  }
  // How many file calls of this kind the run made, on any file.
  int Count(FileCall call) const {
    return static_cast<int>(
        std::count_if(fake.log.begin(), fake.log.end(), [call](const platform::fake::Event& e) {
          const auto* file = std::get_if<platform::fake::FileCalled>(&e);
          return file != nullptr && file->call == call;
        }));
  }
  // The identifiers whose open keys the editor got, in order.
  std::vector<std::string> Opened() const {
    std::vector<std::string> ids;
    for (const auto& sent : fake.desktop.sent) {
      if (sent.keys.starts_with("^oYN+{TAB}")) ids.push_back(sent.keys.substr(10));
    }
    return ids;
  }
};

TEST(BatchImportTest, ImportsEveryProgramInOneUpdateAndOneEditorRun) {
  Host batch;
  ASSERT_EQ(batch.Batch("3bracket\r\n1flange\r\n7\r\n"), kExitOk);

  // The index is the file that the three imports one after the other leave.
  Host one_by_one;
  for (const char* id : {"3bracket", "1flange", "7"}) ASSERT_EQ(one_by_one.Import(id), kExitOk);
  EXPECT_EQ(batch.Index(), one_by_one.Index());
  EXPECT_EQ(test::IndexNames(batch.Index()),
            (std::vector<std::string>{"1A", "1FLANGE", "3ALPHA", "3BRACKET", "7", "9Z"}));
  // One update under one lock, one editor, the programs in list order, the settings put back
  // as one import puts them.
  EXPECT_EQ(batch.Count(FileCall::kOpenRecord), 1);
  EXPECT_EQ(batch.Count<platform::fake::RecordLocked>(), 1);
  EXPECT_EQ(batch.Count<platform::fake::ProcessStarted>(), 1);
  EXPECT_EQ(batch.Opened(), (std::vector<std::string>{"3BRACKET", "1FLANGE", "7"}));
  EXPECT_EQ(batch.fake.files.Get(kIni), one_by_one.fake.files.Get(kIni));
  EXPECT_EQ(batch.fake.errors.lines,
            (std::vector<std::string>{"3BRACKET (line 1): imported and saved",
                                      "1FLANGE (line 2): imported and saved",
                                      "7 (line 3): imported and saved"}));
  EXPECT_TRUE(EventsOf<MessageShown>(batch.fake.log).empty());
}

// A source that cannot be read, or a name that no file may have, leaves that program out; the
// others are imported, and the ones left out are named on standard error and, where a display
// shows it, in one box at the end.
TEST(BatchImportTest, LeavesOutWhatCannotBeImportedAndGoesOn) {
  for (const bool display : {true, false}) {
    SCOPED_TRACE(display ? "with a display" : "without a display");
    Host host;
    host.fake.display.present = display;
    ASSERT_EQ(host.Batch("3BRACKET\r\n3MISSING\r\n3A|B\r\n7\r\n"), kExitSomeNotImported);
    EXPECT_EQ(test::IndexNames(host.Index()),
              (std::vector<std::string>{"1A", "3ALPHA", "3BRACKET", "7", "9Z"}));
    const std::vector<std::string> lines = {
        "3BRACKET (line 1): " + std::string(display ? "imported and saved"
                                                    : "editor failed: imported, but no display "
                                                      "to run the editor on"),
        "3MISSING (line 2): source error: File Error  (53)  3MISSING",
        "3A|B (line 3): source error: the name cannot be imported: a file name cannot hold the "
        "character \"|\"",
        "7 (line 4): " + std::string(display ? "imported and saved"
                                             : "editor failed: imported, but no display to run "
                                               "the editor on")};
    EXPECT_EQ(host.fake.errors.lines, lines);
    const std::vector<MessageShown> shown = EventsOf<MessageShown>(host.fake.log);
    ASSERT_EQ(shown.size(), 1U);
    if (display) {
      EXPECT_EQ(host.Opened(), (std::vector<std::string>{"3BRACKET", "7"}));
      EXPECT_EQ(shown[0].text,
                "These programs of the list were not imported:\r\n" + lines[1] + "\r\n" + lines[2]);
      EXPECT_EQ(shown[0].caption, "Vexa");
      EXPECT_EQ(host.fake.log.back(), platform::fake::Event(shown[0]));  // the last thing done
    } else {
      // No key could reach an editor: none is started and its settings stay as they were.
      EXPECT_EQ(host.Count<platform::fake::ProcessStarted>(), 0);
      EXPECT_EQ(shown[0].text,
                "The host editor was not started: there is no display to drive it on");
      EXPECT_NE(host.fake.files.Get(kIni)->find("Exec=1"), std::string::npos);
    }
  }
}

TEST(BatchImportTest, AProgramListedTwiceCountsAtItsLastLine) {
  Host host;
  host.fake.files.Put("D:\\CNC\\SRG\\3\\BRACKETX", "G150 (OTHER)\r\n");
  ASSERT_EQ(host.Batch("7\r\n3BRACKET\r\n; again\r\n7\r\n"), kExitOk);
  EXPECT_EQ(test::IndexNames(host.Index()),
            (std::vector<std::string>{"1A", "3ALPHA", "3BRACKET", "7", "9Z"}));
  EXPECT_EQ(host.Opened(), (std::vector<std::string>{"3BRACKET", "7"}));
  EXPECT_EQ(host.fake.errors.lines,
            (std::vector<std::string>{"7 (line 1): listed again at line 4, which counts",
                                      "3BRACKET (line 2): imported and saved",
                                      "7 (line 4): imported and saved"}));
}

// The editor run goes through the queue as one run: a failed check before the last program
// asks whether to go on, and the answer decides whether the rest is opened.
TEST(BatchImportTest, AFailedCheckInTheMiddleAsksWhetherToGoOn) {
  struct Case {
    int answer;
    std::vector<std::string> opened;
    std::string last_line;
  };
  const Case cases[] = {
      {platform::box::kAnswerNo,
       {"3BRACKET", "1FLANGE"},
       "7 (line 3): editor failed: imported, but the editor did not open and save it"},
      {platform::box::kAnswerYes, {"3BRACKET", "1FLANGE", "7"}, "7 (line 3): imported and saved"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer == platform::box::kAnswerNo ? "No" : "Yes");
    Host host;
    host.failing = {"1FLANGE"};
    host.fake.messages.answers = {c.answer};
    ASSERT_EQ(host.Batch("3BRACKET\r\n1FLANGE\r\n7\r\n"), kExitEditorIncomplete);
    EXPECT_EQ(host.Opened(), c.opened);
    ASSERT_EQ(EventsOf<MessageShown>(host.fake.log).size(), 1U);
    EXPECT_EQ(EventsOf<MessageShown>(host.fake.log)[0].text,
              "Binary Processing was stopped at 1FLANGE\rDo You Wish to Continue Processing?");
    EXPECT_EQ(host.fake.errors.lines,
              (std::vector<std::string>{
                  "3BRACKET (line 1): imported and saved",
                  "1FLANGE (line 2): editor failed: imported, but the editor did not open and "
                  "save it",
                  c.last_line}));
    EXPECT_EQ(test::IndexNames(host.Index()).size(), 6U);
    // The settings were saved and put back once, around the whole run.
    EXPECT_EQ(host.fake.files.Get(kIni),
              "[CNC90]\r\nDIRSOR=D:\\CNC\\\r\n"
              "[edigraf-exec]\r\nFileIn=\r\nFileOut=\r\nExec=0\r\n"
              "[edigraf-edit]\r\nPincoPalla=RULER;GRID\r\n[VEXA]\r\nHideW90= 0\r\nLastUp=0\r\n");
  }
}

TEST(BatchImportTest, NoReadableSourceLeavesTheIndexAndTheEditorAlone) {
  Host host;
  ASSERT_EQ(host.Batch("3MISSING\r\n1NONE\r\n"), kExitScanError);
  EXPECT_EQ(host.Index(), kStoredIndex);
  EXPECT_EQ(host.Count(FileCall::kOpenRecord), 0);
  EXPECT_EQ(host.Count<platform::fake::ProcessStarted>(), 0);
  EXPECT_EQ(host.fake.errors.lines,
            (std::vector<std::string>{"3MISSING (line 1): source error: File Error  (53)  3MISSING",
                                      "1NONE (line 2): source error: File Error  (53)  1NONE"}));
}

// When a batch ends in more than one way, the status is the most serious one.
TEST(BatchImportTest, EachWayOfEndingHasItsStatus) {
  struct Case {
    const char* what;
    std::string list;
    std::function<void(Host&, FaultyFileSystem&)> arrange;
    int status;
    bool index_untouched;
    bool editor_started;
  };
  const Case cases[] = {
      {"the editor failed one, another left out: left out first", "3BRACKET\r\n3MISSING\r\n7\r\n",
       [](Host& h, FaultyFileSystem&) { h.failing = {"7"}; }, kExitSomeNotImported, false, true},
      {"a damaged index, another left out: the index first", "3BRACKET\r\n3MISSING\r\n",
       [](Host& h, FaultyFileSystem&) { h.fake.files.Put(kIndex, std::string(83, 'x')); },
       kExitIndexDamaged, true, true},
      {"the index cannot be written: no editor run", "3BRACKET\r\n7\r\n",
       [](Host&, FaultyFileSystem& f) {
         f.FailPath(kIndex, {ErrorKind::kAccessDenied, "Permission denied"});
       },
       kExitIndexIoError, true, false},
      {"the settings cannot be written: nothing imported", "3BRACKET\r\n7\r\n",
       [](Host&, FaultyFileSystem& f) {
         f.FailReplaceOf(kIni, {ErrorKind::kAccessDenied, "no"});
       },
       kExitSettingsNotWritten, true, false},
      {"a request to stop during the scans: the index untouched", "3BRACKET\r\n7\r\n",
       [](Host& h, FaultyFileSystem&) { h.fake.stop.requested = true; }, kExitStopped, true, false},
      {"a request to stop while the editor runs: the index updated", "3BRACKET\r\n7\r\n",
       [](Host& h, FaultyFileSystem&) {
         // Once the first program is saved (its save keys end with "N").
         h.fake.desktop.on_keys =
             [&h, titles = h.fake.desktop.on_keys](const platform::fake::KeysSent& sent) {
               titles(sent);
               if (sent.keys == "N") h.fake.stop.requested = true;
             };
       },
       kExitStopped, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Host host;
    FaultyFileSystem faulty(host.fake.files);
    c.arrange(host, faulty);
    const std::string before = host.Index();
    EXPECT_EQ(host.Batch(c.list, faulty), c.status);
    EXPECT_EQ(host.Index() == before, c.index_untouched);
    EXPECT_EQ(host.Count<platform::fake::ProcessStarted>() == 1, c.editor_started);
    EXPECT_EQ(host.fake.errors.lines.empty(), c.status == kExitSettingsNotWritten);
  }
}

// A request to stop during the editor run ends it at the next keystroke: the index holds every
// record, the settings are put back, and the programs not yet saved say so.
TEST(BatchImportTest, ARequestToStopDuringTheEditorRunEndsItAtTheNextKeystroke) {
  Host host;
  host.fake.desktop.on_keys =
      [&host, titles = host.fake.desktop.on_keys](const platform::fake::KeysSent& sent) {
        titles(sent);
        if (sent.keys == "N") host.fake.stop.requested = true;  // the first program is saved
      };
  ASSERT_EQ(host.Batch("3BRACKET\r\n7\r\n"), kExitStopped);
  EXPECT_EQ(host.Opened(), std::vector<std::string>{"3BRACKET"});
  EXPECT_EQ(test::IndexNames(host.Index()),
            (std::vector<std::string>{"1A", "3ALPHA", "3BRACKET", "7", "9Z"}));
  EXPECT_EQ(host.fake.errors.lines,
            (std::vector<std::string>{
                "3BRACKET (line 1): imported and saved",
                "7 (line 2): stopped: imported, the editor run ended before it was saved"}));
  EXPECT_NE(host.fake.files.Get(kIni)->find("PincoPalla=RULER;GRID"), std::string::npos);
  EXPECT_TRUE(EventsOf<MessageShown>(host.fake.log).empty());
}

// A list that cannot be used is reported, ends with status 9, and nothing is written: not the
// settings, not the index.
TEST(BatchImportTest, AListThatCannotBeUsedWritesNothing) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::optional<std::string> list;  // at kList in this machine's files
    std::string text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"no such file",
       {"@/srv/cam/none.lst"},
       std::nullopt,
       "The program list /srv/cam/none.lst cannot be read: No such file",
       {}},
      {"no path",
       {"@"},
       std::string("7\r\n"),
       "A program list must be named right after \"@\": vexa @LISTFILE",
       {}},
      {"no program",
       {std::string("@") + kList},
       std::string("; nothing yet\r\n"),
       "The program list /srv/cam/job.lst cannot be used: it names no program",
       {}},
      {"a NUL byte",
       {std::string("@") + kList},
       std::string("7\r\n\0\r\n", 6),
       "The program list /srv/cam/job.lst cannot be used: line 2 holds a NUL byte; a list is a "
       "text file, one program a line",
       {}},
      {"every name refused",
       {std::string("@") + kList},
       std::string("A/B\r\n@X.LST\r\n"),
       "The program list /srv/cam/job.lst names no program that can be imported: A/B (line 1): "
       "source error: the name cannot be imported: a file name cannot hold the character \"/\"",
       {"A/B (line 1): source error: the name cannot be imported: a file name cannot hold the "
        "character \"/\"",
        "@X.LST (line 2): source error: the name cannot be imported: a program name cannot "
        "begin with \"@\": a list names no list"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Host host;
    if (c.list) host.fake.native_files.Put(kList, *c.list);
    // The list is a file of this machine, never one of the host's drives.
    host.fake.files.Put("/srv/cam/none.lst", "7\r\n");
    EXPECT_EQ(RunProgram(host.fake.View(), c.args), kExitListUnusable);
    ASSERT_EQ(EventsOf<MessageShown>(host.fake.log).size(), 1U);
    EXPECT_EQ(EventsOf<MessageShown>(host.fake.log)[0].text.substr(0, c.text.size()), c.text);
    EXPECT_EQ(host.fake.errors.lines, c.lines);
    EXPECT_EQ(host.Count(FileCall::kReplace), 0);
    EXPECT_EQ(host.Count(FileCall::kRead), 0);
    EXPECT_EQ(host.fake.files.Get(kIni), kSettings);
    EXPECT_EQ(host.Index(), kStoredIndex);
  }
}

TEST(BatchImportTest, TheListPathIsTakenAsTheCommandLineHoldsIt) {
  Host host;
  host.fake.native_files.Put("/srv/cam/Job Two.lst", "7\r\n");
  const std::vector<std::string> args = {"@/srv/cam/Job", "Two.lst"};
  EXPECT_EQ(RunProgram(host.fake.View(), args), kExitOk);
  EXPECT_EQ(host.Opened(), (std::vector<std::string>{"7"}));
}

TEST(BatchImportTest, ASecondInstanceReadsNoList) {
  Host host;
  host.fake.instance.other_instance_running = true;
  EXPECT_EQ(host.Batch("7\r\n"), kExitOtherInstance);
  EXPECT_EQ(host.Count(FileCall::kOpenInput), 0);
  EXPECT_EQ(host.fake.files.Get(kIni), kSettings);
}

// The files after each step of a batch that nothing interrupts; entry 0 is the start.
struct CleanBatch {
  std::vector<std::string> ini;
  std::vector<platform::fake::ChangePoint> steps;
};

constexpr const char* kInterruptedList = "1FLANGE\r\n3ALPHA\r\n7\r\n3BRACKET\r\n";

CleanBatch RunCleanBatch() {
  Host host;
  FaultyFileSystem faulty(host.fake.files);
  CleanBatch clean;
  clean.ini.push_back(*host.fake.files.Get(kIni));
  faulty.AfterEachPoint([&](int) { clean.ini.push_back(*host.fake.files.Get(kIni)); });
  host.fake.files.Put("D:\\CNC\\SRG\\3\\ALPHA", "G150 (NEW ALPHA)\r\n");
  EXPECT_EQ(host.Batch(kInterruptedList, faulty), kExitOk);
  clean.steps = EventsOf<platform::fake::ChangePoint>(faulty.log());
  return clean;
}

// A whole batch interrupted at every step that changes a file (failed, torn, or the program
// killed there): every stored record is still in the index, or the new record of its name;
// after a crash the settings file is as the step before left it.
TEST(BatchImportTest, EveryInterruptionKeepsEveryRecord) {
  const CleanBatch clean = RunCleanBatch();
  ASSERT_GT(clean.steps.size(), 8U);
  const std::vector<std::string> stored = {StoredRecord("1A"), StoredRecord("3ALPHA"),
                                           StoredRecord("9Z")};
  for (const Interruption how :
       {Interruption::kFail, Interruption::kTornFail, Interruption::kCrash}) {
    for (int k = 1; k <= static_cast<int>(clean.steps.size()); ++k) {
      SCOPED_TRACE(std::to_string(static_cast<int>(how)) + " at step " + std::to_string(k) + ": " +
                   platform::fake::Describe(clean.steps[k - 1]));
      Host host;
      host.fake.files.Put("D:\\CNC\\SRG\\3\\ALPHA", "G150 (NEW ALPHA)\r\n");
      FaultyFileSystem faulty(host.fake.files);
      faulty.InterruptAt(k, how);
      try {
        (void)host.Batch(kInterruptedList, faulty);
      } catch (const SimulatedCrash&) {
      }
      const std::string index = host.Index();
      std::vector<std::string> names;
      std::vector<std::string> slots;
      for (std::size_t at = 0; at + kIndexRecordSize <= index.size(); at += kIndexRecordSize) {
        slots.push_back(index.substr(at, kIndexRecordSize));
        names.push_back(IndexKey(slots.back().substr(0, 12)));
      }
      for (const std::string& record : stored) {
        const bool kept = std::find(slots.begin(), slots.end(), record) != slots.end();
        const bool replaced = IndexKey(record.substr(0, 12)) == "3ALPHA" &&
                              std::count(names.begin(), names.end(), "3ALPHA") > 0;
        EXPECT_TRUE(kept || replaced) << "lost " << record.substr(0, 12);
      }
      if (how == Interruption::kCrash) {
        EXPECT_EQ(host.fake.files.Get(kIni), clean.ini[k - 1]);
      }
    }
  }
}

}  // namespace
}  // namespace vexa
