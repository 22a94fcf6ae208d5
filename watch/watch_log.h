#pragma once
// The watcher's log: one line for each program taken, refused, imported or failed (and for the
// folder going away and coming back), with the time, in VEXA-WATCH.LOG beside TPA.INI and on
// standard error. A log file is kept under a size limit: when a line would pass it, the file
// becomes VEXA-WATCH.LOG.1 (the older ones .2 and .3; the oldest goes) and a new one begins.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/error_output.h"
#include "platform/files.h"

namespace vexa {

inline constexpr std::string_view kWatchLogName = "VEXA-WATCH.LOG";
// Each log file stays below this many bytes.
inline constexpr std::uint64_t kWatchLogLimit = std::uint64_t{1} << 20;
// How many older files are kept beside the log.
inline constexpr int kWatchLogOlderFiles = 3;

// "2002-08-07 12:00:05": the local date and time of day.
std::string LogTimestamp(platform::Clock& clock);

class WatchLog {
 public:
  // path: the log file (a host path: beside TPA.INI).
  WatchLog(platform::FileSystem& files, std::string path, platform::Clock& clock,
           platform::ErrorOutput& errors, std::uint64_t limit = kWatchLogLimit)
      : files_(files), path_(std::move(path)), clock_(clock), errors_(errors), limit_(limit) {}

  // Writes "<time> <line>" to the log file and to standard error. A log file that cannot be
  // written is said so on standard error once, until a write works again; the watcher goes on.
  void Write(std::string_view line);

  const std::string& path() const { return path_; }

 private:
  Status Append(const std::string& text);
  // Moves the log to .1, .1 to .2 and so on; the oldest goes.
  void Rotate();
  std::string Older(int number) const { return path_ + "." + std::to_string(number); }

  platform::FileSystem& files_;
  std::string path_;
  platform::Clock& clock_;
  platform::ErrorOutput& errors_;
  std::uint64_t limit_;
  bool told_unwritable_ = false;
};

}  // namespace vexa
