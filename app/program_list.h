#pragma once
// The list of a batch import (vexa @LISTFILE): one program identifier a line, read as the
// command line is read.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/program_name.h"
#include "base/result.h"
#include "platform/files.h"

namespace vexa {

// A list file longer than this is refused before any of it is used.
inline constexpr std::size_t kMaxListBytes = std::size_t{1} << 20;
// A list naming more programs than this is refused.
inline constexpr std::size_t kMaxListPrograms = 10000;

// One program line of a list.
struct ListedProgram {
  std::size_t line = 0;          // counting from 1
  std::string ProgramId;         // upper-cased, in the ANSI code page (as read when refused)
  std::optional<Error> refused;  // why it cannot be imported; the others still are
};

// Turns the text of one line into the ANSI code page, as the command line is turned.
using ListLineToAnsi = std::function<Result<std::string>(std::string_view)>;

// The programs of a list's text, in the order of its lines. Lines end in LF or CRLF; blanks
// and tabs at either end of a line are dropped; blank lines and lines whose first other
// character is ";" are skipped; a UTF-8 byte-order mark at the start is skipped. Each other
// line names a program: turned into ANSI and upper-cased, and refused (the batch goes on with
// the others) when it cannot be turned, holds a character that no file name may hold, begins
// with "@" (a list names no other list) or is longer than kMaxListedNameLength. The whole list
// is refused (kInvalid) when it holds a NUL byte (no text file does), names more than
// kMaxListPrograms programs, or names none.
Result<std::vector<ListedProgram>> ParseProgramList(std::string_view text,
                                                    const ListLineToAnsi& to_ansi);

// The content of the list file at path, a path of this machine (a regular file only: a FIFO or
// a device is never waited on). kInvalid when it is longer than kMaxListBytes.
Result<std::string> ReadProgramListFile(platform::FileSystem& files, std::string_view path);

}  // namespace vexa
