#pragma once
// vexa-watch, the resident importer: its command line, its exit statuses, and a run of it over
// the given services.
//
//   vexa-watch [--once] [--settle SECONDS] [--rescan SECONDS] [FOLDER]
//
// FOLDER is a path of this machine; without it the folder is WatchFolder of [VEXA] in TPA.INI,
// a host (Windows) path.

#include <chrono>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "base/result.h"
#include "platform/folder_watch.h"
#include "platform/platform.h"
#include "ui/watch_tray.h"

namespace vexa {

// vexa-watch's exit statuses (listed in the README). Between them the statuses of a batch
// import: 3, 4, 6, 7, 8 and 10 as vexa @LIST ends with them, the most serious of the run's
// batches; 10 also when a file was refused or could not be imported.
inline constexpr int kWatchOk = 0;         // every file taken was imported (--once), or a
                                           // request to stop ended the watch between batches
inline constexpr int kWatchFailure = 1;    // the import folder cannot be read (--once)
inline constexpr int kWatchUsage = 2;      // a bad command line
inline constexpr int kWatchNoFolder = 11;  // no FOLDER given and no WatchFolder in [VEXA]

struct WatchOptions {
  bool once = false;
  bool help = false;
  bool version = false;
  std::chrono::milliseconds settle{2000};
  std::chrono::milliseconds rescan{60000};
  std::optional<std::string> folder;
};

// The options of a command line; kInvalid with the reason for a bad one.
Result<WatchOptions> ParseWatchOptions(std::span<const std::string> args);

// Shows the notification-area icon of a watch (StartWatchTray); nullptr for none.
using WatchTrayStarter =
    std::function<std::unique_ptr<WatchTray>(WatchTrayState&, const WatchTrayPlaces&)>;

// The services a run uses: those of every run of the program, and the folder watches.
struct WatchSystem {
  platform::Platform services;
  platform::FolderWatcher& host_folders;    // folders named as the host names them
  platform::FolderWatcher& native_folders;  // folders named by this machine's paths
  // The icon of a watch that runs until stopped (not with --once); none when empty.
  WatchTrayStarter start_tray;
};

// The whole program on the given services and command-line arguments: --help and --version
// on out, reports on the services' standard error. Returns the exit status.
int RunWatchProgram(WatchSystem system, std::span<const std::string> args, std::ostream& out);

}  // namespace vexa
