#include "ui/interactive_start.h"

#include "app/exit_status.h"
#include "app/startup.h"

namespace vexa {

int RunInteractiveStart(Context& ctx) {
  // The windows are not part of this build yet; the editor mode was restored and stored
  // already, so the settings file is as an interactive start leaves it.
  ctx.platform.messages.Show("The main window is not available yet.", ProgramTitle,
                             platform::box::kExclamation);
  return kExitFailure;
}

}  // namespace vexa
