// No notification-area icon where the toolkit draws none (Linux): vexa-watch runs in a terminal
// or as a user service there, stopped by a signal.

#include "ui/watch_tray.h"

namespace vexa {

std::unique_ptr<WatchTray> StartWatchTray(WatchTrayState& /*state*/,
                                          const WatchTrayPlaces& /*places*/) {
  return nullptr;
}

}  // namespace vexa
