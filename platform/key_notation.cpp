/*
 * Turns key notation into a list of keystrokes, and literal text into notation that types it. A
 * recursive-descent parser walks the text once with a single shared position: a sequence is made
 * of items, and a group item holds a sequence again. Modifiers travel down by value, keystrokes
 * are appended to one output list, and the first error ends the whole parse. SendKeys hands the
 * list to the desktop only after the complete text has parsed.
 */
#include "platform/key_notation.h"

#include <array>
#include <utility>

#include "base/ansi_text.h"

namespace vexa::platform {
namespace {

constexpr int kMaxRepeat = 1000;  // keeps "{TAB 99999999}" from flooding the target
constexpr int kMaxNesting = 16;   // keeps "((((..." from exhausting the stack

// Copied at each level of the parse, so a modifier set for one item or group is gone when the next
// item starts.
struct Modifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

// Names are in upper case because LookUpKeyName folds its input before comparing. Several names
// may give one key.
constexpr std::array<std::pair<std::string_view, Key>, 29> kNamedKeys{{
    {"ENTER", Key::kEnter},
    {"TAB", Key::kTab},
    {"ESC", Key::kEscape},
    {"ESCAPE", Key::kEscape},
    {"BACKSPACE", Key::kBackspace},
    {"BS", Key::kBackspace},
    {"BKSP", Key::kBackspace},
    {"DEL", Key::kDelete},
    {"DELETE", Key::kDelete},
    {"INS", Key::kInsert},
    {"INSERT", Key::kInsert},
    {"HOME", Key::kHome},
    {"END", Key::kEnd},
    {"PGUP", Key::kPageUp},
    {"PGDN", Key::kPageDown},
    {"LEFT", Key::kLeft},
    {"RIGHT", Key::kRight},
    {"UP", Key::kUp},
    {"DOWN", Key::kDown},
    {"BREAK", Key::kBreak},
    {"CAPSLOCK", Key::kCapsLock},
    {"NUMLOCK", Key::kNumLock},
    {"SCROLLLOCK", Key::kScrollLock},
    {"PRTSC", Key::kPrintScreen},
    {"HELP", Key::kHelp},
    {"ADD", Key::kNumpadAdd},
    {"SUBTRACT", Key::kNumpadSubtract},
    {"MULTIPLY", Key::kNumpadMultiply},
    {"DIVIDE", Key::kNumpadDivide},
}};

// Leaves key untouched when it returns false.
bool LookUpKeyName(std::string_view name, Key& key) {
  std::string upper = UpperAnsiText(name);
  for (const auto& [known, value] : kNamedKeys) {
    if (upper == known) {
      key = value;
      return true;
    }
  }
  // F1 .. F16
  if (upper.size() >= 2 && upper.size() <= 3 && upper[0] == 'F' && upper[1] >= '1' &&
      upper[1] <= '9') {
    int n = upper[1] - '0';
    if (upper.size() == 3) {
      if (upper[2] < '0' || upper[2] > '9') return false;
      n = n * 10 + (upper[2] - '0');
    }
    if (n > 16) return false;
    // "F16" gives 1 * 10 + 6 = 16 and so kF1 + 15; this needs kF1 to kF16 to be consecutive in
    // Key.
    key = static_cast<Key>(static_cast<int>(Key::kF1) + n - 1);
    return true;
  }
  return false;
}

KeyStroke Stroke(Key key, Modifiers mods, char character = 0) {
  return KeyStroke{key, character, mods.shift, mods.ctrl, mods.alt};
}

class KeyParser {
 public:
  explicit KeyParser(std::string_view text) : text_(text) {}

  Status Parse(std::vector<KeyStroke>& out) {
    if (Status s = ParseSequence(out, Modifiers{}, 0); !s.ok()) return s;
    // A sequence also stops at a ")", which at the outermost level has no group to close.
    if (pos_ < text_.size()) return Fail("a \")\" without its \"(\"");
    return {};
  }

 private:
  // Reports pos_ counted from 1. ParseGroup moves pos_ back to its unclosed "(" first, and
  // ParseBraced reports its own errors before it moves pos_ off the "{".
  Status Fail(std::string_view what) const {
    return Error{ErrorKind::kInvalid, "malformed keystrokes \"" + std::string(text_) +
                                          "\": " + std::string(what) + " at position " +
                                          std::to_string(pos_ + 1)};
  }

  // Items up to the end of the text or up to the ")" that closes the current group.
  Status ParseSequence(std::vector<KeyStroke>& out, Modifiers outer, int depth) {
    // Each successful ParseItem moves pos_ forward, which is what ends this loop.
    while (pos_ < text_.size() && text_[pos_] != ')') {
      if (Status s = ParseItem(out, outer, depth); !s.ok()) return s;
    }
    return {};
  }

  // Modifiers, then one key, one braced key or one group.
  Status ParseItem(std::vector<KeyStroke>& out, Modifiers mods, int depth) {
    // mods starts with the modifiers of the enclosing group and only gains: in "^(+(a)b)" the a
    // gets Shift and Ctrl, the b Ctrl alone.
    while (pos_ < text_.size() &&
           (text_[pos_] == '+' || text_[pos_] == '^' || text_[pos_] == '%')) {
      char m = text_[pos_++];
      (m == '+' ? mods.shift : m == '^' ? mods.ctrl : mods.alt) = true;
    }
    // Also guards the read below. ParseSequence starts no item at the end or at a ")", so getting
    // here means a modifier was read.
    if (pos_ == text_.size() || text_[pos_] == ')') return Fail("a modifier without a key");
    char c = text_[pos_];
    if (c == '(') return ParseGroup(out, mods, depth);
    if (c == '{') return ParseBraced(out, mods);
    if (c == '}') return Fail("a \"}\" without its \"{\"");
    ++pos_;
    if (c == '~') {
      out.push_back(Stroke(Key::kEnter, mods));
      return {};
    }
    return AddCharacter(out, c, mods, 1);
  }

  Status ParseGroup(std::vector<KeyStroke>& out, Modifiers mods, int depth) {
    // Sixteen open groups pass; the 17th arrives with depth 16 and is refused.
    if (depth + 1 > kMaxNesting) return Fail("groups nested too deeply");
    std::size_t open = pos_++;
    if (Status s = ParseSequence(out, mods, depth + 1); !s.ok()) return s;
    if (pos_ == text_.size()) {
      pos_ = open;
      return Fail("a \"(\" without its \")\"");
    }
    ++pos_;  // the ")"
    return {};
  }

  Status ParseBraced(std::vector<KeyStroke>& out, Modifiers mods);
  Status AddCharacter(std::vector<KeyStroke>& out, char c, Modifiers mods, int count);

  std::string_view text_;
  std::size_t pos_ = 0;
};

// "{NAME}", "{NAME n}", "{c}", "{c n}" and the escape "{}}".
Status KeyParser::ParseBraced(std::vector<KeyStroke>& out, Modifiers mods) {
  std::size_t open = pos_;
  std::size_t start = open + 1;
  // A "}" right after the "{" is the character itself: "{}}" or "{} n}"; "{}" alone is empty.
  bool brace_itself = start + 1 < text_.size() && text_[start] == '}' &&
                      (text_[start + 1] == '}' || text_[start + 1] == ' ');
  // In "{} 2}" the search starts after the first "}", so content is "} 2"; in "{}" it finds that
  // first "}" and content is empty.
  std::size_t close = text_.find('}', brace_itself ? start + 1 : start);
  if (close == std::string_view::npos) return Fail("a \"{\" without its \"}\"");
  std::string_view content = text_.substr(start, close - start);
  if (content.empty()) return Fail("an empty key name");
  int count = 1;
  std::size_t space = content.rfind(' ');
  // A space at the front is the key itself, so "{ }" types a space. When the part after the last
  // space is not all digits, the whole content stays a name.
  if (space != std::string_view::npos && space > 0 && space + 1 < content.size() &&
      content.find_first_not_of("0123456789", space + 1) == std::string_view::npos) {
    std::string_view digits = content.substr(space + 1);
    // The length test comes first: it keeps std::stoi from throwing on a number too large for int.
    if (digits.size() > 4 || std::stoi(std::string(digits)) > kMaxRepeat) {
      return Fail("a repeat count over " + std::to_string(kMaxRepeat));
    }
    count = std::stoi(std::string(digits));
    content = content.substr(0, space);
  }
  // One character is not looked up as a name, which is how "{~}" types "~" where a bare "~" types
  // Enter.
  if (content.size() == 1) {
    pos_ = close + 1;
    return AddCharacter(out, content[0], mods, count);
  }
  Key key = Key::kCharacter;
  if (!LookUpKeyName(content, key))
    return Fail("the unknown key name {" + std::string(content) + "}");
  pos_ = close + 1;
  // A count of 0, as in "{TAB 0}", adds nothing and is no error.
  out.insert(out.end(), static_cast<std::size_t>(count), Stroke(key, mods));
  return {};
}

// A character types itself; a control character types the key it stands for.
Status KeyParser::AddCharacter(std::vector<KeyStroke>& out, char c, Modifiers mods, int count) {
  // Where char is signed, a byte such as 0xC9 would be negative and pass for a control character
  // without this cast.
  auto code = static_cast<unsigned char>(c);
  KeyStroke stroke = Stroke(Key::kCharacter, mods, c);
  if (code < 0x20 || code == 0x7F) {
    // These codes need their own cases: the default would turn 8, 9, 10 and 13 into Ctrl+H,
    // Ctrl+I, Ctrl+J and Ctrl+M, and refuse 27.
    switch (code) {
      case 8:
        stroke = Stroke(Key::kBackspace, mods);
        break;
      case 9:
        stroke = Stroke(Key::kTab, mods);
        break;
      case 10:
        stroke = Stroke(Key::kEnter, {mods.shift, true, mods.alt});
        break;
      case 13:
        stroke = Stroke(Key::kEnter, mods);
        break;
      case 27:
        stroke = Stroke(Key::kEscape, mods);
        break;
      default:
        if (code == 0 || code > 26) {
          return Fail("the character code " + std::to_string(code) + ", which no key types,");
        }
        // Code 15 gives 'a' + 14, that is "o", with Ctrl set; Shift and Alt from the notation
        // stay.
        stroke = Stroke(Key::kCharacter, {mods.shift, true, mods.alt},
                        static_cast<char>('a' + code - 1));
    }
  }
  out.insert(out.end(), static_cast<std::size_t>(count), stroke);
  return {};
}

}  // namespace

Result<std::vector<KeyStroke>> ParseKeys(std::string_view text) {
  std::vector<KeyStroke> keys;
  KeyParser parser(text);
  if (Status s = parser.Parse(keys); !s.ok()) return s.error();
  return keys;
}

std::string EscapeKeyText(std::string_view literal) {
  constexpr std::string_view kReserved = "+^%~(){}[]";
  std::string out;
  out.reserve(literal.size());
  for (char c : literal) {
    // "50%" becomes "50{%}".
    if (kReserved.find(c) != std::string_view::npos) {
      out += '{';
      out += c;
      out += '}';
    } else {
      out += c;
    }
  }
  return out;
}

Status SendKeys(Desktop& desktop, std::string_view text, bool wait) {
  auto keys = ParseKeys(text);
  if (!keys.ok()) return keys.error();
  // An empty text is well formed, so the desktop still gets a call, with no keystrokes.
  return desktop.SendKeys(keys.value(), wait);
}

}  // namespace vexa::platform
