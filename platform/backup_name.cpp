/*
 * Recognises a backup's name by its shape alone, measured from the end, and returns a view into
 * the caller's text.
 */
#include "platform/backup_name.h"

#include <algorithm>

namespace vexa::platform {
namespace {

bool AllDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string_view BackedUpFile(std::string_view name) {
  constexpr std::string_view kEnd = ".bak";
  constexpr std::size_t kStampLength = 15;  // yyyymmdd-hhmmss
  // The 2 is one character of file name plus the dot: "A.20240309-101500.bak" has 21 characters,
  // dot is 1, and "A" is returned.
  if (name.size() < 2 + kStampLength + kEnd.size() || !name.ends_with(kEnd)) return name;
  const std::size_t dot = name.size() - kEnd.size() - kStampLength - 1;
  const std::string_view stamp = name.substr(dot + 1, kStampLength);
  const bool backup = name[dot] == '.' && AllDigits(stamp.substr(0, 8)) && stamp[8] == '-' &&
                      AllDigits(stamp.substr(9));
  return backup ? name.substr(0, dot) : name;
}

}  // namespace vexa::platform
