/*
 * Decides from a file's name alone whether the watcher takes it and which program it stands for.
 * The setting is first parsed into upper-case extensions, and a name is then matched against them
 * exactly, so both sides must be upper-cased the same way. A name that is not taken comes back
 * without a reason, while one taken but unusable carries its refusal.
 */
#include "watch/watched_name.h"

#include <algorithm>

#include "base/ansi_text.h"
#include "base/program_name.h"
#include "base/trim.h"

namespace vexa {
namespace {

Error Refusal(std::string reason) { return Error{ErrorKind::kInvalid, std::move(reason)}; }

}  // namespace

std::vector<std::string> ParseWatchExtensions(std::string_view setting) {
  setting = Trim(setting, kSpacesAndTabs);
  if (setting.empty()) setting = kDefaultWatchExtensions;
  std::vector<std::string> extensions;
  for (std::size_t at = 0;;) {
    // Without a further comma, find gives npos, which min turns into the end of the text. The loop
    // ends after that last entry, so "NC," gives "NC" and an empty entry.
    const std::size_t comma = std::min(setting.find(',', at), setting.size());
    std::string_view entry = Trim(setting.substr(at, comma - at), kSpacesAndTabs);
    if (entry.starts_with('.')) entry.remove_prefix(1);
    extensions.push_back(UpperAnsiText(entry));
    if (comma == setting.size()) break;
    at = comma + 1;
  }
  return extensions;
}

WatchedName ProgramOfFile(std::string_view file_name, const std::vector<std::string>& extensions,
                          const NameToAnsi& to_ansi) {
  WatchedName watched;
  if (file_name.empty() || file_name.starts_with('.')) return watched;
  const std::size_t dot = file_name.rfind('.');
  const std::string extension =
      dot == std::string_view::npos ? std::string() : UpperAnsiText(file_name.substr(dot + 1));
  if (std::find(extensions.begin(), extensions.end(), extension) == extensions.end()) {
    return watched;
  }
  watched.taken = true;
  const std::string_view stem =
      dot == std::string_view::npos ? file_name : file_name.substr(0, dot);
  // The name as it stands serves as the id until the conversion works, so an early refusal still
  // has a name to show.
  watched.program_id = std::string(stem);
  if (stem.empty()) {
    watched.refused = Refusal("nothing is left of the name for a program");
    return watched;
  }
  if (stem.size() > kMaxListedNameLength) {
    watched.refused = Refusal("a program name is at most " + std::to_string(kMaxListedNameLength) +
                              " characters long");
    return watched;
  }
  Result<std::string> ansi = to_ansi(stem);
  if (!ansi.ok()) {
    watched.refused = Refusal("the name cannot be read: " + ansi.error().reason);
    return watched;
  }
  // Upper-casing follows the conversion because it works on ANSI text. The id is set before the
  // check, so a refused "@list" is reported as "@LIST".
  watched.program_id = UpperAnsiText(*ansi);
  if (Status name = CheckListedProgramId(watched.program_id); !name.ok()) {
    watched.refused = name.error();
  }
  return watched;
}

}  // namespace vexa
