/*
 * Sends each line, stamped with the local time, to standard error before trying the log file, so a
 * file error cannot hide it. The file is opened, measured and closed anew for each append. One
 * that would pass the limit is first shifted to the numbered older files.
 */
#include "watch/watch_log.h"

#include <cstdio>

namespace vexa {

std::string LogTimestamp(platform::Clock& clock) {
  const platform::LocalDate today = clock.Today();
  const long seconds = static_cast<long>(clock.SecondsSinceMidnight());
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02ld:%02ld:%02ld", today.year, today.month,
                today.day, seconds / 3600 % 100, seconds / 60 % 60, seconds % 60);
  return text;
}

void WatchLog::Write(std::string_view line) {
  const std::string text = LogTimestamp(clock_) + " " + std::string(line);
  errors_.WriteLine(text);
  const Status appended = Append(text + "\r\n");
  if (appended.ok()) {
    told_unwritable_ = false;
  } else if (!told_unwritable_) {
    told_unwritable_ = true;
    errors_.WriteLine("The log " + path_ + " cannot be written: " + appended.error().reason);
  }
}

Status WatchLog::Append(const std::string& text) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    Result<std::unique_ptr<platform::RecordFile>> file = files_.OpenRecordFile(path_);
    if (!file.ok()) return file.error();
    platform::RecordFile& log = **file;
    const std::uint64_t size = log.Size();
    // An empty file takes a line of any length. The second pass ignores the limit, so a failed
    // rename does not lose the line.
    if (size > 0 && size + text.size() > limit_ && attempt == 0) {
      (void)log.Close();
      Rotate();
      continue;  // once more, on the new file
    }
    Status written = log.Write(size, text);
    Status closed = log.Close();
    return written.ok() ? closed : written;
  }
  return {};
}

// Goes from the oldest down to free each name before it is needed: .3 is removed, then .2 becomes
// .3.
void WatchLog::Rotate() {
  (void)files_.RemoveFile(Older(kWatchLogOlderFiles));
  for (int number = kWatchLogOlderFiles - 1; number >= 1; --number) {
    (void)files_.RenameFile(Older(number), Older(number + 1));
  }
  (void)files_.RenameFile(path_, Older(1));
}

}  // namespace vexa
