#include "editor/editor_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>

#include "platform/fake/fake_desktop.h"
#include "platform/fake/fake_platform.h"
#include "platform/fake/faulty_files.h"
#include "platform/message_box.h"
#include "platform/profile.h"

namespace vexa {
namespace {

using platform::box::kAnswerNo;
using platform::box::kAnswerYes;

constexpr const char* kIni = "C:\\Winner90\\TPA.INI";
constexpr const char* kIniText =
    "[CNC90]\r\nDIRSOR=D:\\CNC\\\r\n[edigraf-exec]\r\nExec=1\r\n[edigraf-edit]\r\n"
    "PincoPalla=ABC\r\n[VEXA]\r\nHideW90= 0\r\nLastUp=0\r\n";

using platform::fake::Event;
using platform::fake::EventsOf;
using platform::fake::EventsProcessed;
using platform::fake::FileCall;
using platform::fake::FileCalled;
using platform::fake::KeysSent;
using platform::fake::MessageShown;
using platform::fake::ProcessStarted;
using platform::fake::PropertyPut;
using platform::fake::Slept;
using std::chrono::milliseconds;

// Steps of a run's trace, in order.
using Steps = std::vector<Event>;

Steps Join(std::initializer_list<Steps> parts) {
  Steps all;
  for (const Steps& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// What a run's trace must show, in the notation of the keys sent: program starts, keystrokes,
// waits for the editor, messages, the volume puts. The dialogue's fixed groups: "open" is Ctrl+O,
// Y, N, Shift+Tab, the id, then Enter twice, all with wait; "save" is Ctrl+S and N with wait;
// "close" is Alt+F4 with wait; "recover" is Enter, Enter, Shift+Tab without wait, Enter, Alt+F4.
constexpr const char* kEditor = "C:\\Winner90\\Edigraf.exe";
const Event kStartedHidden =
    ProcessStarted{.program = kEditor, .show_state = 0, .detached = true, .args = {}};
const Event kStartedShown =
    ProcessStarted{.program = kEditor, .show_state = 1, .detached = true, .args = {}};
const Steps kStartHidden = {kStartedHidden};
const Steps kStartShown = {kStartedShown};
const Steps kWait = {EventsProcessed{}};
const Event kEnter = KeysSent{"{ENTER}", true};
Steps Open(const std::string& id) { return {KeysSent{"^oYN+{TAB}" + id, true}, kEnter, kEnter}; }
const Steps kSave = {KeysSent{"^s", true}, KeysSent{"N", true}};
const Steps kClose = {KeysSent{"%{F4}", true}};
const Steps kRecover = {kEnter, kEnter, KeysSent{"+{TAB}", false}, kEnter, KeysSent{"%{F4}", true}};
const Steps kVolumeOn = {PropertyPut{kVolumeMutedDispId, true},
                         PropertyPut{kVolumeEnabledDispId, true}};
const Steps kVolumeOff = {PropertyPut{kVolumeMutedDispId, false},
                          PropertyPut{kVolumeEnabledDispId, false}};
// The question after a failed check before the last program.
Steps Ask(const std::string& id) {
  return {MessageShown{
      "Vexa", "Binary Processing was stopped at " + id + "\rDo You Wish to Continue Processing?",
      platform::box::kYesNo | platform::box::kQuestion}};
}
const MessageShown kNotLoadedBox = {"Error", "C:\\Winner90\\Edigraf.exe Not Loaded",
                                    platform::box::kOkOnly};
const Steps kNotLoaded = {kNotLoadedBox};

// The run's trace: the log without the settings reads and writes, the pauses, the title checks,
// the focus and the mixer, which the fixed groups above do not show.
Steps Trace(const platform::fake::EventLog& log) {
  Steps kept;
  for (const Event& e : log) {
    if (platform::fake::Is<ProcessStarted>(e) || platform::fake::Is<EventsProcessed>(e) ||
        platform::fake::Is<KeysSent>(e) || platform::fake::Is<MessageShown>(e) ||
        platform::fake::Is<PropertyPut>(e)) {
      kept.push_back(e);
    }
  }
  return kept;
}

// One editor run's world: the fakes, the volume switch whose puts go into the shared log, and
// the host settings file in place.
struct Harness {
  // The import watches for requests to stop before it drives the editor.
  Harness() {
    fake.files.Put(kIni, kIniText);
    fake.stop.watching = true;
  }

  // The programs to queue and the editor mode (none selected when empty).
  void Queue(const std::vector<std::string>& ids, std::optional<EditorMode> mode) {
    queue.insert(queue.end(), ids.begin(), ids.end());
    editor_mode = mode.value_or(EditorMode::kNoneSelected);
  }

  EditorOutcome Run() {
    const EditorServices services{desktop,       fake.processes, fake.clock,
                                  fake.messages, volume,         fake.stop};
    return DriveEditor(services, settings, "C:\\Winner90\\", queue, editor_mode).outcome;
  }

  std::optional<std::string> Setting(std::string_view section, std::string_view key) {
    return platform::ReadProfileValue(fake.files, kIni, section, key);
  }

  platform::fake::FakePlatform fake;
  platform::fake::FakeDesktop desktop{fake.log};
  platform::fake::FakeVolume mixer{fake.log};
  VolumeSwitch volume{mixer, [this](std::int32_t id, bool value) {
                        fake.log.push_back(PropertyPut{id, value});
                      }};
  HostSettings settings{fake.files, kIni};
  std::vector<std::string> queue;
  EditorMode editor_mode = EditorMode::kShow;
};

struct OutcomeCase {
  const char* name;
  std::optional<EditorMode> mode;  // the selected editor-mode option; none selected when empty
  std::vector<std::string> queue;
  std::vector<std::string> titles;  // the front window's title at each check, in turn
  std::vector<int> answers;
  bool starts_fail_after_first_keys;
  Steps trace;  // between switching the volume on and off
  EditorOutcome status;
};

TEST(DriveEditorTest, FollowsEachOutcomeOfAPass) {
  const OutcomeCase cases[] = {
      {"every check passes, shown",
       EditorMode::kShow,
       {"A1"},
       {"Program A1"},
       {},
       false,
       Join({kStartShown, Open("A1"), kSave, kClose, kWait}),
       EditorOutcome::kAllSaved},
      {"every check passes, hidden",
       EditorMode::kHide,
       {"A1"},
       {"Program A1"},
       {},
       false,
       Join({kStartHidden, Open("A1"), kSave, kClose, kWait}),
       EditorOutcome::kAllSaved},
      {"every check passes, shown and left open",
       EditorMode::kShowAndPause,
       {"A1"},
       {"Program A1"},
       {},
       false,
       Join({kStartShown, Open("A1"), kSave, kWait}),
       EditorOutcome::kAllSaved},
      {"every check passes, no option selected",
       std::nullopt,
       {"A1"},
       {"Program A1"},
       {},
       false,
       Join({kStartShown, Open("A1"), kSave, kWait}),
       EditorOutcome::kAllSaved},
      {"two programs pass",
       EditorMode::kShow,
       {"A1", "B2"},
       {"Program A1", "Program B2"},
       {},
       false,
       Join({kStartShown, Open("A1"), kSave, Open("B2"), kSave, kClose, kWait}),
       EditorOutcome::kAllSaved},
      {"fails before the last, hidden, Yes",
       EditorMode::kHide,
       {"A1", "B2"},
       {"Editor", "Program B2"},
       {kAnswerYes},
       false,
       Join({kStartHidden, Open("A1"), kVolumeOff, kRecover, kWait, Ask("A1"), kStartShown,
             Open("B2"), kSave, kClose, kWait}),
       EditorOutcome::kIncomplete},
      {"fails before the last, shown, No",
       EditorMode::kShow,
       {"A1", "B2"},
       {"Editor"},
       {kAnswerNo},
       false,
       Join({kStartShown, Open("A1"), kWait, Ask("A1")}),
       EditorOutcome::kIncomplete},
      {"fails before the last, left open, Yes",
       EditorMode::kShowAndPause,
       {"A1", "B2"},
       {"", "Program B2"},
       {kAnswerYes},
       false,
       Join({kStartShown, Open("A1"), kWait, Ask("A1"), kStartShown, Open("B2"), kSave, kClose,
             kWait}),
       EditorOutcome::kIncomplete},
      {"fails twice, Yes each time",
       EditorMode::kShow,
       {"A1", "B2", "C3"},
       {"x", "y", "Program C3"},
       {kAnswerYes, kAnswerYes},
       false,
       Join({kStartShown, Open("A1"), kWait, Ask("A1"), kStartShown, Open("B2"), kWait, Ask("B2"),
             kStartShown, Open("C3"), kSave, kClose, kWait}),
       EditorOutcome::kIncomplete},
      {"fails on the last, hidden, then passes shown",
       EditorMode::kHide,
       {"A1"},
       {"Editor", "Program A1"},
       {},
       false,
       Join({kStartHidden, Open("A1"), kVolumeOff, kRecover, kWait, kStartShown, Open("A1"), kSave,
             kClose, kWait}),
       EditorOutcome::kAllSaved},
      {"fails on the last, hidden, and again shown",
       EditorMode::kHide,
       {"A1"},
       {"Editor", "Editor"},
       {},
       false,
       Join(
           {kStartHidden, Open("A1"), kVolumeOff, kRecover, kWait, kStartShown, Open("A1"), kWait}),
       EditorOutcome::kIncomplete},
      {"fails on the last of two, hidden: the next pass starts over",
       EditorMode::kHide,
       {"A1", "B2"},
       {"Program A1", "x", "Program A1", "Program B2"},
       {},
       false,
       Join({kStartHidden, Open("A1"), kSave, Open("B2"), kVolumeOff, kRecover, kWait, kStartShown,
             Open("A1"), kSave, Open("B2"), kSave, kClose, kWait}),
       EditorOutcome::kAllSaved},
      {"fails on the last, shown",
       EditorMode::kShow,
       {"A1"},
       {"Editor"},
       {},
       false,
       Join({kStartShown, Open("A1"), kWait}),
       EditorOutcome::kIncomplete},
      {"fails on the last, left open",
       EditorMode::kShowAndPause,
       {"A1"},
       {"Editor"},
       {},
       false,
       Join({kStartShown, Open("A1"), kWait}),
       EditorOutcome::kIncomplete},
      {"cannot start in a later pass",
       EditorMode::kShow,
       {"A1", "B2"},
       {"x"},
       {kAnswerYes},
       true,
       Join({kStartShown, Open("A1"), kWait, Ask("A1"), kStartShown, kNotLoaded}),
       EditorOutcome::kIncomplete},
  };
  for (const OutcomeCase& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    h.Queue(c.queue, c.mode);
    h.desktop.titles.assign(c.titles.begin(), c.titles.end());
    h.fake.messages.answers.assign(c.answers.begin(), c.answers.end());
    if (c.starts_fail_after_first_keys) {
      h.desktop.on_keys = [&h](const platform::fake::KeysSent&) {
        h.fake.processes.start_error = Error{ErrorKind::kNotFound, "gone"};
      };
    }

    EXPECT_EQ(h.Run(), c.status);

    EXPECT_EQ(Trace(h.fake.log), Join({kVolumeOn, c.trace, kVolumeOff}));
  }
}

TEST(DriveEditorTest, EditorThatCannotStartEndsTheRunAfterTheMessage) {
  Harness h;
  h.Queue({"A1"}, EditorMode::kHide);
  h.fake.processes.start_error = Error{ErrorKind::kNotFound, "missing"};
  EXPECT_EQ(h.Run(), EditorOutcome::kIncomplete);
  EXPECT_EQ(Trace(h.fake.log), Join({kVolumeOn, kStartHidden, kNotLoaded, kVolumeOff}));
  EXPECT_EQ(EventsOf<MessageShown>(h.fake.log), std::vector<MessageShown>{kNotLoadedBox});
  EXPECT_EQ(h.Setting("edigraf-edit", "PincoPalla"), "ABC");
  EXPECT_EQ(h.Setting("VEXA", "LastUp"), "0");
}

// Which queued programs were saved, for the outcome of each: the failed ones not, also when a
// later pass saves the others, and none after the first failure when the answer is No.
TEST(DriveEditorTest, SaysWhichProgramsWereSaved) {
  struct Case {
    const char* name;
    std::vector<std::string> titles;
    std::vector<int> answers;
    std::vector<bool> saved;
  };
  const Case cases[] = {
      {"all pass", {"Program A1", "Program B2", "Program C3"}, {}, {true, true, true}},
      {"the middle fails, Yes",
       {"Program A1", "x", "Program C3"},
       {kAnswerYes},
       {true, false, true}},
      {"the middle fails, No", {"Program A1", "x"}, {kAnswerNo}, {true, false, false}},
      {"the first and the middle fail, Yes each time",
       {"x", "y", "Program C3"},
       {kAnswerYes, kAnswerYes},
       {false, false, true}},
      {"the last fails", {"Program A1", "Program B2", "x"}, {}, {true, true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    h.Queue({"A1", "B2", "C3"}, EditorMode::kShow);
    h.desktop.titles.assign(c.titles.begin(), c.titles.end());
    h.fake.messages.answers.assign(c.answers.begin(), c.answers.end());
    const EditorServices services{h.desktop,       h.fake.processes, h.fake.clock,
                                  h.fake.messages, h.volume,         h.fake.stop};
    const EditorResult result =
        DriveEditor(services, h.settings, "C:\\Winner90\\", h.queue, h.editor_mode);
    EXPECT_EQ(result.saved, c.saved);
    const bool all = std::find(c.saved.begin(), c.saved.end(), false) == c.saved.end();
    EXPECT_EQ(result.outcome, all ? EditorOutcome::kAllSaved : EditorOutcome::kIncomplete);
  }
}

TEST(DriveEditorTest, EmptyQueueTouchesNothing) {
  Harness h;
  h.Queue({}, EditorMode::kHide);
  h.fake.log.clear();
  EXPECT_EQ(h.Run(), EditorOutcome::kAllSaved);
  EXPECT_TRUE(h.fake.log.empty());
  EXPECT_EQ(h.fake.files.Get(kIni), kIniText);
}

// The whole dialogue of a hidden run that recovers: every keystroke with its wait, every
// pause, the settings writes and the volume, in order.
TEST(DriveEditorTest, HiddenRecoveryRunsInExactOrder) {
  Harness h;
  h.Queue({"3BRACKET"}, EditorMode::kHide);
  h.fake.files.Put(kIni, "[VEXA]\r\nLastUp=3\r\n[edigraf-edit]\r\nPincoPalla=ABC\r\n");
  h.desktop.titles = {"Edigraf", "Edigraf - Program 3BRACKET"};
  std::vector<std::string> settings_during_keys;
  h.desktop.on_keys = [&](const platform::fake::KeysSent&) {
    settings_during_keys.push_back(h.Setting("edigraf-edit", "PincoPalla").value_or("-") + "/" +
                                   h.Setting("edigraf-exec", "Exec").value_or("-") + "/" +
                                   h.Setting("VEXA", "SavedPincoPalla").value_or("-"));
  };
  h.fake.log.clear();

  EXPECT_EQ(h.Run(), EditorOutcome::kAllSaved);

  Steps trace;
  for (const Event& e : h.fake.log) {
    const auto* file = std::get_if<FileCalled>(&e);
    if (file == nullptr || file->call != FileCall::kRead) trace.push_back(e);
  }
  const Event ini = FileCalled{FileCall::kReplace, "C:\\WINNER90\\TPA.INI"};
  const Event second = platform::fake::Slept{milliseconds(1000)};
  const Event open_keys = KeysSent{"^oYN+{TAB}3BRACKET", true};
  const Event mixer_mute = platform::fake::MixerSet{platform::Mute::kOn};
  const Event mixer_unmute = platform::fake::MixerSet{platform::Mute::kOff};
  const Steps expected = {ini,  // PincoPalla kept as SavedPincoPalla
                          ini,  // PincoPalla blanked
                          ini,  // Exec "0"
                          PropertyPut{kVolumeMutedDispId, true},
                          mixer_mute,
                          PropertyPut{kVolumeEnabledDispId, true},
                          kStartedHidden,
                          second,
                          platform::fake::ProcessFocused{4001, milliseconds(5000)},
                          second,  // the start delay, by the second
                          second,
                          second,
                          open_keys,
                          kEnter,
                          kEnter,
                          platform::fake::Slept{milliseconds(100)},
                          platform::fake::TitleRead{"Edigraf"},
                          PropertyPut{kVolumeMutedDispId, false},
                          mixer_unmute,
                          PropertyPut{kVolumeEnabledDispId, false},
                          platform::fake::Slept{milliseconds(500)},
                          kEnter,
                          kEnter,
                          KeysSent{"+{TAB}", false},
                          kEnter,
                          KeysSent{"%{F4}", true},
                          EventsProcessed{},
                          kStartedShown,
                          second,
                          platform::fake::ProcessFocused{4002, milliseconds(5000)},
                          second,
                          second,
                          second,
                          open_keys,
                          kEnter,
                          kEnter,
                          platform::fake::Slept{milliseconds(100)},
                          platform::fake::TitleRead{"Edigraf - Program 3BRACKET"},
                          KeysSent{"^s", true},
                          KeysSent{"N", true},
                          KeysSent{"%{F4}", true},
                          EventsProcessed{},
                          ini,  // PincoPalla put back
                          ini,  // SavedPincoPalla removed
                          ini,  // LastUp "0"
                          platform::fake::Slept{milliseconds(300)},
                          PropertyPut{kVolumeMutedDispId, false},
                          PropertyPut{kVolumeEnabledDispId, false}};
  EXPECT_EQ(trace, expected);
  for (const std::string& s : settings_during_keys) EXPECT_EQ(s, "/0/ABC");
  EXPECT_EQ(h.fake.files.Get(kIni),
            "[VEXA]\r\nLastUp=0\r\n[edigraf-edit]\r\nPincoPalla=ABC\r\n[edigraf-exec]\r\n"
            "Exec=0\r\n");
  EXPECT_EQ(h.mixer.state, platform::Mute::kOff);
}

struct TitleCase {
  std::string title;
  bool passes;
};

TEST(DriveEditorTest, TitleCheckLooksForProgramInTheFirst79Characters) {
  const TitleCase cases[] = {
      {"Program", true},
      {"Edigraf - Program 3BRACKET", true},
      {std::string(72, 'x') + "Program", true},  // ends at the 79th character
      {std::string(73, 'x') + "Program", false},
      {std::string(100, 'x') + "Program", false},
      {"program 3bracket", false},
      {"PROGRAM", false},
      {"Progra", false},
      {"", false},
  };
  for (const TitleCase& c : cases) {
    SCOPED_TRACE(c.title);
    Harness h;
    h.Queue({"A1"}, EditorMode::kShow);
    h.desktop.front_title = c.title;
    EXPECT_EQ(h.Run(), c.passes ? EditorOutcome::kAllSaved : EditorOutcome::kIncomplete);
    EXPECT_EQ(h.desktop.sent.size(), c.passes ? 6u : 3u);
  }
}

struct PincoPallaCase {
  const char* name;
  std::optional<std::string> before;  // the key's value; missing when empty
  std::string section_after;          // the edigraf-edit section after the run
};

TEST(DriveEditorTest, PutsPincoPallaBackAsItWas) {
  const std::string long_value(100, 'L');
  const PincoPallaCase cases[] = {
      {"a value", "C:\\X\\Y.PRG", "[edigraf-edit]\r\nPincoPalla=C:\\X\\Y.PRG\r\n"},
      {"an empty value", "", "[edigraf-edit]\r\nPincoPalla=\r\n"},
      {"a value longer than 79 characters", long_value,
       "[edigraf-edit]\r\nPincoPalla=" + long_value + "\r\n"},
      {"the text END.-", "END.-", "[edigraf-edit]\r\nPincoPalla=END.-\r\n"},
      {"a missing key", std::nullopt, "[edigraf-edit]\r\nOther=1\r\n"},
  };
  for (const PincoPallaCase& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    h.Queue({"A1"}, EditorMode::kShow);
    h.desktop.front_title = "Program A1";
    std::string section = "[edigraf-edit]\r\n";
    if (c.before) section += "PincoPalla=" + *c.before + "\r\n";
    section += "Other=1\r\n";
    h.fake.files.Put(kIni, "[VEXA]\r\nLastUp=2\r\n" + section);
    std::string expected_section = c.section_after;
    if (c.before) expected_section += "Other=1\r\n";

    EXPECT_EQ(h.Run(), EditorOutcome::kAllSaved);

    EXPECT_EQ(h.fake.files.Get(kIni),
              "[VEXA]\r\nLastUp=0\r\n" + expected_section + "[edigraf-exec]\r\nExec=0\r\n");
  }
}

struct DelayCase {
  std::string setting;
  double seconds_since_midnight;
  float delay;
};

TEST(DriveEditorTest, StartDelayIsNoPauseUnlessItIsAUsableNumber) {
  const DelayCase cases[] = {
      {"3", 12 * 3600.0, 3.0f},
      {"2.5", 12 * 3600.0, 2.5f},
      {" 4 seconds", 12 * 3600.0, 4.0f},
      {"3", 3.0, 3.0f},
      {"3", 2.5, 0.0f},  // later than the time of day
      {"", 12 * 3600.0, 0.0f},
      {"T", 12 * 3600.0, 0.0f},
      {"-5", 12 * 3600.0, 0.0f},
      {"-1e999", 12 * 3600.0, 0.0f},
      {"1e999", 12 * 3600.0, 0.0f},
      {"1e30", 1e31, 0.0f},
      {"3000000", 3e6, 0.0f},  // more milliseconds than a pause can take
  };
  for (const DelayCase& c : cases) {
    EXPECT_EQ(StartDelayFromSetting(c.setting, c.seconds_since_midnight), c.delay)
        << "\"" << c.setting << "\" at " << c.seconds_since_midnight;
  }
}

TEST(DriveEditorTest, NegativeStartDelayNeverStopsTheRun) {
  Harness h;
  h.Queue({"A1"}, EditorMode::kShow);
  h.fake.files.Put(kIni, "[VEXA]\r\nLastUp=-5\r\n");
  h.desktop.front_title = "Program A1";
  EXPECT_EQ(h.Run(), EditorOutcome::kAllSaved);
  EXPECT_EQ(
      EventsOf<Slept>(h.fake.log),
      (std::vector<Slept>{
          {milliseconds(1000)}, {milliseconds(0)}, {milliseconds(100)}, {milliseconds(300)}}));
  EXPECT_EQ(h.Setting("VEXA", "LastUp"), "0");
}

// Whatever stops the run in the middle, the settings and the volume are put back, the volume
// last, and the operator is told why.
TEST(DriveEditorTest, ErrorInTheMiddlePutsEverythingBack) {
  struct ErrorCase {
    const char* name;
    std::string id;
    bool desktop_fails;
    std::string reason;
  };
  const ErrorCase cases[] = {
      {"keys cannot be sent", "A1", true, "no keyboard"},
      {"an identifier no key can type", std::string("A\0B", 3), false, "character code 0"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    h.Queue({c.id}, EditorMode::kHide);
    h.fake.files.Put(kIni, "[VEXA]\r\nLastUp=2\r\n[edigraf-edit]\r\nPincoPalla=ABC\r\n");
    if (c.desktop_fails) {
      h.desktop.send_error = Error{ErrorKind::kUnavailable, "no keyboard"};
    }
    EXPECT_EQ(h.Run(), EditorOutcome::kIncomplete);
    const platform::fake::EventLog log = h.fake.log;  // before the checks read the settings

    EXPECT_EQ(h.Setting("edigraf-edit", "PincoPalla"), "ABC");
    EXPECT_EQ(h.Setting("VEXA", "LastUp"), "0");
    EXPECT_EQ(h.mixer.state, platform::Mute::kOff);
    // The volume goes off last; then the operator is told.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], Event(PropertyPut{kVolumeEnabledDispId, false}));
    const auto* told = std::get_if<MessageShown>(&log.back());
    ASSERT_NE(told, nullptr) << platform::fake::Describe(log.back());
    EXPECT_EQ(told->caption, "Vexa");
    EXPECT_TRUE(told->text.starts_with("The editor run was stopped: ")) << told->text;
    EXPECT_NE(told->text.find(c.reason), std::string::npos) << told->text;
    const std::vector<MessageShown> shown = EventsOf<MessageShown>(log);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].style, platform::box::kCritical);
    EXPECT_TRUE(h.desktop.sent.empty());
  }
}

// A run in which a request to stop comes at a chosen step: each keystroke sent, each sleep, each
// look at the editor's end counts as one, from 1 in the order they happen; 0 means never.
struct StopRun {
  Harness h;
  int steps = 0;                 // the steps seen
  int stop_at = 0;               // the step at which the request comes
  std::size_t keys_at_stop = 0;  // the keystrokes sent by then
  EditorOutcome outcome = EditorOutcome::kAllSaved;

  // scenario 0: shown, one program, passes. 1: hidden with a start delay of 2 seconds, the
  // first title check fails, the recovery keys close the editor, a second pass saves.
  StopRun(int scenario, int stop_at_step) : stop_at(stop_at_step) {
    h.Queue({"A1"}, scenario == 0 ? EditorMode::kShow : EditorMode::kHide);
    h.fake.files.Put(kIni, scenario == 0
                               ? std::string(kIniText)
                               : "[VEXA]\r\nLastUp=2\r\n[edigraf-edit]\r\nPincoPalla=ABC\r\n");
    if (scenario == 0) h.desktop.front_title = "Program A1";
    if (scenario == 1) h.desktop.titles = {"Edigraf", "Program A1"};
    h.fake.processes.running_polls = 2;  // the editor ends at the third look
    h.desktop.on_keys = [this](const platform::fake::KeysSent&) { Step(); };
    h.fake.clock.on_sleep = [this](std::chrono::milliseconds) { Step(); };
    h.fake.processes.on_wait = [this](std::uint64_t) { Step(); };
  }
  void Step() {
    if (++steps != stop_at) return;
    h.fake.stop.requested = true;
    keys_at_stop = h.desktop.sent.size();
  }
  void Go() { outcome = h.Run(); }
};

// A request to stop at any step of the run ends it at the next check: no keystroke after it,
// PincoPalla as it was and its saved copy gone, LastUp "0", the volume off last, nothing shown.
TEST(DriveEditorTest, RequestToStopAtEveryStepPutsTheSettingsBack) {
  for (int scenario : {0, 1}) {
    StopRun clean(scenario, 0);
    clean.Go();
    ASSERT_EQ(clean.outcome, EditorOutcome::kAllSaved);
    // The steps up to the look that sees the editor's end; after it comes only the clean-up.
    int last_look = 0;
    {
      StopRun probe(scenario, 0);
      probe.h.fake.processes.on_wait = [&probe, &last_look](std::uint64_t) {
        last_look = ++probe.steps;
      };
      probe.Go();
    }
    ASSERT_GT(last_look, 5);
    for (int k = 1; k <= last_look; ++k) {
      SCOPED_TRACE("scenario " + std::to_string(scenario) + ", stop at step " + std::to_string(k));
      StopRun run(scenario, k);
      run.Go();
      // The volume off last.
      EXPECT_EQ(run.h.fake.log.back(), Event(PropertyPut{kVolumeEnabledDispId, false}));
      // A request that comes at the look which sees the editor's end finds the run done.
      EXPECT_EQ(run.outcome, k == last_look ? EditorOutcome::kAllSaved : EditorOutcome::kStopped);
      if (k < last_look) {
        EXPECT_EQ(run.h.desktop.sent.size(), run.keys_at_stop);
      }
      EXPECT_EQ(run.h.Setting("edigraf-edit", "PincoPalla"), "ABC");
      EXPECT_EQ(run.h.Setting("VEXA", "SavedPincoPalla"), std::nullopt);
      EXPECT_EQ(run.h.Setting("VEXA", "LastUp"), "0");
      EXPECT_EQ(run.h.mixer.state, platform::Mute::kOff);
      EXPECT_TRUE(EventsOf<MessageShown>(run.h.fake.log).empty());
    }
  }
}

TEST(DriveEditorTest, RequestToStopBeforeTheRunChangesNothing) {
  Harness h;
  h.Queue({"A1"}, EditorMode::kShow);
  h.fake.stop.requested = true;
  EXPECT_EQ(h.Run(), EditorOutcome::kStopped);
  EXPECT_EQ(h.fake.files.Get(kIni), kIniText);
  EXPECT_TRUE(EventsOf<ProcessStarted>(h.fake.log).empty());
  EXPECT_TRUE(std::none_of(h.fake.log.begin(), h.fake.log.end(), platform::fake::Is<PropertyPut>));
}

// A long start delay is slept by the second, so a request to stop ends it early.
TEST(DriveEditorTest, RequestToStopCutsTheStartDelayShort) {
  Harness h;
  h.Queue({"A1"}, EditorMode::kShow);
  h.fake.files.Put(kIni, "[VEXA]\r\nLastUp=9\r\n[edigraf-edit]\r\nPincoPalla=ABC\r\n");
  int delay_seconds = 0;
  h.fake.clock.on_sleep = [&](std::chrono::milliseconds slept) {
    // The start pause of one second, then the delay's seconds: stop after the delay's third.
    if (slept.count() == 1000 && ++delay_seconds == 4) h.fake.stop.requested = true;
  };
  EXPECT_EQ(h.Run(), EditorOutcome::kStopped);
  EXPECT_EQ(EventsOf<Slept>(h.fake.log), (std::vector<Slept>{{milliseconds(1000)},
                                                             {milliseconds(1000)},
                                                             {milliseconds(1000)},
                                                             {milliseconds(1000)},
                                                             {milliseconds(300)}}));
  EXPECT_TRUE(h.desktop.sent.empty());
  EXPECT_EQ(h.Setting("edigraf-edit", "PincoPalla"), "ABC");
}

struct LeftOverCase {
  const char* name;
  std::string left;                   // the SavedPincoPalla line a run that did not end left
  std::optional<std::string> before;  // PincoPalla as that run left it (blank)
  std::optional<std::string> after;   // PincoPalla after the next run
};

// A run that did not end (killed, the power gone) left PincoPalla blank and its value in
// SavedPincoPalla: the next run puts that value back first and keeps it as the value to put
// back, never the blank; afterwards SavedPincoPalla is gone.
TEST(DriveEditorTest, LeftOverSavedPincoPallaIsPutBackByTheNextRun) {
  const LeftOverCase cases[] = {
      {"a value", "SavedPincoPalla=\"RULER;GRID\"", "", "RULER;GRID"},
      {"a value with a blank and quotes", "SavedPincoPalla=\"A \"B\"\"", "", "A \"B\""},
      {"an empty value", "SavedPincoPalla=\"\"", "", ""},
      {"a missing key", "SavedPincoPalla=END.-", "", std::nullopt},
      {"a missing key, PincoPalla missing too", "SavedPincoPalla=END.-", std::nullopt,
       std::nullopt},
      {"a value without quotes (written by hand)", "SavedPincoPalla=XY", "", "XY"},
  };
  for (bool restore_fails : {false, true}) {
    for (const LeftOverCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (restore_fails ? ", first write fails" : ""));
      Harness h;
      std::string ini = "[VEXA]\r\nLastUp=0\r\n" + c.left + "\r\n[edigraf-edit]\r\n";
      if (c.before) ini += "PincoPalla=" + *c.before + "\r\n";
      h.fake.files.Put(kIni, ini + "Other=1\r\n");
      h.Queue({"A1"}, EditorMode::kShow);
      h.desktop.front_title = "Program A1";
      platform::fake::FaultyFileSystem faulty(h.fake.files);
      // The first write, putting the left-over value back, fails: the run must still take the
      // saved value, not the blank, as the one to put back, and keep it saved meanwhile.
      if (restore_fails) faulty.InterruptAt(1, platform::fake::Interruption::kFail);
      std::vector<std::optional<std::string>> saved_seen;
      faulty.AfterEachPoint([&](int) {
        saved_seen.push_back(
            platform::ReadProfileValue(h.fake.files, kIni, "VEXA", "SavedPincoPalla"));
      });
      HostSettings settings(faulty, kIni);
      const EditorServices services{h.desktop,       h.fake.processes, h.fake.clock,
                                    h.fake.messages, h.volume,         h.fake.stop};
      EXPECT_EQ(
          DriveEditor(services, settings, "C:\\Winner90\\", h.queue, EditorMode::kShow).outcome,
          EditorOutcome::kAllSaved);
      EXPECT_EQ(h.Setting("edigraf-edit", "PincoPalla"), c.after);
      EXPECT_EQ(h.Setting("VEXA", "SavedPincoPalla"), std::nullopt);
      EXPECT_EQ(h.Setting("edigraf-edit", "Other"), "1");
      // Until its removal at the end, SavedPincoPalla held the left-over value all along.
      ASSERT_GE(saved_seen.size(), 2u);
      for (std::size_t i = 0; i + 1 < saved_seen.size(); ++i) {
        if (saved_seen[i]) {
          EXPECT_EQ(saved_seen[i],
                    platform::FindProfileValue("[VEXA]\r\n" + c.left, "VEXA", "SavedPincoPalla"));
        }
      }
    }
  }
}

// Killed at any write of the run (as by kill -9 or a power cut: the file system dies there), the
// next start puts PincoPalla back as it was before the killed run and removes its saved copy.
TEST(DriveEditorTest, RunKilledAtAnyWriteLeavesWhatTheNextStartPutsBack) {
  const std::optional<std::string> befores[] = {"RULER;GRID", "", "END.-", std::nullopt};
  for (const std::optional<std::string>& before : befores) {
    std::string ini = "[edigraf-edit]\r\n";
    if (before) ini += "PincoPalla=" + *before + "\r\n";
    ini += "Other=1\r\n";
    int writes = 0;
    {
      Harness clean;
      clean.fake.files.Put(kIni, ini);
      platform::fake::FaultyFileSystem counter(clean.fake.files);
      HostSettings settings(counter, kIni);
      clean.Queue({"A1"}, EditorMode::kShow);
      clean.desktop.front_title = "Program A1";
      const EditorServices services{clean.desktop,       clean.fake.processes, clean.fake.clock,
                                    clean.fake.messages, clean.volume,         clean.fake.stop};
      ASSERT_EQ(
          DriveEditor(services, settings, "C:\\Winner90\\", clean.queue, EditorMode::kShow).outcome,
          EditorOutcome::kAllSaved);
      writes = counter.points();
    }
    // Saved, blanked and put back (unless blank already), Exec, saved removed, LastUp.
    ASSERT_GE(writes, 4);
    for (int k = 1; k <= writes; ++k) {
      SCOPED_TRACE("PincoPalla " + before.value_or("missing") + ", killed at write " +
                   std::to_string(k));
      Harness h;
      h.fake.files.Put(kIni, ini);
      h.Queue({"A1"}, EditorMode::kShow);
      h.desktop.front_title = "Program A1";
      platform::fake::FaultyFileSystem faulty(h.fake.files);
      faulty.InterruptAt(k, platform::fake::Interruption::kCrash);
      HostSettings settings(faulty, kIni);
      const EditorServices services{h.desktop,       h.fake.processes, h.fake.clock,
                                    h.fake.messages, h.volume,         h.fake.stop};
      try {
        (void)DriveEditor(services, settings, "C:\\Winner90\\", h.queue, EditorMode::kShow);
      } catch (const platform::fake::SimulatedCrash&) {
        // The process died here.
      }
      ASSERT_TRUE(faulty.crashed());

      // The next start of the program, on the files as the killed run left them.
      EXPECT_TRUE(RestoreSavedEditorSettings(h.settings).ok());
      const std::optional<std::string> after = h.Setting("edigraf-edit", "PincoPalla");
      if (before == NotFoundMarker) {
        // Kept as the marker of a missing key: put back as the key the host reads it as.
        EXPECT_TRUE(after == before || after == std::nullopt) << after.value_or("missing");
      } else {
        EXPECT_EQ(after, before);
      }
      EXPECT_EQ(h.Setting("VEXA", "SavedPincoPalla"), std::nullopt);
      EXPECT_EQ(h.Setting("edigraf-edit", "Other"), "1");
    }
  }
}

}  // namespace
}  // namespace vexa
