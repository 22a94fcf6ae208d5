#include "index/index_repair.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "index/index_record.h"
#include "index/program_index.h"

namespace vexa {
namespace {

constexpr std::size_t kReadBlock = kIndexRecordSize * 800;  // about 64 KiB

RecordView RecordAt(std::string_view content, std::uint64_t index) {
  return RecordView(content.data() + static_cast<std::size_t>(index) * kIndexRecordSize,
                    kIndexRecordSize);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int TwoDigitsAt(std::string_view text, std::size_t at) {
  return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

int DaysInMonth(int year, int month) {
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// The positions, in `sequence`, of a longest strictly increasing run of its values (not
// necessarily adjacent), in order.
std::vector<std::size_t> LongestIncreasing(const std::vector<std::uint64_t>& sequence) {
  std::vector<std::size_t> tails;  // tails[k]: where the best run of length k + 1 ends
  std::vector<std::size_t> previous(sequence.size(), SIZE_MAX);
  for (std::size_t i = 0; i < sequence.size(); ++i) {
    auto at = std::lower_bound(
        tails.begin(), tails.end(), sequence[i],
        [&](std::size_t tail, std::uint64_t value) { return sequence[tail] < value; });
    if (at != tails.begin()) previous[i] = *(at - 1);
    if (at == tails.end()) {
      tails.push_back(i);
    } else {
      *at = i;
    }
  }
  std::vector<std::size_t> run;
  for (std::size_t i = tails.empty() ? SIZE_MAX : tails.back(); i != SIZE_MAX; i = previous[i]) {
    run.push_back(i);
  }
  std::reverse(run.begin(), run.end());
  return run;
}

// Record positions (from 0) in the import's name order, file order within one name.
std::vector<std::uint32_t> ByName(const std::vector<std::string>& keys) {
  std::vector<std::uint32_t> by_name(keys.size());
  for (std::size_t i = 0; i < by_name.size(); ++i) by_name[i] = static_cast<std::uint32_t>(i);
  std::sort(by_name.begin(), by_name.end(), [&keys](std::uint32_t a, std::uint32_t b) {
    if (IndexKeyLess(keys[a], keys[b])) return true;
    if (IndexKeyLess(keys[b], keys[a])) return false;
    return a < b;
  });
  return by_name;
}

// Of the records holding one name (positions by_name[first] to by_name[end - 1]), the one kept:
// the newest by its date, the later in the file on a tie; a date that does not read is older
// than any that does.
std::uint32_t Newest(std::string_view content, const std::vector<std::uint32_t>& by_name,
                     std::size_t first, std::size_t end) {
  std::uint32_t best = by_name[first];
  int best_date = -1;
  for (std::size_t i = first; i < end; ++i) {
    const RecordView record = RecordAt(content, by_name[i]);
    const int date = EntryDateOrder(std::string_view(record.data() + index_field::kDateOffset,
                                                     index_field::kDateSize))
                         .value_or(-1);
    if (date >= best_date) {
      best = by_name[i];
      best_date = date;
    }
  }
  return best;
}

// One record a name (Newest), in name order; each name held by more than one record goes into
// merged.
std::vector<std::uint32_t> KeepNewestOfEachName(std::string_view content,
                                                const std::vector<std::string>& keys,
                                                std::vector<MergedName>& merged) {
  const std::vector<std::uint32_t> by_name = ByName(keys);
  std::vector<std::uint32_t> kept;
  for (std::size_t first = 0, end = 0; first < by_name.size(); first = end) {
    end = first + 1;
    while (end < by_name.size() && keys[by_name[end]] == keys[by_name[first]]) ++end;
    const std::uint32_t best = Newest(content, by_name, first, end);
    kept.push_back(best);
    if (end - first == 1) continue;
    MergedName name;
    name.key = keys[best];
    for (std::size_t i = first; i < end; ++i) name.numbers.push_back(by_name[i] + 1ULL);
    name.kept = best + 1ULL;
    name.kept_date = std::string(
        content.substr(best * kIndexRecordSize + index_field::kDateOffset, index_field::kDateSize));
    merged.push_back(std::move(name));
  }
  return kept;
}

// The records kept (positions in name order) that change places: those outside a longest run
// already in name order, in file order.
std::vector<RepairedRecord> MovedRecords(const std::vector<std::uint32_t>& kept,
                                         const std::vector<std::string>& keys) {
  std::vector<std::pair<std::uint32_t, std::uint64_t>> in_file;  // position, place
  in_file.reserve(kept.size());
  for (std::size_t place = 0; place < kept.size(); ++place)
    in_file.emplace_back(kept[place], place);
  std::sort(in_file.begin(), in_file.end());
  std::vector<std::uint64_t> places;
  places.reserve(in_file.size());
  for (const auto& entry : in_file) places.push_back(entry.second);
  std::vector<bool> stays(in_file.size(), false);
  for (std::size_t i : LongestIncreasing(places)) stays[i] = true;
  std::vector<RepairedRecord> moved;
  for (std::size_t i = 0; i < in_file.size(); ++i) {
    if (!stays[i]) moved.push_back({in_file[i].first + 1ULL, keys[in_file[i].first]});
  }
  return moved;
}

// The local date and time, read so that both belong to the same day.
std::pair<platform::LocalDate, int> LocalNow(platform::Clock& clock) {
  platform::LocalDate date = clock.Today();
  double seconds = clock.SecondsSinceMidnight();
  for (int attempt = 0; attempt < 3; ++attempt) {
    const platform::LocalDate again = clock.Today();
    if (again.year == date.year && again.month == date.month && again.day == date.day) break;
    date = again;  // midnight came between the two readings
    seconds = clock.SecondsSinceMidnight();
  }
  return {date, static_cast<int>(std::floor(seconds))};
}

std::string Digits(int value, int width) {
  std::string text = std::to_string(value);
  if (static_cast<int>(text.size()) < width) {
    text.insert(0, static_cast<std::size_t>(width) - text.size(), '0');
  }
  return text;
}

// Opens the index file at path and takes its lock (as an import does: no import is inside its
// update while the repair reads and replaces the file), finishes an update that was cut (so
// that the repair never keeps a record made of two), and reads it whole. Only a file that is
// there is repaired: the open for writing would make a missing one (and a folder, a FIFO or a
// device is refused here as for reading). On a failure the file is closed.
std::optional<RepairFailure> ReadLocked(platform::FileSystem& files, std::string_view path,
                                        Finished& finished,
                                        std::unique_ptr<platform::RecordFile>& file,
                                        std::string& content) {
  using Step = RepairFailure::Step;
  if (auto probe = files.OpenInput(path); !probe.ok())
    return RepairFailure{Step::kOpen, probe.error()};
  auto opened = files.OpenRecordFile(path);
  if (!opened.ok()) return RepairFailure{Step::kOpen, opened.error()};
  file = std::move(opened.value());
  auto fail = [&file](Step step, Error error) {
    (void)file->Close();
    return RepairFailure{step, std::move(error)};
  };
  if (Status locked = file->LockExclusive(kIndexLockWait); !locked.ok()) {
    return fail(Step::kLock, locked.error());
  }
  Result<Finished> done = FinishPendingUpdate(files, path, *file);
  if (!done.ok()) return fail(Step::kFinish, done.error());
  finished = *done;
  const std::uint64_t size = file->Size();
  if (size / kIndexRecordSize > kMaxIndexRecords) {
    return fail(Step::kTooLong, Error{ErrorKind::kInvalid,
                                      "it holds more than " + std::to_string(kMaxIndexRecords) +
                                          " records, more than an index holds"});
  }
  content.assign(static_cast<std::size_t>(size), '\0');
  for (std::size_t at = 0; at < content.size(); at += kReadBlock) {
    const std::size_t length = std::min(kReadBlock, content.size() - at);
    if (Status read = file->Read(at, std::span<char>(content.data() + at, length)); !read.ok()) {
      return fail(Step::kRead, read.error());
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<int> EntryDateOrder(std::string_view date) {
  if (date.size() != 8 || date[2] != '/' || date[5] != '/') return std::nullopt;
  for (std::size_t at : {0, 1, 3, 4, 6, 7}) {
    if (!IsDigit(date[at])) return std::nullopt;
  }
  const int month = TwoDigitsAt(date, 0);
  const int day = TwoDigitsAt(date, 3);
  const int two_digit_year = TwoDigitsAt(date, 6);
  const int year = two_digit_year >= 80 ? 1900 + two_digit_year : 2000 + two_digit_year;
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return std::nullopt;
  return year * 10000 + month * 100 + day;
}

RepairPlan PlanIndexRepair(std::string_view content) {
  RepairPlan plan;
  plan.records = content.size() / kIndexRecordSize;
  plan.cut_bytes = content.size() % kIndexRecordSize;
  std::vector<std::string> keys;
  keys.reserve(static_cast<std::size_t>(plan.records));
  for (std::uint64_t i = 0; i < plan.records; ++i) keys.push_back(RecordKey(RecordAt(content, i)));
  const std::vector<std::uint32_t> kept = KeepNewestOfEachName(content, keys, plan.merged);
  plan.moved = MovedRecords(kept, keys);
  plan.repaired.reserve(kept.size() * kIndexRecordSize);
  for (std::uint32_t position : kept) {
    plan.repaired.append(content.substr(position * kIndexRecordSize, kIndexRecordSize));
  }
  return plan;
}

std::string IndexBackupPath(std::string_view path, const platform::LocalDate& date,
                            int seconds_since_midnight) {
  const int hours = seconds_since_midnight / 3600;
  const int minutes = seconds_since_midnight / 60 % 60;
  const int seconds = seconds_since_midnight % 60;
  return std::string(path) + "." + Digits(date.year, 4) + Digits(date.month, 2) +
         Digits(date.day, 2) + "-" + Digits(hours, 2) + Digits(minutes, 2) + Digits(seconds, 2) +
         ".bak";
}

RepairRun WriteIndexRepair(platform::FileSystem& files, std::string_view path,
                           platform::Clock& clock) {
  RepairRun run;
  std::unique_ptr<platform::RecordFile> file;
  std::string content;
  if (std::optional<RepairFailure> failure = ReadLocked(files, path, run.finished, file, content)) {
    run.failure = std::move(failure);
    return run;
  }
  run.plan = PlanIndexRepair(content);
  if (!run.plan.NeedsRepair()) {
    (void)file->Close();  // only read: nothing to lose
    return run;
  }
  // The original bytes are safe on the disk, beside the file, before the file changes.
  const auto [date, seconds] = LocalNow(clock);
  const std::string backup = IndexBackupPath(path, date, seconds);
  if (Status made = files.CreateWhole(backup, content); !made.ok()) {
    (void)file->Close();
    run.failure = RepairFailure{RepairFailure::Step::kBackup, made.error()};
    return run;
  }
  run.backup_path = backup;
  if (Status replaced = file->ReplaceAndClose(run.plan.repaired); !replaced.ok()) {
    run.failure = RepairFailure{RepairFailure::Step::kReplace, replaced.error()};
  }
  return run;
}

}  // namespace vexa
