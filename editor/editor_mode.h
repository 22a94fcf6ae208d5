#pragma once
// How the host editor is shown during the editor run. The numbers are the ones stored as HideW90
// of [VEXA] and the indices of the main window's options.

#include <array>
#include <string>
#include <string_view>

namespace vexa {

enum class EditorMode : int {
  kShow = 0,          // "Show Winner90 Editor": shown, closed after a full pass
  kHide = 1,          // "Hide Winner90 Editor": hidden, closed after a full pass
  kShowAndPause = 2,  // "Show Winner90 Editor and pause": shown, left open for the operator
  kNoneSelected = 3,  // no option selected: shown and left open, as kShowAndPause
};

// The modes that an option stands for, in the order of their indices.
inline constexpr std::array<EditorMode, 3> kEditorModeOptions = {
    EditorMode::kShow, EditorMode::kHide, EditorMode::kShowAndPause};

// The option index of a selectable mode (0..2).
constexpr std::size_t OptionIndex(EditorMode mode) { return static_cast<std::size_t>(mode); }

// The stored text of a mode: one blank, then the digit (" 2").
std::string EditorModeSettingText(EditorMode mode);
// The mode that a stored text names: its leading number, to the nearest whole number (halves to
// the even one); kShow for a text that names no option (missing, not a number, out of range).
EditorMode EditorModeFromSetting(std::string_view text);

// The editor is started hidden.
constexpr bool StartsHidden(EditorMode mode) { return mode == EditorMode::kHide; }
// After a full pass the run closes the editor itself (Alt+F4).
constexpr bool ClosesAfterFullPass(EditorMode mode) {
  return mode == EditorMode::kShow || mode == EditorMode::kHide;
}

}  // namespace vexa
