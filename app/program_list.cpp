/*
 * Splits the text of a batch list into one entry for each program line, and reads such text from a
 * file within a byte limit. Refusals come at two levels: a bad name is recorded in its own entry
 * and parsing goes on, while a fault of the whole list returns an error and drops the entries
 * gathered so far.
 */
#include "app/program_list.h"

#include "base/ansi_text.h"
#include "base/program_name.h"
#include "base/trim.h"

namespace vexa {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
Error ListError(std::string reason) { return Error{ErrorKind::kInvalid, std::move(reason)}; }

// The program a (trimmed, non-empty) line names.
ListedProgram ReadListedProgram(std::size_t number, std::string_view text,
                                const ListLineToAnsi& to_ansi) {
  // The raw text stands as the identifier until conversion succeeds, so an entry refused before
  // then still shows what its line held.
  ListedProgram program{number, std::string(text), std::nullopt};
  if (text.size() > kMaxListedNameLength) {
    program.refused = ListError("a program name is at most " +
                                std::to_string(kMaxListedNameLength) + " characters long");
    return program;
  }
  Result<std::string> ansi = to_ansi(text);
  if (!ansi.ok()) {
    program.refused = ListError("the line cannot be read: " + ansi.error().reason);
    return program;
  }
  program.ProgramId = UpperAnsiText(ansi.value());
  if (Status name = CheckListedProgramId(program.ProgramId); !name.ok()) {
    program.refused = name.error();
  }
  return program;
}

}  // namespace

Result<std::vector<ListedProgram>> ParseProgramList(std::string_view text,
                                                    const ListLineToAnsi& to_ansi) {
  if (text.starts_with(kUtf8Mark)) text.remove_prefix(kUtf8Mark.size());
  std::vector<ListedProgram> programs;
  std::size_t number = 0;
  for (std::size_t at = 0; at < text.size();) {
    ++number;
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    // Without a final LF, this steps past the size and ends the loop. With one, "7\n" gives 2, the
    // size itself, so no empty last line is counted.
    at = end + 1;
    // The CR must go before the trim, which strips only spaces and tabs and would stop at it.
    if (line.ends_with('\r')) line.remove_suffix(1);
    // Checked before comments are skipped, so a NUL inside a comment refuses the list too.
    if (line.find('\0') != std::string_view::npos) {
      return ListError("line " + std::to_string(number) +
                       " holds a NUL byte; a list is a text file, one program a line");
    }
    line = Trim(line, kSpacesAndTabs);
    if (line.empty() || line.starts_with(';')) continue;
    // Refused entries count towards the limit; comments and blank lines don't.
    if (programs.size() == kMaxListPrograms) {
      return ListError("it names more than " + std::to_string(kMaxListPrograms) + " programs");
    }
    programs.push_back(ReadListedProgram(number, line, to_ansi));
  }
  if (programs.empty()) return ListError("it names no program");
  return programs;
}

Result<std::string> ReadProgramListFile(platform::FileSystem& files, std::string_view path) {
  Result<std::unique_ptr<platform::InputFile>> opened = files.OpenInput(path);
  if (!opened.ok()) return opened.error();
  Result<platform::BoundedRead> read = platform::ReadAtMost(**opened, kMaxListBytes);
  if (!read.ok()) return read.error();
  if (read->fit == platform::BoundedRead::Fit::kTooLong) {
    return ListError("it is longer than " + std::to_string(kMaxListBytes) + " bytes");
  }
  // The content is a member of a local result, so without the move it would be copied.
  return std::move(read->content);
}

}  // namespace vexa
