/*
 * Finds the folder the program runs from and turns its arguments into Windows-1252 text. The
 * folder comes from the /proc link of the running process and is then mapped to a host path.
 * Arguments pass through iconv from the locale's encoding to UTF-32, and from there one character
 * at a time into the ANSI code page. The first character that cannot be converted ends the work
 * with an error, and no partial text is returned.
 */
#include "platform/posix/posix_app_info.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <vector>

#include "base/ansi_unicode.h"

namespace vexa::platform::posix {
namespace {

// The real path of the running executable, or nullopt when the system does not say.
std::optional<std::string> ExecutablePath() {
  std::vector<char> buffer(4096);
  while (true) {
    // readlink neither ends the text with a null nor says that it cut it. A count equal to the
    // buffer's size may therefore be a cut path, and the read is repeated with twice the room.
    ssize_t count = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (count < 0) return std::nullopt;
    if (static_cast<std::size_t>(count) < buffer.size()) {
      return std::string(buffer.data(), static_cast<std::size_t>(count));
    }
    buffer.resize(buffer.size() * 2);
  }
}

// The encoding of the locale that the environment names; the C locale's when it names none
// that is installed.
std::string LocaleCodeset() {
  locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr)) return "ANSI_X3.4-1968";
  // The name is copied into a string because nl_langinfo_l's text may not outlive the locale freed
  // next.
  std::string codeset = nl_langinfo_l(CODESET, locale);
  freelocale(locale);
  return codeset;
}

// digits is a minimum, filled with zeros: Hex(0x3A9, 4) gives "03A9", while Hex(0x1F527, 4) keeps
// all five digits.
std::string Hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

class Converter {
 public:
  explicit Converter(const std::string& codeset)
      : handle_(iconv_open("UTF-32LE", codeset.c_str())) {}
  ~Converter() {
    if (ok()) iconv_close(handle_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // (iconv_t)-1 is how iconv_open reports a failure.
  bool ok() const {
    return handle_ != reinterpret_cast<iconv_t>(-1);  // NOLINT(performance-no-int-to-ptr)
  }

  // Appends the ANSI form of text to out.
  Status Append(const std::string& text, const std::string& codeset, std::string& out) {
    // One converter serves all the arguments, so each starts from iconv's initial state.
    iconv(handle_, nullptr, nullptr, nullptr, nullptr);
    std::string input = text;
    char* in = input.data();
    std::size_t in_left = input.size();
    while (in_left > 0) {
      char units[4 * 64];
      char* next = units;
      std::size_t out_left = sizeof units;
      std::size_t done = iconv(handle_, &in, &in_left, &next, &out_left);
      int error = errno;
      // What was converted is used before the error is looked at, so a character without a place
      // is reported ahead of a bad byte after it. Each unit is four bytes, lowest first: AC 20 00
      // 00 is put together from the last byte down as U+20AC.
      for (const char* unit = units; unit < next; unit += 4) {
        char32_t code_point = 0;
        for (int k = 3; k >= 0; --k) {
          code_point = (code_point << 8) | static_cast<unsigned char>(unit[k]);
        }
        std::optional<char> byte = UnicodeToAnsi(code_point);
        if (!byte) {
          return Error{ErrorKind::kInvalid, "the character U+" + Hex(code_point, 4) +
                                                " has no place in the ANSI code page"};
        }
        out += *byte;
      }
      // E2BIG only says that the 64 characters of units are full, and the loop goes on with the
      // rest. Other errors leave in at the offending byte: for "3" followed by a lone C3 in UTF-8,
      // the 3 is converted and C3 is named.
      if (done == static_cast<std::size_t>(-1) && error != E2BIG) {
        return Error{ErrorKind::kInvalid, "the byte 0x" + Hex(static_cast<unsigned char>(*in), 2) +
                                              " is no character of the encoding " + codeset};
      }
    }
    return {};
  }

 private:
  iconv_t handle_;
};

}  // namespace

Result<std::string> ArgumentsToAnsi(std::span<const std::string> args, std::string_view codeset) {
  std::string text;
  std::string name(codeset);
  bool as_they_stand = name == "ANSI_X3.4-1968" || name == "ASCII" || name.empty();
  std::optional<Converter> converter;
  if (!as_they_stand) {
    converter.emplace(name);
    if (!converter->ok()) {
      return Error{ErrorKind::kUnavailable, "the encoding " + name + " cannot be converted"};
    }
  }
  for (const std::string& arg : args) {
    // Comparing addresses tells the first argument from the others, so an empty argument still
    // gets its blank: "3A", "" and "B" give two blanks between 3A and B.
    if (&arg != args.data()) text += ' ';
    if (as_they_stand) {
      text += arg;
    } else if (Status added = converter->Append(arg, name, text); !added.ok()) {
      return added.error();
    }
  }
  return text;
}

// With no drive for it, "/" becomes "\" and stays so: the length check keeps the closing backslash
// from being taken off a path that is nothing else.
std::string HostFolderOf(const WinePaths& paths, const std::string& native_folder) {
  std::string host = paths.ToHostPath(native_folder).value_or(native_folder);
  std::replace(host.begin(), host.end(), '/', '\\');
  if (host.size() > 1 && host.back() == '\\') host.pop_back();  // a drive's root: "C:"
  return host;
}

std::string PosixAppInfo::ExecutableDir() {
  std::optional<std::string> executable = ExecutablePath();
  if (!executable) return HostFolderOf(paths_, "/");
  std::size_t slash = executable->rfind('/');
  // A program directly under the root has its only slash at 0, where substr would give an empty
  // folder, so "/" is used.
  std::string folder =
      slash == 0 || slash == std::string::npos ? "/" : executable->substr(0, slash);
  return HostFolderOf(paths_, folder);
}

Result<std::string> PosixAppInfo::AnsiArgumentText(std::span<const std::string> args) {
  // A batch converts every line of its list: the locale is loaded once, not for each line.
  if (!codeset_) codeset_ = LocaleCodeset();
  return ArgumentsToAnsi(args, *codeset_);
}

}  // namespace vexa::platform::posix
