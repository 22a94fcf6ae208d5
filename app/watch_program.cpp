/*
 * Turns a command line into one run of the folder watcher, and the run's outcome into an exit
 * status. RunWatchProgram parses the arguments, answers bad ones, --help and --version by itself
 * and hands the rest to Watch. Watch sets up the log, a Context whose message boxes go to that
 * log, the folder choice, the importer and, without --once, the icon, then blocks in
 * ImportWatcher::Run. These are locals of Watch that refer to one another, so each is declared
 * before those that use it. StatusOf condenses what the run met into the number returned.
 */
#include "app/watch_program.h"

#include <cmath>
#include <cstdlib>
#include <ostream>
#include <tuple>
#include <vector>

#include "app/context.h"
#include "app/exit_status.h"
#include "app/startup.h"
#include "app/watch_import.h"
#include "watch/import_watcher.h"
#include "watch/logged_message_boxes.h"
#include "watch/watch_log.h"
#include "watch/watched_name.h"

namespace vexa {
namespace {

// RunWatchProgram prints the text up to the first newline after a bad command line, so the first
// line has to stand on its own as the short usage.
constexpr std::string_view kUsage =
    "Usage: vexa-watch [--once] [--settle SECONDS] [--rescan SECONDS] [FOLDER]\n"
    "Imports the G-code programs that arrive in an import folder into the Winner90 host, as\n"
    "vexa @LIST imports a list: files that arrive together make one batch.\n"
    "\n"
    "  FOLDER            the import folder (default: WatchFolder of [VEXA] in TPA.INI)\n"
    "  --once            take what the folder holds, import it and end\n"
    "  --settle SECONDS  a file is taken once its size and time stay so long (default 2)\n"
    "  --rescan SECONDS  look at the whole folder at least this often (default 60)\n"
    "  --help            show this and end\n"
    "  --version         show the version and end\n";

// The longest settle time or rescan period taken: a day.
constexpr double kMostSeconds = 86400;

Error Invalid(std::string reason) { return Error{ErrorKind::kInvalid, std::move(reason)}; }

// SECONDS of an option: a number from minimum to a day, in whole milliseconds.
Result<std::chrono::milliseconds> ParseSeconds(std::string_view option, const std::string& text,
                                               double minimum) {
  // strtod stops at the first character it cannot use, so end tells whether the whole text was a
  // number: "2s" leaves it at the "s" and is refused.
  char* end = nullptr;
  const double seconds = std::strtod(text.c_str(), &end);
  // The minimum is tested as !(seconds >= minimum) because "nan" parses as a number and would pass
  // seconds < minimum; "inf" fails the upper limit.
  if (text.empty() || end != text.c_str() + text.size() || !(seconds >= minimum) ||
      seconds > kMostSeconds) {
    return Invalid(std::string(option) + " takes a number of seconds from " +
                   (minimum > 0 ? "0.001" : "0") + " to 86400, not \"" + text + "\"");
  }
  // "0.5" gives 500 ms. The smallest --rescan, 0.001, gives 1 ms, so that period cannot round to
  // zero.
  return std::chrono::milliseconds(std::llround(seconds * 1000));
}

// Reads an option's value: "--settle 3" or "--settle=3".
Result<std::string> OptionValue(std::span<const std::string> args, std::size_t& at,
                                std::string_view name) {
  // Expects args[at] to be name itself or name followed by "=", as TakeOption has checked.
  const std::string& arg = args[at];
  // "--settle=" yields an empty string here, which ParseSeconds refuses.
  if (arg.size() > name.size() && arg[name.size()] == '=') return arg.substr(name.size() + 1);
  if (at + 1 >= args.size()) return Invalid(std::string(name) + " needs a number of seconds");
  // Moves the caller's index on to the value, so that the loop of ParseWatchOptions does not read
  // it again as an option or a folder. In "--settle --once" the value is "--once", which then
  // fails as a number.
  return args[++at];
}

Status TakeOption(std::span<const std::string> args, std::size_t& at, WatchOptions& options) {
  const std::string& arg = args[at];
  for (auto [name, target, minimum] :
       {std::tuple{std::string_view("--settle"), &options.settle, 0.0},
        std::tuple{std::string_view("--rescan"), &options.rescan, 0.001}}) {
    // The "=" belongs to the prefix so that a longer word such as "--settled" is not taken for
    // --settle but ends as an unknown option.
    if (arg != name && !arg.starts_with(std::string(name) + "=")) continue;
    Result<std::string> value = OptionValue(args, at, name);
    if (!value.ok()) return value.error();
    Result<std::chrono::milliseconds> seconds = ParseSeconds(name, *value, minimum);
    if (!seconds.ok()) return seconds.error();
    *target = *seconds;
    return {};
  }
  if (arg == "--once") {
    options.once = true;
  } else if (arg == "--help") {
    options.help = true;
  } else if (arg == "--version") {
    options.version = true;
  } else {
    return Invalid("unknown option " + arg);
  }
  return {};
}

// The exit status of a run that ended as end tells.
int StatusOf(const WatchEnd& end) {
  // A missing folder decides the status by itself, whatever the batches before it ended with.
  if (end.folder_missing) return kWatchFailure;
  std::vector<ExitStatus> met;
  for (int status : end.batch_statuses) {
    // A batch of which no source could be read left programs out, as far as the watcher goes.
    met.push_back(status == kExitScanError ? kExitSomeNotImported
                                           : static_cast<ExitStatus>(status));
  }
  // Files refused or failed outside a batch leave no batch status, so they are added here;
  // otherwise a run whose batches all went well would hide them.
  if (end.refused > 0 || end.failed > 0) met.push_back(kExitSomeNotImported);
  return MostSeriousImportStatus(met);
}

// The import folder, its files and watches: FOLDER of the command line (this machine's path),
// else WatchFolder (a host path). nullopt when neither names one.
struct FolderChoice {
  std::string folder;
  // Not owned: both pointers lead into the WatchSystem, which has to outlive the choice. They go
  // together, as files and watcher must understand the same kind of path.
  platform::FileSystem* files;
  platform::FolderWatcher* watcher;
};
std::optional<FolderChoice> ChooseFolder(WatchSystem& system, const Context& ctx,
                                         const WatchOptions& options) {
  if (options.folder) {
    return FolderChoice{*options.folder, &system.services.native_files, &system.native_folders};
  }
  const std::string setting = ctx.Settings().ReadHostSetting("VEXA", "WatchFolder");
  if (setting.empty()) return std::nullopt;
  return FolderChoice{setting, &system.services.files, &system.host_folders};
}

// The services with their message boxes written to the log instead of shown.
platform::Platform WithMessages(const platform::Platform& p, platform::MessageBoxes& messages) {
  // The values are positional, so their order has to follow platform::Platform; only the message
  // boxes differ from p.
  return {p.files,   p.clock,  messages,  p.instance, p.app,          p.processes, p.registry,
          p.desktop, p.volume, p.display, p.stop,     p.native_files, p.errors};
}

// "10:42", the time of day to the minute: the hours and minutes of the log's time stamp
// ("2002-08-07 10:42:05").
std::string HourMinute(platform::Clock& clock) { return LogTimestamp(clock).substr(11, 5); }

// The watcher's control through the notification-area icon: the icon's pause, its tooltip
// told of each import, a balloon for a program that failed or a file refused.
class TrayControl : public WatchControl {
 public:
  TrayControl(WatchTrayState& state, WatchTray& tray, platform::Clock& clock)
      : state_(state), tray_(tray), clock_(clock) {}

  bool Paused() override { return state_.Paused(); }
  void Told(const WatchOutcome& outcome) override {
    if (outcome.kind == WatchOutcomeKind::kImported) {
      state_.SetLast(outcome.program_id + " imported " + HourMinute(clock_));
      // Comes after SetLast, since the icon may read its new tooltip from the state during this
      // call.
      tray_.Changed();
      return;
    }
    tray_.Balloon(outcome.kind == WatchOutcomeKind::kFailed ? "Vexa: a program was not imported"
                                                            : "Vexa: a file was refused",
                  outcome.file_name + " (program " + outcome.program_id + "): " + outcome.reason);
  }

 private:
  WatchTrayState& state_;
  WatchTray& tray_;
  platform::Clock& clock_;
};

// The icon of a watch that runs until stopped, and the control it gives the watcher.
struct TrayWiring {
  // Members are destroyed in reverse order: the control goes first, then the icon, then the state
  // that both refer to. Keep this order.
  std::unique_ptr<WatchTrayState> state;
  std::unique_ptr<WatchTray> tray;
  std::unique_ptr<TrayControl> control;
};
TrayWiring StartTray(WatchSystem& system, const WatchOptions& options, const std::string& folder,
                     const std::string& log_path) {
  TrayWiring wiring;
  // All three pointers stay null, and the watcher then gets a null control.
  if (options.once || !system.start_tray) return wiring;
  wiring.state = std::make_unique<WatchTrayState>(folder);
  // The icon keeps a reference to the state, which lives on the heap so that its address holds
  // when wiring is handed to the caller.
  wiring.tray = system.start_tray(*wiring.state, {folder, log_path});
  // The starter may give no icon; the watch then runs without a control.
  if (wiring.tray) {
    wiring.control =
        std::make_unique<TrayControl>(*wiring.state, *wiring.tray, system.services.clock);
  }
  return wiring;
}

int Watch(WatchSystem& system, const WatchOptions& options) {
  const platform::Platform& services = system.services;
  const std::string host_dir = MakeHostDir(services.app.ExecutableDir());
  WatchLog log(services.files, host_dir + std::string(kWatchLogName), services.clock,
               services.errors);
  LoggedMessageBoxes logged_messages(log);
  Context ctx(WithMessages(services, logged_messages));
  // Both paths are set before ChooseFolder, which may read WatchFolder through ctx.
  ctx.HostDir = host_dir;
  ctx.HostIniPath = ctx.HostDir + "TPA.INI";
  const std::optional<FolderChoice> choice = ChooseFolder(system, ctx, options);
  if (!choice) {
    services.errors.WriteLine(
        "No import folder: name one (vexa-watch FOLDER) or set WatchFolder "
        "in [VEXA] of " +
        ctx.HostIniPath);
    return kWatchNoFolder;
  }
  // AnsiArgumentText takes a list of arguments, so the name is copied into a string that serves as
  // a list of one for the call.
  const NameToAnsi to_ansi = [&services](std::string_view name) {
    const std::string one(name);
    return services.app.AnsiArgumentText(std::span<const std::string>(&one, 1));
  };
  WatchConfig config{
      choice->folder, options.settle, options.rescan,
      ParseWatchExtensions(ctx.Settings().ReadHostSetting("VEXA", "WatchExtensions")),
      options.once};
  WatchBatchImporter importer(ctx);
  const TrayWiring tray = StartTray(system, options, choice->folder, log.path());
  // Two file systems go in: the folder's own and the host's. With FOLDER /srv/cam/m3 the arriving
  // files are read through native_files, while the host's files are still reached through
  // services.files.
  ImportWatcher watcher({*choice->files, *choice->watcher, services.files, services.clock,
                         services.stop, log, to_ansi, tray.control.get()},
                        config, importer);
  log.Write((options.once ? "Taking what " : "Watching ") + choice->folder + " holds (settle " +
            std::to_string(options.settle.count()) + " ms, rescan " +
            std::to_string(options.rescan.count()) + " ms)");
  const WatchEnd end = watcher.Run();
  const int status = StatusOf(end);
  log.Write(std::string(end.stopped ? "Stopped" : "Ended") + " with status " +
            std::to_string(status));
  return status;
}

}  // namespace

Result<WatchOptions> ParseWatchOptions(std::span<const std::string> args) {
  WatchOptions options;
  bool only_operands = false;
  for (std::size_t at = 0; at < args.size(); ++at) {
    const std::string& arg = args[at];
    // After "--" an argument that starts with "-" is a folder name, so "-- --once" names the
    // folder "--once". A lone "-" counts as a folder even without it.
    if (!only_operands && arg == "--") {
      only_operands = true;
    } else if (!only_operands && arg.starts_with("-") && arg != "-") {
      // May advance at past the option's value. --help does not end the parsing, so a bad argument
      // after it is still reported.
      if (Status taken = TakeOption(args, at, options); !taken.ok()) return taken.error();
    } else if (options.folder) {
      return Invalid("one import folder only, not also \"" + arg + "\"");
    } else {
      options.folder = arg;
    }
  }
  // ChooseFolder tests whether a folder was given, not whether it is empty, so an empty argument
  // has to be stopped here.
  if (options.folder && options.folder->empty()) return Invalid("the import folder is empty");
  return options;
}

int RunWatchProgram(WatchSystem system, std::span<const std::string> args, std::ostream& out) {
  Result<WatchOptions> options = ParseWatchOptions(args);
  if (!options.ok()) {
    system.services.errors.WriteLine("vexa-watch: " + options.error().reason);
    system.services.errors.WriteLine(std::string(kUsage.substr(0, kUsage.find('\n'))));
    return kWatchUsage;
  }
  // Answered before Watch, so help and version need neither a host installation nor an import
  // folder; given both, help wins.
  if (options->help) {
    out << kUsage;
    return kWatchOk;
  }
  if (options->version) {
    out << "vexa-watch " << VEXA_VERSION << "\n";
    return kWatchOk;
  }
  // From here on a request to stop ends the watch between its steps, a batch as a batch ends.
  system.services.stop.Watch();
  return Watch(system, *options);
}

}  // namespace vexa
