#pragma once
// The program a file of the import folder names: its name without an extension that the
// setting WatchExtensions lists, in the ANSI code page, upper-cased, and checked as a list's
// line is.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace vexa {

// The extensions that WatchExtensions of [VEXA] lists when it is missing or empty; the empty
// entry at the end stands for a name without any extension.
inline constexpr std::string_view kDefaultWatchExtensions = "NC,ISO,TAP,CNC,TXT,";

// The extensions of a WatchExtensions value, upper-cased, without blanks or a leading ".": a
// comma-separated list in which an empty entry stands for a name without an extension.
// An empty value gives those of kDefaultWatchExtensions.
std::vector<std::string> ParseWatchExtensions(std::string_view setting);

// Turns a file name of this machine into the ANSI code page, as the command line is turned.
using NameToAnsi = std::function<Result<std::string>(std::string_view)>;

// What a file of the import folder is to the watcher.
struct WatchedName {
  // False: the file is none of the watcher's (its extension is not listed, or it is hidden: a
  // name beginning with "." is a writer's temporary file); it is left as it is.
  bool taken = false;
  std::string program_id;        // upper-cased, in the ANSI code page
  std::optional<Error> refused;  // why it cannot be a program (the file goes to refused\)
};

// The program of the file named file_name, given the extensions to drop (ParseWatchExtensions).
// The name without its extension is refused as a list's line is: longer than
// kMaxListedNameLength, not in the ANSI code page, "@" first, or a character no file name may
// hold; and when nothing is left of it.
WatchedName ProgramOfFile(std::string_view file_name, const std::vector<std::string>& extensions,
                          const NameToAnsi& to_ansi);

}  // namespace vexa
