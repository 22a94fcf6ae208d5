#pragma once
// The program name of an import is typed into the host editor's file box and becomes a path
// below the source folder: a name holding a character that no Windows file name may hold would
// be typed as a key (a carriage return ends the box early) or climb out of the source folder.

#include <cstddef>
#include <string>
#include <string_view>

#include "base/result.h"

namespace vexa {

// Whether the command text of an import (upper-cased, uncut) can name a program: it may hold
// no control character (0 to 31) and none of \ / : * ? " < > |. kInvalid otherwise, the reason
// naming the first such character, e.g. "a file name cannot hold the character \"/\"".
Status CheckProgramName(std::string_view command_text);

// A longer name is refused where several programs are named at once (a list's line, a file of
// the watched folder): it would be typed into the editor key by key.
inline constexpr std::size_t kMaxListedNameLength = 255;

// Whether an identifier (upper-cased, in the ANSI code page) can name one program of several:
// it may not begin with "@" (which names a list, and a list names no other list), and
// CheckProgramName. kInvalid otherwise, with the reason.
Status CheckListedProgramId(std::string_view id);

// The text of the report shown when the name is refused, the command text in it with its
// control characters as "\x0D" (EscapeControlBytes), so that the report stays one line.
std::string RefusedProgramNameText(std::string_view command_text, const Error& error);

}  // namespace vexa
