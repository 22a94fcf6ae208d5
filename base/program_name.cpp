/*
 * Screens program names and words the refusal. The scan runs left to right and stops at the first
 * forbidden character; a name from a list passes one more test before it. An empty name is
 * accepted, and length is not tested here.
 */
#include "base/program_name.h"

#include <string>

#include "base/control_bytes.h"

namespace vexa {
namespace {

constexpr std::string_view kForbidden = "\\/:*?\"<>|";

// Unsigned, since letters above 127 are negative where char is signed.
bool IsControl(char c) { return static_cast<unsigned char>(c) < 32; }

}  // namespace

Status CheckProgramName(std::string_view command_text) {
  for (char c : command_text) {
    if (IsControl(c)) {
      return Error{ErrorKind::kInvalid, "a file name cannot hold the control character " +
                                            std::to_string(static_cast<int>(c))};
    }
    if (kForbidden.find(c) != std::string_view::npos) {
      return Error{ErrorKind::kInvalid,
                   std::string("a file name cannot hold the character \"") + c + "\""};
    }
  }
  return {};
}

Status CheckListedProgramId(std::string_view id) {
  if (id.starts_with('@')) {
    return Error{ErrorKind::kInvalid,
                 "a program name cannot begin with \"@\": a list names no list"};
  }
  return CheckProgramName(id);
}

std::string RefusedProgramNameText(std::string_view command_text, const Error& error) {
  // The reason goes in unescaped; CheckProgramName gives control characters by number, which keeps
  // the line whole.
  return "The program name " + EscapeControlBytes(command_text) +
         " cannot be imported: " + error.reason;
}

}  // namespace vexa
