// The interactive start of the Windows build until its own windows are drawn: the About box's
// text in a message box, then each editor mode offered in turn as a Yes/No question; the first
// one answered Yes is selected (and so stored, as the main window's choice is). Message boxes
// are the platform's, so nothing here calls the system itself.

#include <array>
#include <optional>
#include <string>

#include "base/program_title.h"
#include "ui/interactive_start.h"

namespace vexa {
namespace {

constexpr std::array<const char*, kEditorModeCount> kModeNames = {
    "Show Winner90 Editor", "Hide Winner90 Editor", "Show Winner90 Editor and pause"};

std::string FullVersion() {
  return "Version " + std::to_string(VEXA_VERSION_MAJOR) + "." +
         std::to_string(VEXA_VERSION_MINOR) + "." + std::to_string(VEXA_VERSION_PATCH);
}

std::string AboutText() {
  return std::string(ProgramTitle) + "\n" + FullVersion() +
         "\n\nG-code import for Winner90\n\n"
         "Warning: this program is protected by copyright law. Unauthorised reproduction or "
         "distribution of this program, or of any part of it, may bring civil and criminal "
         "penalties.";
}

}  // namespace

InteractiveOutcome RunInteractiveStart(EditorModeOptions& options, const SysInfoServices& services,
                                       platform::DisplayProbe& display) {
  if (Status shown = display.Check(); !shown.ok()) {
    services.messages.Show("The window cannot be shown: " + shown.error().reason, ProgramTitle,
                           platform::box::kCritical);
    return InteractiveOutcome::kNoWindows;
  }
  services.messages.Show(AboutText(), "About " + std::string(ProgramTitle),
                         platform::box::kOkOnly | platform::box::kInformation);
  const std::optional<int> selected = options.Selected();
  const std::string current =
      selected ? std::string("Selected now: ") + kModeNames[static_cast<std::size_t>(*selected)]
               : std::string("No editor mode is selected.");
  for (int index = 0; index < kEditorModeCount; ++index) {
    const int answer =
        services.messages.Show(current + "\n\n" + kModeNames[static_cast<std::size_t>(index)] + "?",
                               ProgramTitle, platform::box::kYesNo | platform::box::kQuestion);
    if (answer == platform::box::kAnswerYes) {
      options.Select(index);
      break;
    }
  }
  return InteractiveOutcome::kClosed;
}

}  // namespace vexa
