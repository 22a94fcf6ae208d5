#include "platform/profile.h"

#include <vector>

#include "base/ansi_text.h"
#include "base/ansi_unicode.h"
#include "base/trim.h"

namespace vexa::platform {
namespace {

// One line of the text: [begin, content_end) is the line itself, [content_end, end) its line
// end ("\r\n", "\n", or nothing for a last line without one).
struct Line {
  std::size_t begin = 0;
  std::size_t content_end = 0;
  std::size_t end = 0;
};

enum class LineKind { kOther, kComment, kSection, kKey };

// What a line says: a section header with its name, a key with its name and raw value, a
// comment, or anything else (blank lines, lines without "=").
struct ParsedLine {
  LineKind kind = LineKind::kOther;
  std::string_view name;
  std::string_view value;
};

// Where a key stands in the text. key_line is set only when the key is present;
// last_key_line is the section's last key line, or its header when it has no keys.
struct KeyLocation {
  std::optional<std::size_t> section_line;
  std::optional<std::size_t> key_line;
  std::size_t last_key_line = 0;
};

// The settings file's names and values stand between spaces and tabs.
std::string_view TrimBlanks(std::string_view text) { return Trim(text, kSpacesAndTabs); }

std::vector<Line> SplitLines(std::string_view text) {
  std::vector<Line> lines;
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t newline = text.find('\n', begin);
    if (newline == std::string_view::npos) {
      lines.push_back({begin, text.size(), text.size()});
      break;
    }
    std::size_t content_end = newline;
    if (content_end > begin && text[content_end - 1] == '\r') --content_end;
    lines.push_back({begin, content_end, newline + 1});
    begin = newline + 1;
  }
  return lines;
}

// The text's own line end: the first one found, CRLF when there is none.
std::string_view LineEndOf(std::string_view text) {
  std::size_t newline = text.find('\n');
  if (newline != std::string_view::npos && (newline == 0 || text[newline - 1] != '\r')) {
    return "\n";
  }
  return "\r\n";
}

// The line end that closes a last line without one: the text's own, except after a CR, which
// gets a CRLF so that it stays a character of its line instead of becoming part of a line end
// (that would change what the line says: "[VEXA\r" would become the section VEXA).
std::string_view ClosingLineEnd(std::string_view text) {
  if (!text.empty() && text.back() == '\r') return "\r\n";
  return LineEndOf(text);
}

ParsedLine ParseLine(std::string_view content) {
  std::string_view trimmed = TrimBlanks(content);
  if (trimmed.empty()) return {};
  if (trimmed.front() == ';') return {LineKind::kComment, {}, {}};
  if (trimmed.front() == '[') {
    // The name ends at the first "]" or at the line end; anything after "]" is ignored.
    std::string_view name = trimmed.substr(1);
    name = name.substr(0, name.find(']'));
    return {LineKind::kSection, TrimBlanks(name), {}};
  }
  std::size_t equals = trimmed.find('=');
  if (equals == std::string_view::npos) return {};
  return {LineKind::kKey, TrimBlanks(trimmed.substr(0, equals)),
          TrimBlanks(trimmed.substr(equals + 1))};
}

std::string_view Content(std::string_view text, const Line& line) {
  return text.substr(line.begin, line.content_end - line.begin);
}

// Finds the first section named section and, within it, the first key named key. Lines before
// the first section header belong to no section.
KeyLocation LocateKey(std::string_view text, const std::vector<Line>& lines,
                      std::string_view section, std::string_view key) {
  section = TrimBlanks(section);
  key = TrimBlanks(key);
  KeyLocation location;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    ParsedLine parsed = ParseLine(Content(text, lines[i]));
    if (parsed.kind == LineKind::kSection) {
      if (location.section_line) break;  // the end of the wanted section
      if (EqualsIgnoreCaseAnsi(parsed.name, section)) {
        location.section_line = i;
        location.last_key_line = i;
      }
    } else if (parsed.kind == LineKind::kKey && location.section_line) {
      location.last_key_line = i;
      if (!location.key_line && EqualsIgnoreCaseAnsi(parsed.name, key)) location.key_line = i;
    }
  }
  return location;
}

// A value enclosed in the same quote at both ends is read without them.
std::string_view Unquote(std::string_view value) {
  if (value.size() >= 2 && value.front() == value.back() &&
      (value.front() == '"' || value.front() == '\'')) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

std::string KeyLine(std::string_view name, std::string_view value) {
  std::string line(name);
  line += '=';
  line += value;
  return line;
}

// A new section with its one key, at the end of the text.
std::string AppendSection(std::string_view text, std::string_view section, std::string_view key,
                          std::string_view value) {
  std::string_view line_end = LineEndOf(text);
  std::string out(text);
  if (!out.empty() && out.back() != '\n') out += ClosingLineEnd(text);
  out += '[';
  out += TrimBlanks(section);
  out += ']';
  out += line_end;
  out += KeyLine(TrimBlanks(key), value);
  out += line_end;
  return out;
}

// A new key right after the given line (the section's last key line or its header).
std::string InsertKeyAfter(std::string_view text, const Line& after, std::string_view key,
                           std::string_view value) {
  std::string_view line_end = LineEndOf(text);
  std::string inserted;
  // The last line had no line end.
  if (after.end == after.content_end) inserted += ClosingLineEnd(text.substr(0, after.end));
  inserted += KeyLine(TrimBlanks(key), value);
  inserted += line_end;
  std::string out(text);
  out.insert(after.end, inserted);
  return out;
}

// The key's line rewritten with the name as spelled in the file; its line end stays.
std::string ReplaceKeyLine(std::string_view text, const Line& line, std::string_view value) {
  std::string_view name = ParseLine(Content(text, line)).name;
  std::string out(text.substr(0, line.begin));
  out += KeyLine(name, value);
  out += text.substr(line.content_end);
  return out;
}

std::string DeleteLine(std::string_view text, const Line& line) {
  std::string out(text.substr(0, line.begin));
  out += text.substr(line.end);
  return out;
}

// How a profile file's bytes hold its text. As the Windows profile functions do, a file that
// starts with a UTF-16 LE byte-order mark is read and written as UTF-16; one that starts with
// a UTF-8 mark is UTF-8 text; anything else is ANSI text as it stands. The mark is kept.
enum class ProfileEncoding { kAnsi, kUtf8, kUtf16Le };

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";

// A profile file's text for the engine: ANSI bytes as they are, or for a marked file the
// UTF-8 form of what follows the mark (UTF-16 turned into UTF-8 in a form that keeps even a
// lone surrogate, so that writing it back gives the same bytes). tail: the odd last byte of a
// UTF-16 file, kept as it is.
struct DecodedProfile {
  ProfileEncoding encoding = ProfileEncoding::kAnsi;
  std::string text;
  std::string tail;
};

void AppendUnit(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string Utf16LeToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  auto unit = [&](std::size_t i) {
    return static_cast<char32_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                 (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  };
  const std::size_t units = bytes.size() / 2;
  for (std::size_t i = 0; i < units; ++i) {
    char32_t c = unit(i);
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units && unit(i + 1) >= 0xDC00 &&
        unit(i + 1) < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 1) - 0xDC00);
      ++i;
    }
    AppendUnit(out, c);  // a lone surrogate as its own three bytes
  }
  return out;
}

void AppendUtf16Le(std::string& out, char32_t unit) {
  out += static_cast<char>(unit & 0xFF);
  out += static_cast<char>((unit >> 8) & 0xFF);
}

std::string Utf8ToUtf16Le(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    bool whole = i + length <= text.size() && lead < 0xF8 && (lead < 0x80 || lead >= 0xC0);
    for (std::size_t k = 1; whole && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      whole = (next & 0xC0) == 0x80;
      c = (c << 6) | (next & 0x3F);
    }
    if (!whole) {  // not UTF-8 (never made by this engine): one "?" for the byte
      AppendUtf16Le(out, '?');
      ++i;
      continue;
    }
    if (c >= 0x10000) {
      AppendUtf16Le(out, 0xD800 + ((c - 0x10000) >> 10));
      AppendUtf16Le(out, 0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      AppendUtf16Le(out, c);
    }
    i += length;
  }
  return out;
}

DecodedProfile DecodeProfile(std::string bytes) {
  std::string_view view(bytes);
  if (view.starts_with(kUtf16LeMark)) {
    view.remove_prefix(kUtf16LeMark.size());
    return {ProfileEncoding::kUtf16Le, Utf16LeToUtf8(view),
            std::string(view.substr(view.size() - view.size() % 2))};
  }
  if (view.starts_with(kUtf8Mark)) {
    return {ProfileEncoding::kUtf8, std::string(view.substr(kUtf8Mark.size())), {}};
  }
  return {ProfileEncoding::kAnsi, std::move(bytes), {}};
}

std::string EncodeProfile(const DecodedProfile& profile, std::string_view text) {
  switch (profile.encoding) {
    case ProfileEncoding::kUtf16Le:
      return std::string(kUtf16LeMark) + Utf8ToUtf16Le(text) + profile.tail;
    case ProfileEncoding::kUtf8:
      return std::string(kUtf8Mark) + std::string(text);
    case ProfileEncoding::kAnsi:
      break;
  }
  return std::string(text);
}

// The program's ANSI names and values in the file's text, and back.
std::string ToFileText(ProfileEncoding encoding, std::string_view ansi) {
  return encoding == ProfileEncoding::kAnsi ? std::string(ansi) : AnsiToUtf8(ansi);
}
std::string FromFileText(ProfileEncoding encoding, std::string_view text) {
  return encoding == ProfileEncoding::kAnsi ? std::string(text) : Utf8ToAnsi(text);
}

}  // namespace

std::optional<std::string> FindProfileValue(std::string_view text, std::string_view section,
                                            std::string_view key) {
  std::vector<Line> lines = SplitLines(text);
  KeyLocation location = LocateKey(text, lines, section, key);
  if (!location.key_line) return std::nullopt;
  ParsedLine parsed = ParseLine(Content(text, lines[*location.key_line]));
  return std::string(Unquote(parsed.value));
}

std::string SetProfileValue(std::string_view text, std::string_view section, std::string_view key,
                            std::optional<std::string_view> value) {
  std::vector<Line> lines = SplitLines(text);
  KeyLocation location = LocateKey(text, lines, section, key);
  if (location.key_line) {
    const Line& line = lines[*location.key_line];
    return value ? ReplaceKeyLine(text, line, *value) : DeleteLine(text, line);
  }
  if (!value) return std::string(text);
  if (!location.section_line) return AppendSection(text, section, key, *value);
  return InsertKeyAfter(text, lines[location.last_key_line], key, *value);
}

std::optional<std::string> ReadProfileValue(FileSystem& files, std::string_view path,
                                            std::string_view section, std::string_view key) {
  Result<std::string> read = files.ReadFile(path);
  if (!read.ok()) return std::nullopt;
  const DecodedProfile profile = DecodeProfile(std::move(read).value());
  std::optional<std::string> value = FindProfileValue(
      profile.text, ToFileText(profile.encoding, section), ToFileText(profile.encoding, key));
  if (!value) return std::nullopt;
  return FromFileText(profile.encoding, *value);
}

Status WriteProfileValue(FileSystem& files, std::string_view path, std::string_view section,
                         std::string_view key, std::optional<std::string_view> value) {
  Result<std::string> read = files.ReadFile(path);
  bool missing = !read.ok() && read.error().kind == ErrorKind::kNotFound;
  // A file that exists but cannot be read is left alone rather than replaced by a new one.
  if (!read.ok() && !missing) return read.status();
  const DecodedProfile profile = DecodeProfile(missing ? std::string() : std::move(read).value());
  std::optional<std::string> file_value;
  if (value) file_value = ToFileText(profile.encoding, *value);
  std::string new_text = SetProfileValue(profile.text, ToFileText(profile.encoding, section),
                                         ToFileText(profile.encoding, key), file_value);
  if (new_text == profile.text) return {};  // nothing changes (a missing file stays missing)
  return files.ReplaceWhole(path, EncodeProfile(profile, new_text));
}

}  // namespace vexa::platform
