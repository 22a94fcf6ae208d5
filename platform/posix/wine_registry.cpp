#include "platform/posix/wine_registry.h"

#include "base/ansi_text.h"
#include "base/ansi_unicode.h"
#include "base/trim.h"

namespace vexa::platform::posix {
namespace {

// A hive file is text: a header, then for each key a line "[Path\\To\\Key] <time>" followed by
// its values, one a line: "name"=data or @=data for the default value, where data is
//   "text"                  a string
//   str(T):"text"           a string of type T (hexadecimal)
//   dword:0000002a          a 32-bit number
//   hex:01,02  hex(T):...   bytes of type 3 or T; a line ending in "\" goes on in the next
// Quoted text and key names escape "\", the quote and control characters with a backslash,
// and characters beyond ASCII as \x followed by up to four hexadecimal digits.

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads digits of the given base at text[i] (at most max_digits), advancing i.
char32_t ReadNumber(std::string_view text, std::size_t& i, int base, int max_digits) {
  char32_t value = 0;
  for (int n = 0; n < max_digits && i < text.size(); ++n, ++i) {
    int digit = HexDigit(text[i]);
    if (digit < 0 || digit >= base) break;
    value = value * static_cast<char32_t>(base) + static_cast<char32_t>(digit);
  }
  return value;
}

char32_t EscapedCharacter(std::string_view text, std::size_t& i) {
  char c = text[i++];
  switch (c) {
    case 'a':
      return '\a';
    case 'b':
      return '\b';
    case 'e':
      return 0x1B;
    case 'f':
      return '\f';
    case 'n':
      return '\n';
    case 'r':
      return '\r';
    case 't':
      return '\t';
    case 'v':
      return '\v';
    case 'x':
      return ReadNumber(text, i, 16, 4);
    default:
      break;
  }
  if (c >= '0' && c <= '7') {
    --i;
    return ReadNumber(text, i, 8, 3);
  }
  return static_cast<unsigned char>(c);
}

// The text from text[i] up to the first unescaped delimiter, in UTF-8, with i after the
// delimiter; nullopt when there is none.
std::optional<std::string> Unescape(std::string_view text, std::size_t& i, char delimiter) {
  std::string out;
  while (i < text.size()) {
    char c = text[i++];
    if (c == delimiter) return out;
    if (c == '\\' && i < text.size()) {
      AppendUtf8(out, EscapedCharacter(text, i));
    } else {
      out += c;  // the file's own bytes are UTF-8 already
    }
  }
  return std::nullopt;
}

std::string Utf16ToAnsi(std::string_view bytes) {
  std::string utf8;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    unsigned unit = static_cast<unsigned char>(bytes[i]) |
                    (static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 1])) << 8);
    AppendUtf8(utf8, unit);
  }
  return Utf8ToAnsi(utf8);
}

// "01,02, 03" as bytes; nullopt when a pair is not hexadecimal.
std::optional<std::string> HexBytes(std::string_view text) {
  std::string bytes;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ',' || text[i] == ' ' || text[i] == '\t') {
      ++i;
      continue;
    }
    if (i + 1 >= text.size() || HexDigit(text[i]) < 0 || HexDigit(text[i + 1]) < 0) {
      return std::nullopt;
    }
    bytes += static_cast<char>(HexDigit(text[i]) * 16 + HexDigit(text[i + 1]));
    i += 2;
  }
  return bytes;
}

bool IsStringType(std::uint32_t type) {
  return type == registry::kTypeString || type == registry::kTypeExpandString ||
         type == registry::kTypeMultiString;
}

// "(T):" at data[i]: the type T, with i after the colon.
std::optional<std::uint32_t> TypeInParentheses(std::string_view data, std::size_t& i) {
  if (i >= data.size() || data[i] != '(') return std::nullopt;
  ++i;
  std::size_t start = i;
  char32_t type = ReadNumber(data, i, 16, 8);
  if (i == start || data.substr(i, 2) != "):") return std::nullopt;
  i += 2;
  return static_cast<std::uint32_t>(type);
}

std::optional<RegistryValue> QuotedValue(std::string_view data, std::size_t i, std::uint32_t type) {
  if (i >= data.size() || data[i] != '"') return std::nullopt;
  ++i;
  std::optional<std::string> text = Unescape(data, i, '"');
  if (!text) return std::nullopt;
  return RegistryValue{type, Utf8ToAnsi(*text) + '\0'};
}

std::optional<RegistryValue> HexValue(std::string_view data, std::uint32_t type) {
  std::optional<std::string> bytes = HexBytes(data);
  if (!bytes) return std::nullopt;
  // Strings kept as bytes are UTF-16; the narrow interface hands them out in ANSI.
  if (IsStringType(type)) return RegistryValue{type, Utf16ToAnsi(*bytes)};
  return RegistryValue{type, *bytes};
}

std::optional<RegistryValue> DwordValue(std::string_view digits) {
  std::size_t i = 0;
  char32_t number = ReadNumber(digits, i, 16, 8);
  if (i == 0) return std::nullopt;
  std::string bytes;
  for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((number >> shift) & 0xFF);
  return RegistryValue{registry::kTypeDword, bytes};
}

std::optional<RegistryValue> ParseData(std::string_view data) {
  if (data.starts_with('"')) return QuotedValue(data, 0, registry::kTypeString);
  if (data.starts_with("dword:")) return DwordValue(data.substr(6));
  if (data.starts_with("hex:")) return HexValue(data.substr(4), registry::kTypeBinary);
  std::size_t i = data.starts_with("str") ? 3 : data.starts_with("hex") ? 3 : 0;
  if (i == 0) return std::nullopt;
  std::optional<std::uint32_t> type = TypeInParentheses(data, i);
  if (!type) return std::nullopt;
  if (data.starts_with("str")) return QuotedValue(data, i, *type);
  return HexValue(data.substr(i), *type);
}

// One value line: its upper-cased name and its value.
std::optional<std::pair<std::string, RegistryValue>> ParseValueLine(std::string_view line) {
  std::size_t i = 1;
  std::string name;
  if (line.starts_with('"')) {
    std::optional<std::string> quoted = Unescape(line, i, '"');
    if (!quoted) return std::nullopt;
    name = UpperAnsiText(Utf8ToAnsi(*quoted));
  } else if (!line.starts_with('@')) {
    return std::nullopt;
  }
  if (i >= line.size() || line[i] != '=') return std::nullopt;
  std::optional<RegistryValue> value = ParseData(line.substr(i + 1));
  if (!value) return std::nullopt;
  return std::make_pair(std::move(name), std::move(*value));
}

// The next line from text[pos], with line ends removed and a line ending in "\" joined with
// the next one (whose leading blanks are dropped).
std::string NextLogicalLine(std::string_view text, std::size_t& pos) {
  std::string line;
  bool first = true;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view part = text.substr(pos, end - pos);
    pos = end + 1;
    if (part.ends_with('\r')) part.remove_suffix(1);
    if (!first) part = TrimLeft(part, kSpacesAndTabs);
    first = false;
    line += part;
    if (!line.ends_with('\\')) break;
    line.pop_back();
  }
  return line;
}

// The upper-cased key path of a "[...]" line.
std::optional<std::string> KeyOfLine(std::string_view line) {
  if (!line.starts_with('[')) return std::nullopt;
  std::size_t i = 1;
  std::optional<std::string> path = Unescape(line, i, ']');
  if (!path) return std::nullopt;
  return UpperAnsiText(Utf8ToAnsi(*path));
}

std::string NormalKeyPath(std::string_view path) {
  std::size_t first = path.find_first_not_of('\\');
  if (first == std::string_view::npos) return {};
  std::size_t last = path.find_last_not_of('\\');
  return UpperAnsiText(path.substr(first, last - first + 1));
}

class WineRegistryKey : public RegistryKey {
 public:
  explicit WineRegistryKey(WineRegistryValues values) : values_(std::move(values)) {}

  Result<RegistryValue> QueryValue(std::string_view name) override {
    auto it = values_.find(UpperAnsiText(name));
    if (it == values_.end()) return Error{ErrorKind::kNotFound, "no such registry value"};
    return it->second;
  }

 private:
  WineRegistryValues values_;
};

}  // namespace

std::optional<WineRegistryValues> ReadWineRegistryKey(std::string_view hive_text,
                                                      std::string_view path) {
  std::string wanted = NormalKeyPath(path);
  std::optional<WineRegistryValues> found;
  bool inside = false;
  for (std::size_t pos = 0; pos < hive_text.size();) {
    std::string line = NextLogicalLine(hive_text, pos);
    if (std::optional<std::string> key = KeyOfLine(line)) {
      if (inside) break;  // a key's values end at the next key
      inside = *key == wanted;
      if (inside || key->starts_with(wanted + "\\")) found.emplace();
    } else if (inside) {
      if (auto value = ParseValueLine(line)) found->insert_or_assign(value->first, value->second);
    }
  }
  return found;
}

Result<std::unique_ptr<RegistryKey>> WineRegistry::OpenKey(std::uint32_t root,
                                                           std::string_view path) {
  const char* hive = root == registry::kLocalMachine  ? "system.reg"
                     : root == registry::kCurrentUser ? "user.reg"
                                                      : nullptr;
  if (hive == nullptr) return Error{ErrorKind::kNotFound, "no such registry root"};
  Result<std::string> text = native_files_.ReadFile(prefix_ + "/" + hive);
  if (!text.ok()) return text.error();
  std::optional<WineRegistryValues> values = ReadWineRegistryKey(*text, path);
  if (!values) return Error{ErrorKind::kNotFound, "no such registry key"};
  return std::unique_ptr<RegistryKey>(std::make_unique<WineRegistryKey>(std::move(*values)));
}

}  // namespace vexa::platform::posix
