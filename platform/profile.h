#pragma once
// The settings-file engine: profile files of "[section]" and "key=value" lines, read and
// written the way the Windows profile functions do it, byte-preserving for everything a
// write does not concern.

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "platform/files.h"

namespace vexa::platform {

// The value of key in section of the profile text, or nullopt when the section or the key is
// missing. Names match without regard to case (ANSI code page); the first matching section
// and the first matching key in it win. Blanks around the value are dropped; a value in
// matching quotes is returned without them.
std::optional<std::string> FindProfileValue(std::string_view text, std::string_view section,
                                            std::string_view key);

// The profile text with key in section set to value (nullopt deletes the key). Only the one
// line concerned changes; an existing key keeps its place and its spelling, a new key goes
// after the last key of its section, a new section goes at the end. New lines use the
// text's own line end (CRLF when it has none yet).
std::string SetProfileValue(std::string_view text, std::string_view section, std::string_view key,
                            std::optional<std::string_view> value);

// The file at path is read as the Windows profile functions read it: a file that starts with
// a UTF-16 LE byte-order mark holds UTF-16 text, one that starts with a UTF-8 mark UTF-8 text,
// any other ANSI text. Names and values are ANSI text on the program's side.

// FindProfileValue on the file at path; nullopt also when the file is missing or unreadable
// (a FIFO, a device).
std::optional<std::string> ReadProfileValue(FileSystem& files, std::string_view path,
                                            std::string_view section, std::string_view key);

// SetProfileValue on the file at path (a missing file counts as empty), replacing it whole in
// its own encoding, byte-order mark and every other byte kept. A file that exists but cannot
// be read is not replaced: the write fails.
Status WriteProfileValue(FileSystem& files, std::string_view path, std::string_view section,
                         std::string_view key, std::optional<std::string_view> value);

}  // namespace vexa::platform
