#pragma once
// A backend's codes for the named keys: Key::kEnter up to Key::kNumpadDivide, that is every Key
// but the characters and the function keys (which each backend numbers on from its own F1).
// A backend writes them as a table of {key, code} pairs in the order of Key and checks it with
// static_assert(IsNamedKeyTable(...)): a key added to Key and left out of a backend's table then
// stops that backend's build instead of typing nothing. NamedKeyCode looks a key up by its
// place in the table.

#include <array>
#include <cstddef>
#include <optional>

#include "platform/desktop.h"

namespace vexa::platform {

inline constexpr std::size_t kNamedKeyCount =
    static_cast<std::size_t>(Key::kF1) - static_cast<std::size_t>(Key::kEnter);
inline constexpr int kFunctionKeyCount = 16;  // kF1 .. kF16

template <typename Code>
struct NamedKeyEntry {
  Key key;
  Code code;
};

template <typename Code>
using NamedKeyTable = std::array<NamedKeyEntry<Code>, kNamedKeyCount>;

// Whether table holds every named key once, in the order of Key.
template <typename Code>
constexpr bool IsNamedKeyTable(const NamedKeyTable<Code>& table) {
  for (std::size_t at = 0; at < table.size(); ++at) {
    if (static_cast<std::size_t>(table[at].key) != static_cast<std::size_t>(Key::kEnter) + at) {
      return false;
    }
  }
  return true;
}

// The code table gives a named key; nullopt for a character or a function key.
template <typename Code>
constexpr std::optional<Code> NamedKeyCode(const NamedKeyTable<Code>& table, Key key) {
  if (key < Key::kEnter || key >= Key::kF1) return std::nullopt;
  return table[static_cast<std::size_t>(key) - static_cast<std::size_t>(Key::kEnter)].code;
}

// The number of a function key: 1 for kF1 up to 16 for kF16; 0 for every other key.
constexpr int FunctionKeyNumber(Key key) {
  const int number = static_cast<int>(key) - static_cast<int>(Key::kF1) + 1;
  return number >= 1 && number <= kFunctionKeyCount ? number : 0;
}

}  // namespace vexa::platform
