#pragma once
// The three editor-mode options of the main window: which one is selected, and the
// change handler that stores every selection. The model exists in every start-up form; the
// main window shows it when there is one.

#include <functional>
#include <optional>

namespace vexa {

inline constexpr int kEditorModeShow = 0;
inline constexpr int kEditorModeHide = 1;
inline constexpr int kEditorModeShowAndPause = 2;
inline constexpr int kEditorModeCount = 3;

class EditorModeOptions {
 public:
  using ChangeHandler = std::function<void(int index)>;

  // Called with the index of every option that becomes selected, also by the program.
  void SetChangeHandler(ChangeHandler handler) { handler_ = std::move(handler); }

  // Called first at every selection, to show it: the main window while it exists. Empty when
  // no window shows the options.
  void SetView(ChangeHandler view) { view_ = std::move(view); }

  // Selects option index (0..2), clears the others, shows it and runs the change handler.
  void Select(int index);
  // The selected option's index, or nullopt when none is selected.
  std::optional<int> Selected() const { return selected_; }

 private:
  std::optional<int> selected_;
  ChangeHandler handler_;
  ChangeHandler view_;
};

}  // namespace vexa
