#include "ui/duplicate_instance.h"

#include <string>

#include "base/program_title.h"
#include "platform/key_notation.h"

namespace vexa {

void ActivatePreviousInstance(platform::Desktop& desktop) {
  // This instance has shown no window and never will, so the window found cannot be its own:
  // there is no caption of its own to change first.
  const std::string title(kProgramTitle);
  if (!desktop.ActivateWindow(title).ok()) return;
  (void)platform::SendKeys(desktop, "% R", true);  // nothing more to do if it fails
}

}  // namespace vexa
