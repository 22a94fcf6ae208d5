#pragma once
// The message boxes of the watcher's imports. A resident watcher runs with nobody at the
// keyboard: a box it showed would hold every later import until someone answered it. So a box
// is written to the watcher's log as one line instead, and a question is answered No, as a
// batch without a display answers it.

#include <string_view>

#include "platform/message_box.h"
#include "watch/watch_log.h"

namespace vexa {

class LoggedMessageBoxes : public platform::MessageBoxes {
 public:
  explicit LoggedMessageBoxes(WatchLog& log) : log_(log) {}
  int Show(std::string_view text, std::string_view caption, int style) override;

 private:
  WatchLog& log_;
};

}  // namespace vexa
