#include "ui/editor_mode_options.h"

#include <cassert>

namespace vexa {

void EditorModeOptions::Select(int index) {
  assert(index >= 0 && index < kEditorModeCount);
  selected_ = index;
  if (view_) view_(index);
  if (handler_) handler_(index);
}

}  // namespace vexa
