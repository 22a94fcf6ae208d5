#include "editor/editor_run.h"

namespace vexa {

ExitStatus DriveEditor(Context& ctx) {
  // The keystroke dialogue with the host editor is not part of this build yet: the queued
  // programs are indexed and stay queued.
  (void)ctx;
  return kExitOk;
}

}  // namespace vexa
