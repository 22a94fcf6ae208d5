/*
 * Tests the notation in both directions and the sending of it. Well-formed texts are parsed and
 * written back by DescribeKeys for comparison with an expected string, malformed ones are matched
 * by a part of their error reason, and escaped identifiers must come back character by character.
 * The last test sends through a fake desktop that records what it is sent.
 */
#include "platform/key_notation.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_desktop.h"

namespace vexa::platform {
namespace {

using platform::fake::DescribeKeys;

struct ParseCase {
  std::string text;
  std::string keys;  // as DescribeKeys writes them
};

// DescribeKeys writes one form for a key and one order of modifiers, so "{esc}" and "{Escape}"
// both come out as "{ESC}", and "%^+x" as "+^%x".
TEST(KeyNotationTest, ParsesWellFormedText) {
  const ParseCase cases[] = {
      {"", ""},
      {"abc", "abc"},
      {"YN", "YN"},
      {"+a", "+a"},
      {"%^+x", "+^%x"},
      {"+(ab)c", "+a+bc"},
      {"^(+(a)b)", "+^a^b"},
      {"%(x^y)z", "%x^%yz"},
      {"{TAB}", "{TAB}"},
      {"{tab}{Enter}{esc}{Escape}", "{TAB}{ENTER}{ESC}{ESC}"},
      {"{BACKSPACE}{BS}{BKSP}{DEL}{DELETE}", "{BACKSPACE}{BACKSPACE}{BACKSPACE}{DEL}{DEL}"},
      {"{HOME}{END}{PGUP}{PGDN}{INS}", "{HOME}{END}{PGUP}{PGDN}{INS}"},
      {"{UP}{DOWN}{LEFT}{RIGHT}", "{UP}{DOWN}{LEFT}{RIGHT}"},
      {"{F1}{F4}{F10}{F16}", "{F1}{F4}{F10}{F16}"},
      {"%{F4}", "%{F4}"},
      {"+{TAB}", "+{TAB}"},
      {"{TAB 3}", "{TAB}{TAB}{TAB}"},
      {"{TAB 0}", ""},
      {"{a 3}", "aaa"},
      {"+{x 2}", "+x+x"},
      {"~", "{ENTER}"},
      {"^~", "^{ENTER}"},
      {"{~}", "{~}"},
      {"{+}{^}{%}{(}{)}{{}{}}{[}{]}", "{+}{^}{%}{(}{)}{{}{}}{[}{]}"},
      {"{} 2}", "{}}{}}"},
      {"{+ 2}", "{+}{+}"},
      {"[x]", "{[}x{]}"},
      {"{ }a b", " a b"},
      {"\r", "{ENTER}"},
      {"\t", "{TAB}"},
      {"\x08", "{BACKSPACE}"},
      {"\x1b", "{ESC}"},
      {"\n", "^{ENTER}"},
      {"\x0f", "^o"},
      {"\x13", "^s"},
      {"+\x0f", "+^o"},
      {"\x0fYN+{TAB}3BRACKET", "^oYN+{TAB}3BRACKET"},
      {"\xc9t\xe9", "\xc9t\xe9"},
  };
  for (const ParseCase& c : cases) {
    auto keys = ParseKeys(c.text);
    // An assertion, not an expectation, because the next line needs a value.
    ASSERT_TRUE(keys.ok()) << c.text << ": " << keys.error().reason;
    EXPECT_EQ(DescribeKeys(keys.value()), c.keys) << c.text;
  }
}

TEST(KeyNotationTest, CharactersCarryNoImpliedShift) {
  // The layout decides whether a character needs Shift; the notation only sets what it says.
  auto keys = ParseKeys("A+a");
  ASSERT_TRUE(keys.ok());
  // The fields after the character are Shift, Ctrl and Alt: the capital A has no Shift set, while
  // "+a" keeps its small letter and sets Shift.
  const KeyStroke expected[] = {
      {Key::kCharacter, 'A', false, false, false},
      {Key::kCharacter, 'a', true, false, false},
  };
  EXPECT_EQ(keys.value(), std::vector<KeyStroke>(std::begin(expected), std::end(expected)));
}

struct ErrorCase {
  // A std::string rather than a C string, because one row holds a zero byte inside its text.
  std::string text;
  std::string reason;  // a part of the error's reason
};

// Positions count from 1 and name the unmatched opener, not the end of the text: in "x+(a(b)" the
// inner group closes, so position 3 is the outer "(". Seventeen nested groups are one over the
// limit.
TEST(KeyNotationTest, RejectsMalformedText) {
  const ErrorCase cases[] = {
      {"{TAB", "a \"{\" without its \"}\" at position 1"},
      {"ab{", "a \"{\" without its \"}\" at position 3"},
      {"a}", "a \"}\" without its \"{\" at position 2"},
      {"(ab", "a \"(\" without its \")\" at position 1"},
      {"x+(a(b)", "a \"(\" without its \")\" at position 3"},
      {"ab)", "a \")\" without its \"(\" at position 3"},
      {"{NOSUCH}", "the unknown key name {NOSUCH}"},
      {"{F17}", "the unknown key name {F17}"},
      {"{F0}", "the unknown key name {F0}"},
      {"{F1x}", "the unknown key name {F1x}"},
      {"{}", "an empty key name"},
      {"a+", "a modifier without a key at position 3"},
      {"(+)", "a modifier without a key"},
      {"^%", "a modifier without a key"},
      {"{TAB 1001}", "a repeat count over 1000"},
      {"{TAB 99999999999}", "a repeat count over 1000"},
      {std::string("a\0b", 3), "the character code 0"},
      {"\x1c", "the character code 28"},
      {"\x7f", "the character code 127"},
      {std::string(17, '(') + "a" + std::string(17, ')'), "groups nested too deeply"},
  };
  for (const ErrorCase& c : cases) {
    auto keys = ParseKeys(c.text);
    ASSERT_FALSE(keys.ok()) << c.text;
    EXPECT_EQ(keys.error().kind, ErrorKind::kInvalid) << c.text;
    // Looks for a part only, since the full reason also quotes the text.
    EXPECT_NE(keys.error().reason.find(c.reason), std::string::npos)
        << c.text << ": " << keys.error().reason;
  }
}

TEST(KeyNotationTest, EscapedTextTypesEveryCharacterLiterally) {
  // "P 1" has a space and a digit, which mean a repeat count only inside braces; here they must be
  // typed.
  const std::string identifiers[] = {
      "3BRACKET", "A+B", "50%", "X(1)", "{A}", "~N", "A^[2]", "}{", "+^%~(){}[]", "P 1",
  };
  for (const std::string& id : identifiers) {
    auto keys = ParseKeys(EscapeKeyText(id));
    ASSERT_TRUE(keys.ok()) << id << ": " << keys.error().reason;
    std::string typed;
    for (const KeyStroke& k : keys.value()) {
      // The modifiers left out of the expected stroke are false, so a stray modifier fails here
      // just as a named key does.
      EXPECT_EQ(k, (KeyStroke{Key::kCharacter, k.character}))
          << id << " has a modified or named key";
      typed += k.character;
    }
    EXPECT_EQ(typed, id);
  }
}

TEST(KeyNotationTest, MalformedTextSendsNothing) {
  platform::fake::EventLog log;
  platform::fake::FakeDesktop desktop(log);
  // The "ab" in front of the broken brace is valid, so an empty record shows that keys read before
  // an error are held back too.
  Status bad = SendKeys(desktop, "ab{TAB", true);
  EXPECT_FALSE(bad.ok());
  EXPECT_TRUE(desktop.sent.empty());

  ASSERT_TRUE(SendKeys(desktop, "+{TAB}", false).ok());
  ASSERT_TRUE(SendKeys(desktop, "%{F4}", true).ok());
  // Asserted before sent is indexed below.
  ASSERT_EQ(desktop.sent.size(), 2u);
  EXPECT_EQ(desktop.sent[0].keys, "+{TAB}");
  EXPECT_FALSE(desktop.sent[0].wait);
  EXPECT_EQ(desktop.sent[1].keys, "%{F4}");
  EXPECT_TRUE(desktop.sent[1].wait);
}

}  // namespace
}  // namespace vexa::platform
