#pragma once
// The three editor-mode options of the main window: which one is selected, and the
// change handler that stores every selection. The model exists in every start-up form; the
// main window shows it when there is one.

#include <functional>
#include <optional>

#include "editor/editor_mode.h"

namespace vexa {

class EditorModeOptions {
 public:
  using ChangeHandler = std::function<void(EditorMode mode)>;

  // Called with the mode of every option that becomes selected, also by the program.
  void SetChangeHandler(ChangeHandler handler) { handler_ = std::move(handler); }

  // Called first at every selection, to show it: the main window while it exists. Empty when
  // no window shows the options.
  void SetView(ChangeHandler view) { view_ = std::move(view); }

  // Selects the option of mode (one of kEditorModeOptions), clears the others, shows it and runs
  // the change handler.
  void Select(EditorMode mode);
  // The selected option's mode, or nullopt when none is selected.
  std::optional<EditorMode> Selected() const { return selected_; }

 private:
  std::optional<EditorMode> selected_;
  ChangeHandler handler_;
  ChangeHandler view_;
};

}  // namespace vexa
