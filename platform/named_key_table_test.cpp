/*
 * Tests the lookup of a key's code by the key's place in Key, and the check that a table keeps
 * that order. InOrder builds a correct table, and the tests either read from it or damage a copy
 * in one way.
 */
#include "platform/named_key_table.h"

#include <gtest/gtest.h>

#include <utility>

namespace vexa::platform {
namespace {

// The place may lie past the last key, as in the test of the key after kF16.
Key KeyAt(int place) { return static_cast<Key>(place); }

// A table in the order of Key whose code for each key is its place in Key times ten.
NamedKeyTable<int> InOrder() {
  NamedKeyTable<int> table{};
  for (std::size_t at = 0; at < table.size(); ++at) {
    const int place = static_cast<int>(Key::kEnter) + static_cast<int>(at);
    // Times ten makes a code differ from the key's place, so a lookup that returned the place
    // would be noticed.
    table[at] = {KeyAt(place), place * 10};
  }
  return table;
}

TEST(NamedKeyTableTest, HoldsEveryNamedKeyOnceInTheOrderOfKey) {
  EXPECT_TRUE(IsNamedKeyTable(InOrder()));

  NamedKeyTable<int> swapped = InOrder();
  // Only the keys change places: each is still there once, and the order alone is wrong.
  std::swap(swapped[3].key, swapped[4].key);
  EXPECT_FALSE(IsNamedKeyTable(swapped));

  NamedKeyTable<int> twice = InOrder();  // kPageUp twice, kPageDown left out
  twice[9].key = Key::kPageUp;
  EXPECT_FALSE(IsNamedKeyTable(twice));

  NamedKeyTable<int> shifted = InOrder();  // kCharacter in front, kNumpadDivide left out
  for (std::size_t at = 0; at < shifted.size(); ++at) {
    // Places start at 0 here but at kEnter in a correct table, so the first entry already fails.
    shifted[at].key = KeyAt(static_cast<int>(at));
  }
  EXPECT_FALSE(IsNamedKeyTable(shifted));
}

TEST(NamedKeyTableTest, GivesCodesToTheNamedKeysOnly) {
  const NamedKeyTable<int> table = InOrder();
  EXPECT_EQ(NamedKeyCode(table, Key::kEnter), static_cast<int>(Key::kEnter) * 10);
  EXPECT_EQ(NamedKeyCode(table, Key::kPageDown), static_cast<int>(Key::kPageDown) * 10);
  EXPECT_EQ(NamedKeyCode(table, Key::kNumpadDivide), static_cast<int>(Key::kNumpadDivide) * 10);
  EXPECT_EQ(NamedKeyCode(table, Key::kCharacter), std::nullopt);
  // kF1 is the first key past the table; without the upper bound the lookup would read beyond the
  // array.
  EXPECT_EQ(NamedKeyCode(table, Key::kF1), std::nullopt);
  EXPECT_EQ(NamedKeyCode(table, Key::kF16), std::nullopt);
}

TEST(NamedKeyTableTest, NumbersTheFunctionKeysOnly) {
  EXPECT_EQ(FunctionKeyNumber(Key::kF1), 1);
  EXPECT_EQ(FunctionKeyNumber(Key::kF10), 10);
  EXPECT_EQ(FunctionKeyNumber(Key::kF16), 16);
  EXPECT_EQ(FunctionKeyNumber(Key::kNumpadDivide), 0);
  EXPECT_EQ(FunctionKeyNumber(Key::kCharacter), 0);
  // The formula gives 17 here, and 0 or less for keys in front of kF1, all outside 1 to 16.
  EXPECT_EQ(FunctionKeyNumber(KeyAt(static_cast<int>(Key::kF16) + 1)), 0);
}

}  // namespace
}  // namespace vexa::platform
