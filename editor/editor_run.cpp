#include "editor/editor_run.h"

#include <optional>
#include <string>
#include <vector>

#include "app/host_settings.h"
#include "app/startup.h"
#include "base/numbers.h"
#include "base/program_title.h"
#include "editor/editor_process.h"
#include "platform/key_notation.h"
#include "platform/message_box.h"
#include "platform/profile.h"

namespace vexa {
namespace {

constexpr std::string_view kEditSection = "edigraf-edit";
constexpr std::string_view kPincoPalla = "PincoPalla";
constexpr std::string_view kOwnSection = "VEXA";
constexpr std::string_view kLastUp = "LastUp";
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

// Puts back what the run changes, on every way out of it: PincoPalla as it was (a missing key
// missing again), LastUp "0", and the volume properties off last.
class SettingsRestorer {
 public:
  SettingsRestorer(Context& ctx, MVolume& volume, std::optional<std::string> saved)
      : ctx_(ctx), volume_(volume), saved_(std::move(saved)) {}
  SettingsRestorer(const SettingsRestorer&) = delete;
  SettingsRestorer& operator=(const SettingsRestorer&) = delete;
  ~SettingsRestorer() {
    try {
      std::optional<std::string_view> value;
      if (saved_) value = *saved_;
      (void)platform::WriteProfileValue(ctx_.platform.files, ctx_.HostIniPath, kEditSection,
                                        kPincoPalla, value);
      WriteHostSetting(ctx_, kOwnSection, kLastUp, "0");
      (void)PauseSeconds(ctx_, 0.3f);
      (void)SetVolumeProperties(volume_, false);
    } catch (...) {
      // Nothing more can be put back; the run is ending anyway.
    }
  }

 private:
  Context& ctx_;
  MVolume& volume_;
  std::optional<std::string> saved_;
};

class EditorRun {
 public:
  EditorRun(Context& ctx, platform::Desktop& desktop, MVolume& volume)
      : ctx_(ctx),
        desktop_(desktop),
        volume_(volume),
        upper_(ctx.ProgramQueue.size() - 1),
        saved_(ctx.ProgramQueue.size(), false) {}

  ExitStatus Run();

 private:
  Status MakePasses();
  Status ProcessQueue(std::size_t& current);
  Status CloseOrRecover();
  bool AskToGoOn(std::size_t current);
  bool AllSaved() const;
  Status Send(std::string_view keys, bool wait) { return platform::SendKeys(desktop_, keys, wait); }

  Context& ctx_;
  platform::Desktop& desktop_;
  MVolume& volume_;
  std::size_t upper_;        // last queue index to process
  std::size_t start_ = 1;    // where the next pass begins
  int RunEditorMode = 0;     // the editor mode of the current pass
  int failure_ = 0;          // 1 after a failed title check
  float StartDelay = 0.0f;   // pause after each start of the editor
  std::vector<bool> saved_;  // which queued programs had their save keystrokes typed
};

ExitStatus EditorRun::Run() {
  if (upper_ == 0) return kExitOk;
  RunEditorMode = SelectedEditorMode(ctx_);
  Status stopped;
  {
    SettingsRestorer restorer(ctx_, volume_,
                              platform::ReadProfileValue(ctx_.platform.files, ctx_.HostIniPath,
                                                         kEditSection, kPincoPalla));
    WriteHostSetting(ctx_, kEditSection, kPincoPalla, "");
    start_ = 1;
    WriteHostSetting(ctx_, "edigraf-exec", "Exec", "0");
    (void)SetVolumeProperties(volume_, true);  // a mixer that fails must not stop the import
    StartDelay = StartDelayFromSetting(ReadHostSetting(ctx_, kOwnSection, kLastUp),
                                       ctx_.platform.clock.SecondsSinceMidnight());
    stopped = MakePasses();
  }
  if (!stopped.ok()) {
    ctx_.platform.messages.Show("The editor run was stopped: " + stopped.error().reason,
                                ProgramTitle, platform::box::kCritical);
    return kExitEditorIncomplete;
  }
  return AllSaved() ? kExitOk : kExitEditorIncomplete;
}

// One pass after another until a pass ends the run; an error stops it at once.
Status EditorRun::MakePasses() {
  for (;;) {
    EditorHandle editor =
        LaunchEditor(ctx_, ctx_.HostDir + std::string(kEditorFile), RunEditorMode);
    if (!editor) return {};
    (void)PauseSeconds(ctx_, StartDelay);  // always in range, see StartDelayFromSetting
    std::size_t current = start_;
    if (Status s = ProcessQueue(current); !s.ok()) return s;
    if (Status s = CloseOrRecover(); !s.ok()) return s;
    WaitForEditorExit(desktop_, editor);
    if (failure_ > 0 && current < upper_) {
      if (!AskToGoOn(current)) return {};
      start_ = current + 1;
    } else if (failure_ == 0 || RunEditorMode != 1) {
      failure_ = 0;
    }
    RunEditorMode = 0;
    if (failure_ == 0) return {};
  }
}

// Opens and saves the programs from the start index on; stops at the first failed check,
// leaving current at that program.
Status EditorRun::ProcessQueue(std::size_t& current) {
  for (current = start_; current <= upper_; ++current) {
    std::string open = std::string(kOpenKeys) + platform::EscapeKeyText(ctx_.ProgramQueue[current]);
    for (std::string_view keys : {std::string_view(open), kEnterKey, kEnterKey}) {
      if (Status s = Send(keys, true); !s.ok()) return s;
    }
    (void)PauseSeconds(ctx_, 0.1f);
    std::string title = desktop_.FrontWindowTitle();
    if (title.size() > kTitleReadLimit) title.resize(kTitleReadLimit);
    if (title.find(kTitleMark) == std::string::npos) {
      failure_ = 1;
      return {};
    }
    failure_ = 0;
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
  if (failure_ == 0 && RunEditorMode < 2) return Send(kCloseKeys, true);
  if (failure_ != 1 || RunEditorMode != 1) return {};
  (void)SetVolumeProperties(volume_, false);
  (void)PauseSeconds(ctx_, 0.5f);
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
  std::string text = "Binary Processing was stopped at " + ctx_.ProgramQueue[current] + "\r" +
                     "Do You Wish to Continue Processing?";
  int answer = ctx_.platform.messages.Show(text, ProgramTitle,
                                           platform::box::kYesNo | platform::box::kQuestion);
  return answer != platform::box::kAnswerNo;
}

bool EditorRun::AllSaved() const {
  for (std::size_t i = 1; i <= upper_; ++i) {
    if (!saved_[i]) return false;
  }
  return true;
}

}  // namespace

float StartDelayFromSetting(std::string_view text, double seconds_since_midnight) {
  double value = LeadingNumber(text);
  if (!(value >= 0.0 && value <= kLongestPauseSeconds)) return 0.0f;  // also not a number
  auto delay = static_cast<float>(value);
  if (static_cast<float>(seconds_since_midnight) < delay) return 0.0f;
  return delay;
}

ExitStatus DriveEditor(Context& ctx, platform::Desktop& desktop, MVolume& MVolume1) {
  return EditorRun(ctx, desktop, MVolume1).Run();
}

ExitStatus DriveEditor(Context& ctx) {
  MVolume MVolume1(ctx.platform.volume);
  return DriveEditor(ctx, ctx.platform.desktop, MVolume1);
}

}  // namespace vexa
