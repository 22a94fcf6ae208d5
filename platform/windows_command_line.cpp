#include "platform/windows_command_line.h"

namespace vexa::platform {
namespace {

bool NeedsQuotes(std::string_view text, bool quote_counts) {
  return text.empty() || text.find_first_of(quote_counts ? " \t\"" : " \t") != std::string::npos;
}

// One argument by the rules of the C runtime's splitting: backslashes are literal unless a
// quote follows them, where 2n backslashes stand for n and 2n + 1 for n and a literal quote.
void AppendArgument(std::string& out, std::string_view arg) {
  if (!NeedsQuotes(arg, true)) {
    out += arg;
    return;
  }
  out += '"';
  std::size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      out.append(backslashes * 2 + 1, '\\');
    } else {
      out.append(backslashes, '\\');
    }
    backslashes = 0;
    out += c;
  }
  // Before the closing quote every backslash is doubled, so that none escapes it.
  out.append(backslashes * 2, '\\');
  out += '"';
}

}  // namespace

std::string WindowsCommandLine(std::string_view program, std::span<const std::string> args) {
  std::string out;
  // The program name is split by its own rule: up to the closing quote, with no escapes.
  if (NeedsQuotes(program, false)) {
    out.append(1, '"').append(program).append(1, '"');
  } else {
    out += program;
  }
  for (const std::string& arg : args) {
    out += ' ';
    AppendArgument(out, arg);
  }
  return out;
}

}  // namespace vexa::platform
