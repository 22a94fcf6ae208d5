/*
 * Records the chosen mode before calling the view and then the change handler, so both already see
 * it in Selected().
 */
#include "ui/editor_mode_options.h"

#include <cassert>

namespace vexa {

void EditorModeOptions::Select(EditorMode mode) {
  assert(mode != EditorMode::kNoneSelected);
  selected_ = mode;
  if (view_) view_(mode);
  if (handler_) handler_(mode);
}

}  // namespace vexa
