/*
 * Turns an editor mode into its stored digit and back; a text that rounds to 3 reads as kShow,
 * since kEditorModeOptions omits kNoneSelected.
 */
#include "editor/editor_mode.h"

#include <optional>

#include "base/numbers.h"

namespace vexa {

std::string EditorModeSettingText(EditorMode mode) {
  return " " + std::to_string(static_cast<int>(mode));
}

EditorMode EditorModeFromSetting(std::string_view text) {
  const std::optional<int> number = RoundHalfEven(LeadingNumber(text));
  for (EditorMode mode : kEditorModeOptions) {
    if (number == static_cast<int>(mode)) return mode;
  }
  return EditorMode::kShow;
}

}  // namespace vexa
