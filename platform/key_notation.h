#pragma once
// The keystroke notation of every key string the program types into another window:
//   "+", "^" and "%"   Shift, Ctrl and Alt on the next key, or on every key of a
//                      parenthesised group: "+(ab)" types Shift+A, Shift+B
//   "{NAME}"           a named key: {ENTER} {TAB} {ESC} {BACKSPACE} {DEL} {INS} {HOME} {END}
//                      {PGUP} {PGDN} {LEFT} {RIGHT} {UP} {DOWN} {F1}..{F16} and a few more;
//                      names match in any case
//   "{NAME n}"         the key n times ({TAB 3}); "{a 3}" types "aaa"
//   "{c}"              the one character c itself, also a reserved one: {+} {^} {%} {~}
//                      {(} {)} {{} {}} {[} {]}
//   "~"                Enter
//   any other byte     types itself; the control characters type their keys: 13 Enter,
//                      9 Tab, 8 Backspace, 27 Esc, 10 Ctrl+Enter, 1..26 Ctrl+A..Ctrl+Z (so 15
//                      is Ctrl+O and 19 Ctrl+S)
// A malformed text (a brace or parenthesis without its partner, an unknown key name, a
// modifier with no key after it) is an error, and nothing of it is sent.

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "platform/desktop.h"

namespace vexa::platform {

// The keystrokes a text stands for; ErrorKind::kInvalid with the reason when it is malformed.
Result<std::vector<KeyStroke>> ParseKeys(std::string_view text);

// Notation text that types literal exactly as it stands: every character the notation
// reserves (+ ^ % ~ ( ) { } [ ]) is put in braces.
std::string EscapeKeyText(std::string_view literal);

// Parses text and types it into the front window, with or without wait. A malformed text
// sends nothing and returns the parse error.
Status SendKeys(Desktop& desktop, std::string_view text, bool wait);

}  // namespace vexa::platform
