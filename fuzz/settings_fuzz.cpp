// The settings engine over any file bytes: a read and a write of one key. No crash; the written
// key reads back as written; every other line of the file stays as it was (the one line of the
// key is replaced, or one key line is inserted, or a section with its key is added at the end,
// and only a last line without a line end may gain one); writing the same value again changes
// nothing.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/profile.h"

namespace {

using vexa::fuzz::Check;

constexpr std::array<std::string_view, 6> kSections = {"VEXA",         "vexa",  "CNC90",
                                                       "edigraf-exec", "Empty", "A B"};
constexpr std::array<std::string_view, 6> kKeys = {"HideW90", "hidew90", "LastUp",
                                                   "DIRSOR",  "FileIn",  "Pinco Palla"};
// Values read back as written: no blanks around them and no enclosing quotes.
constexpr std::array<std::string_view, 8> kValues = {"",      "1",     "0",      "C:\\A B\\",
                                                     "x=y;z", "END.-", "[VEXA]", "a\tb"};

// A line with its bytes up to its LF (a CR before the LF among them, so that a change of CRLF
// to LF shows as a change of the line) and the LF, which a last line may lack.
struct Line {
  std::string_view content;
  std::string_view end;
};

std::vector<Line> SplitLines(std::string_view text) {
  std::vector<Line> lines;
  while (!text.empty()) {
    const std::size_t lf = text.find('\n');
    if (lf == std::string_view::npos) {
      lines.push_back({text, {}});
      break;
    }
    lines.push_back({text.substr(0, lf), text.substr(lf, 1)});
    text.remove_prefix(lf + 1);
  }
  return lines;
}

// Only the lines of the key (and of a new section) differ between before and after.
void CheckOtherLinesKept(std::string_view before, std::string_view after) {
  const std::vector<Line> old_lines = SplitLines(before);
  const std::vector<Line> new_lines = SplitLines(after);
  std::size_t head = 0;
  while (head < old_lines.size() && head < new_lines.size()) {
    const Line& was = old_lines[head];
    const Line& now = new_lines[head];
    // A last line without a line end may gain one, LF or CRLF.
    const bool gains_end =
        head + 1 == old_lines.size() && was.end.empty() &&
        (now.content == was.content || now.content == std::string(was.content) + '\r');
    if (!gains_end && (was.content != now.content || was.end != now.end)) break;
    ++head;
  }
  std::size_t tail = 0;
  while (tail + head < old_lines.size() && tail + head < new_lines.size() &&
         old_lines[old_lines.size() - 1 - tail].content ==
             new_lines[new_lines.size() - 1 - tail].content) {
    ++tail;
  }
  const std::size_t removed = old_lines.size() - head - tail;
  const std::size_t added = new_lines.size() - head - tail;
  const bool replaced = removed == 1 && added == 1;
  const bool inserted = removed == 0 && (added == 1 || added == 2);
  Check(replaced || inserted || before == after, "lines other than the key's changed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string_view section = kSections[data[0] % kSections.size()];
  const std::string_view key = kKeys[(data[0] / kSections.size()) % kKeys.size()];
  const std::string_view value = kValues[(data[0] / 36) % kValues.size()];
  const std::string_view before(reinterpret_cast<const char*>(data) + 1, size - 1);

  (void)vexa::platform::FindProfileValue(before, section, key);
  const std::string after = vexa::platform::SetProfileValue(before, section, key, value);
  const auto read_back = vexa::platform::FindProfileValue(after, section, key);
  Check(read_back.has_value() && *read_back == value, "the written value does not read back");
  CheckOtherLinesKept(before, after);
  Check(vexa::platform::SetProfileValue(after, section, key, value) == after,
        "writing the same value again changed the file");
  return 0;
}
