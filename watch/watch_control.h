#pragma once
// What an operator's view of the watcher (the notification-area icon on Windows) asks of it and
// learns from it: a pause, and what became of each file. The view runs on a thread of its own:
// an implementation answers Paused and takes Told from the watcher's thread while the view
// changes it from its own.

#include <string>

namespace vexa {

enum class WatchOutcomeKind {
  kImported,  // the index took it
  kFailed,    // it could not be copied or the index did not take it: it stays in the folder
  kRefused,   // its name cannot be a program: moved to refused\ (or left where it is)
};

struct WatchOutcome {
  WatchOutcomeKind kind = WatchOutcomeKind::kImported;
  std::string file_name;
  std::string program_id;
  std::string reason;  // in words, as the log has it
};

class WatchControl {
 public:
  virtual ~WatchControl() = default;
  // Whether the operator paused the watch. While paused the watcher takes nothing: files stay
  // in the folder, tracked, and neither a batch runs nor the instance lock is taken; once
  // resumed it looks at the folder at once.
  virtual bool Paused() = 0;
  // What became of a file taken, refused or failed.
  virtual void Told(const WatchOutcome& outcome) = 0;
};

}  // namespace vexa
