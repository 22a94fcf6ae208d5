#include "editor/editor_run.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "base/numbers.h"
#include "base/program_title.h"
#include "editor/editor_process.h"
#include "platform/key_notation.h"
#include "platform/message_box.h"

namespace vexa {
namespace {

constexpr std::string_view kEditSection = "edigraf-edit";
constexpr std::string_view kPincoPalla = "PincoPalla";
constexpr std::string_view kOwnSection = "VEXA";
constexpr std::string_view kLastUp = "LastUp";
// PincoPalla's value while the run has it blank, for a run of the program after one that did
// not end.
constexpr std::string_view kSavedPincoPalla = "SavedPincoPalla";
constexpr std::string_view kEditorFile = "Edigraf.exe";
// The title check sees what an 80-character buffer holds of the title.
constexpr std::size_t kTitleReadLimit = 79;
constexpr std::string_view kTitleMark = "Program";
// The longest pause that fits a signed 32-bit count of milliseconds.
constexpr double kLongestPauseSeconds = 2147483.0;

// Keystrokes of the dialogue with the editor.
constexpr std::string_view kOpenKeys = "\x0fYN+{TAB}";  // Ctrl+O, Y, N, Shift+Tab; the id
constexpr std::string_view kEnterKey = "\r";
constexpr std::string_view kSaveKey = "\x13";  // Ctrl+S
constexpr std::string_view kNoKey = "N";
constexpr std::string_view kCloseKeys = "%{F4}";
constexpr std::string_view kBackKeys = "+{TAB}";

// SavedPincoPalla's text for PincoPalla's value: the value in double quotes (which a read takes
// off again, and so keeps blanks and quotes of the value as they are), NotFoundMarker for a
// missing key.
std::string SavedText(const std::optional<std::string>& value) {
  return value ? "\"" + *value + "\"" : std::string(NotFoundMarker);
}

// PincoPalla's value from SavedPincoPalla's text (as read, without its quotes).
std::optional<std::string> SavedValue(std::string text) {
  if (text == NotFoundMarker) return std::nullopt;
  return text;
}

// Puts PincoPalla back to value and then removes SavedPincoPalla; the saved one stays when
// PincoPalla could not be written.
Status PutPincoPallaBack(const HostSettings& settings, const std::optional<std::string>& value) {
  std::optional<std::string_view> text;
  if (value) text = *value;
  if (Status put = settings.Set(kEditSection, kPincoPalla, text); !put.ok()) return put;
  return settings.Set(kOwnSection, kSavedPincoPalla, std::nullopt);
}

// The settings writes of a run that failed, for the one report at its end: each key with what
// was to be written, and the system's reason of the first failure.
class UnwrittenSettings {
 public:
  void Note(const Status& status, std::string what) {
    if (status.ok()) return;
    if (items_.empty()) reason_ = status.error().reason;
    items_.push_back(std::move(what));
  }
  bool empty() const { return items_.empty(); }
  const std::vector<std::string>& items() const { return items_; }
  const std::string& reason() const { return reason_; }

 private:
  std::vector<std::string> items_;
  std::string reason_;
};

// Puts back what the run changes, on every way out of it: PincoPalla as it was (a missing key
// missing again) and SavedPincoPalla removed, LastUp "0", and the volume properties off last.
// PincoPalla is put back only when the run kept its value (and so may have blanked it); a write
// that fails is noted.
class SettingsRestorer {
 public:
  SettingsRestorer(const EditorServices& services, const HostSettings& settings,
                   std::optional<std::string> saved, bool kept, UnwrittenSettings& unwritten)
      : services_(services),
        settings_(settings),
        saved_(std::move(saved)),
        kept_(kept),
        unwritten_(unwritten) {}
  SettingsRestorer(const SettingsRestorer&) = delete;
  SettingsRestorer& operator=(const SettingsRestorer&) = delete;
  ~SettingsRestorer() {
    try {
      if (kept_) {
        unwritten_.Note(PutPincoPallaBack(settings_, saved_),
                        "PincoPalla put back (its value stays in SavedPincoPalla of [VEXA], "
                        "which the next start of Vexa puts back)");
      }
      unwritten_.Note(settings_.WriteHostSetting(kOwnSection, kLastUp, "0"), "LastUp set to 0");
      (void)PauseSeconds(services_.clock, 0.3f);
      (void)SetVolumeProperties(services_.volume_switch, false);
    } catch (...) {
      // Nothing more can be put back; the run is ending anyway.
    }
  }

 private:
  const EditorServices& services_;
  const HostSettings& settings_;
  std::optional<std::string> saved_;
  bool kept_;
  UnwrittenSettings& unwritten_;
};

class EditorRun {
 public:
  EditorRun(const EditorServices& services, const HostSettings& settings, std::string_view host_dir,
            std::span<const std::string> queue, EditorMode editor_mode)
      : services_(services),
        settings_(settings),
        editor_path_(std::string(host_dir) + std::string(kEditorFile)),
        queue_(queue),
        RunEditorMode(editor_mode),
        saved_(queue.size(), false) {}

  EditorResult Run();

 private:
  EditorOutcome Drive();
  void ReportUnwritten();
  Status MakePasses();
  Status ProcessQueue(std::size_t& current);
  Status CloseOrRecover();
  bool AskToGoOn(std::size_t current);
  // An error that ends the run when a request to stop has come.
  Status CheckStop() {
    if (!services_.stop.Requested()) return {};
    stopped_ = true;
    return Error{ErrorKind::kOther, "a request to stop came"};
  }
  Status Send(std::string_view keys, bool wait) {
    if (Status s = CheckStop(); !s.ok()) return s;
    return platform::SendKeys(services_.desktop, keys, wait);
  }
  Status Pause(float seconds) { return PauseSeconds(services_.clock, seconds, services_.stop); }

  const EditorServices& services_;
  const HostSettings& settings_;
  const std::string editor_path_;
  std::span<const std::string> queue_;
  std::size_t start_ = 0;                        // the queue index where the next pass begins
  EditorMode RunEditorMode = EditorMode::kShow;  // the editor mode of the current pass
  bool check_failed_ = false;  // the last title check failed (kept across passes but where cleared)
  float StartDelay = 0.0f;     // pause after each start of the editor
  std::vector<bool> saved_;    // which queued programs had their save keystrokes typed
  bool stopped_ = false;       // a request to stop ended the run
  UnwrittenSettings unwritten_;
};

EditorResult EditorRun::Run() {
  const EditorOutcome outcome = Drive();
  ReportUnwritten();
  return {outcome, unwritten_.empty(), saved_};
}

EditorOutcome EditorRun::Drive() {
  if (queue_.empty()) return EditorOutcome::kAllSaved;
  if (services_.stop.Requested()) return EditorOutcome::kStopped;  // nothing changed yet
  Status failed;
  {
    // A value that a run which did not end left: put back first. When it cannot be, it is
    // still PincoPalla's value, not the blank that PincoPalla holds.
    (void)RestoreSavedEditorSettings(settings_);
    std::optional<std::string> left = settings_.Find(kOwnSection, kSavedPincoPalla);
    std::optional<std::string> old;
    bool kept = left.has_value();
    if (left) {
      old = SavedValue(std::move(*left));
    } else {
      old = settings_.Find(kEditSection, kPincoPalla);
      const Status saved = settings_.Set(kOwnSection, kSavedPincoPalla, SavedText(old));
      unwritten_.Note(saved, "SavedPincoPalla, so PincoPalla was not blanked");
      kept = saved.ok();
    }
    SettingsRestorer restorer(services_, settings_, std::move(old), kept, unwritten_);
    if (kept) {
      unwritten_.Note(settings_.WriteHostSetting(kEditSection, kPincoPalla, ""),
                      "PincoPalla blanked");
    }
    unwritten_.Note(settings_.WriteHostSetting("edigraf-exec", "Exec", "0"), "Exec set to 0");
    // A mixer that fails must not stop the import.
    (void)SetVolumeProperties(services_.volume_switch, true);
    StartDelay = StartDelayFromSetting(settings_.ReadHostSetting(kOwnSection, kLastUp),
                                       services_.clock.SecondsSinceMidnight());
    failed = MakePasses();
  }
  if (stopped_) return EditorOutcome::kStopped;
  if (!failed.ok()) {
    services_.messages.Show("The editor run was stopped: " + failed.error().reason, kProgramTitle,
                            platform::box::kCritical);
    return EditorOutcome::kIncomplete;
  }
  const bool all_saved = std::find(saved_.begin(), saved_.end(), false) == saved_.end();
  return all_saved ? EditorOutcome::kAllSaved : EditorOutcome::kIncomplete;
}

// One report of the settings writes that failed, naming each.
void EditorRun::ReportUnwritten() {
  if (unwritten_.empty()) return;
  std::string text = "These editor settings could not be written in " + settings_.Path() + ": ";
  for (std::size_t i = 0; i < unwritten_.items().size(); ++i) {
    text += (i == 0 ? "" : "; ") + unwritten_.items()[i];
  }
  text += ". " + unwritten_.reason();
  services_.messages.Show(text, kProgramTitle, platform::box::kExclamation);
}

// One pass after another until a pass ends the run; an error stops it at once.
Status EditorRun::MakePasses() {
  for (;;) {
    if (Status s = CheckStop(); !s.ok()) return s;
    EditorHandle editor = LaunchEditor(services_.processes, services_.clock, services_.messages,
                                       services_.desktop, editor_path_, RunEditorMode);
    if (!editor) return {};
    (void)Pause(StartDelay);  // always in range, see StartDelayFromSetting; a stop cuts it short
    std::size_t current = start_;
    if (Status s = ProcessQueue(current); !s.ok()) return s;
    if (Status s = CloseOrRecover(); !s.ok()) return s;
    if (!WaitForEditorExit(services_.desktop, editor, services_.stop)) return CheckStop();
    if (check_failed_ && current + 1 < queue_.size()) {
      if (Status s = CheckStop(); !s.ok()) return s;
      const bool go_on = AskToGoOn(current);
      if (Status s = CheckStop(); !s.ok()) return s;  // the question may have waited long
      if (!go_on) return {};
      start_ = current + 1;
    } else if (!check_failed_ || !StartsHidden(RunEditorMode)) {
      // Only a failure on the last program with the editor hidden makes a further pass.
      check_failed_ = false;
    }
    RunEditorMode = EditorMode::kShow;
    if (!check_failed_) return {};
  }
}

// Opens and saves the programs from the start index on; stops at the first failed check,
// leaving current at that program.
Status EditorRun::ProcessQueue(std::size_t& current) {
  for (current = start_; current < queue_.size(); ++current) {
    std::string open = std::string(kOpenKeys) + platform::EscapeKeyText(queue_[current]);
    for (std::string_view keys : {std::string_view(open), kEnterKey, kEnterKey}) {
      if (Status s = Send(keys, true); !s.ok()) return s;
    }
    (void)Pause(0.1f);
    std::string title = services_.desktop.FrontWindowTitle();
    if (title.size() > kTitleReadLimit) title.resize(kTitleReadLimit);
    if (title.find(kTitleMark) == std::string::npos) {
      check_failed_ = true;
      return {};
    }
    check_failed_ = false;
    for (std::string_view keys : {kSaveKey, kNoKey}) {
      if (Status s = Send(keys, true); !s.ok()) return s;
    }
    saved_[current] = true;
  }
  return {};
}

// After a full pass the editor is closed unless the mode keeps it open; after a failed check
// a hidden editor is closed by the recovery keystrokes.
Status EditorRun::CloseOrRecover() {
  if (!check_failed_ && ClosesAfterFullPass(RunEditorMode)) return Send(kCloseKeys, true);
  if (!check_failed_ || !StartsHidden(RunEditorMode)) return {};
  (void)SetVolumeProperties(services_.volume_switch, false);
  (void)Pause(0.5f);
  const std::pair<std::string_view, bool> recovery[] = {{kEnterKey, true},
                                                        {kEnterKey, true},
                                                        {kBackKeys, false},
                                                        {kEnterKey, true},
                                                        {kCloseKeys, true}};
  for (const auto& [keys, wait] : recovery) {
    if (Status s = Send(keys, wait); !s.ok()) return s;
  }
  return {};
}

bool EditorRun::AskToGoOn(std::size_t current) {
  std::string text = "Binary Processing was stopped at " + queue_[current] + "\r" +
                     "Do You Wish to Continue Processing?";
  int answer = services_.messages.Show(text, kProgramTitle,
                                       platform::box::kYesNo | platform::box::kQuestion);
  return answer != platform::box::kAnswerNo;
}

}  // namespace

Status RestoreSavedEditorSettings(const HostSettings& settings) {
  std::optional<std::string> left = settings.Find(kOwnSection, kSavedPincoPalla);
  if (!left) return {};
  return PutPincoPallaBack(settings, SavedValue(std::move(*left)));
}

float StartDelayFromSetting(std::string_view text, double seconds_since_midnight) {
  double value = LeadingNumber(text);
  if (!(value >= 0.0 && value <= kLongestPauseSeconds)) return 0.0f;  // also not a number
  auto delay = static_cast<float>(value);
  if (static_cast<float>(seconds_since_midnight) < delay) return 0.0f;
  return delay;
}

EditorResult DriveEditor(const EditorServices& services, const HostSettings& settings,
                         std::string_view host_dir, std::span<const std::string> queue,
                         EditorMode editor_mode) {
  return EditorRun(services, settings, host_dir, queue, editor_mode).Run();
}

}  // namespace vexa
