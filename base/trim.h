#pragma once
// Dropping the characters of a set from the ends of a text. Each caller names its set, since
// the formats differ: the index's fields and the G-code header rules know only the space (a tab
// there is text), the settings file and the program list drop spaces and tabs, a Windows path
// component drops trailing dots and spaces.

#include <string_view>

namespace vexa {

inline constexpr std::string_view kSpaces = " ";
inline constexpr std::string_view kSpacesAndTabs = " \t";

// text without the characters of `drop` at its start. An all-dropped text gives the empty view
// at its end.
constexpr std::string_view TrimLeft(std::string_view text, std::string_view drop) {
  const std::size_t first = text.find_first_not_of(drop);
  return text.substr(first == std::string_view::npos ? text.size() : first);
}

// text without the characters of `drop` at its end.
constexpr std::string_view TrimRight(std::string_view text, std::string_view drop) {
  const std::size_t last = text.find_last_not_of(drop);
  return text.substr(0, last == std::string_view::npos ? 0 : last + 1);
}

// text without the characters of `drop` at either end.
constexpr std::string_view Trim(std::string_view text, std::string_view drop) {
  return TrimRight(TrimLeft(text, drop), drop);
}

}  // namespace vexa
