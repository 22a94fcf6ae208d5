#include "platform/posix/wine_paths.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "base/ansi_text.h"
#include "base/ansi_unicode.h"
#include "base/trim.h"
#include "platform/posix/posix_errors.h"

namespace vexa::platform::posix {
namespace {

using Parts = std::vector<std::string>;

// Where a host path starts: a native folder that ".." never leaves, and the components
// below it.
struct Anchor {
  std::string root;
  Parts parts;
};

// A native path on a drive: its letter and its components below the drive's root.
struct DriveLocation {
  char letter = 0;
  Parts parts;
};

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsDriveLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

char LowerLetter(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

char UpperLetter(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// A host component as Windows opens it: trailing dots and blanks dropped ("NAME. " is "NAME"),
// except that "." and ".." keep their meaning.
std::string_view WithoutTrailingDotsAndBlanks(std::string_view component) {
  if (component == "." || component == "..") return component;
  return TrimRight(component, ". ");
}

// Adds one component the way Windows reads a path: "." stays, ".." goes up but never above
// the root, empty components (doubled separators) are skipped.
void AddComponent(Parts& parts, std::string_view component) {
  if (component.empty() || component == ".") return;
  if (component == "..") {
    if (!parts.empty()) parts.pop_back();
    return;
  }
  parts.emplace_back(component);
}

// Adds the components of text: a host path (separated by "\" or "/", each component as
// Windows opens it) or a native one (separated by "/", taken as it stands).
void AddComponents(Parts& parts, std::string_view text, bool host_path) {
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    bool end = i == text.size() || text[i] == '/' || (host_path && text[i] == '\\');
    if (!end) continue;
    std::string_view component = text.substr(start, i - start);
    AddComponent(parts, host_path ? WithoutTrailingDotsAndBlanks(component) : component);
    start = i + 1;
  }
}

std::string Join(const std::string& folder, std::string_view name) {
  std::string path = folder;
  if (path.empty() || path.back() != '/') path += '/';
  return path.append(name);
}

std::string DriveLink(const std::string& prefix, char letter) {
  return prefix + "/dosdevices/" + LowerLetter(letter) + ":";
}

std::optional<std::string> RealPath(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr), &std::free);
  if (!real) return std::nullopt;
  return std::string(real.get());
}

// The rest of path below folder root, or nullopt when path does not lie in it.
std::optional<std::string_view> RestUnder(std::string_view path, std::string_view root) {
  if (root == "/") return path.substr(1);
  if (path.substr(0, root.size()) != root) return std::nullopt;
  std::string_view rest = path.substr(root.size());
  if (rest.empty()) return rest;
  if (rest.front() != '/') return std::nullopt;
  return rest.substr(1);
}

// The drive that holds native_path (absolute, without "." or ".." components): the one whose
// root is its longest prefix, with Z: (normally the whole machine) only when no other does.
std::optional<DriveLocation> LocateOnDrive(const std::string& prefix, std::string_view native) {
  if (native.empty() || native.front() != '/') return std::nullopt;
  std::optional<DriveLocation> best;
  std::size_t best_root_length = 0;
  for (char letter : std::string_view("abcdefghijklmnopqrstuvwxyz")) {
    if (letter == 'z' && best) break;
    std::optional<std::string> root = RealPath(DriveLink(prefix, letter));
    if (!root) continue;
    std::optional<std::string_view> rest = RestUnder(native, *root);
    if (!rest || (best && root->size() <= best_root_length)) continue;
    best = DriveLocation{letter, {}};
    AddComponents(best->parts, *rest, false);
    best_root_length = root->size();
  }
  return best;
}

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

// The host (ANSI) name of a native entry that is written in UTF-8, as Wine writes names;
// nullopt when the entry holds a character the code page does not have.
std::optional<std::string> AnsiName(std::string_view native_name) {
  std::string ansi = Utf8ToAnsi(native_name);
  if (AnsiToUtf8(ansi) != native_name) return std::nullopt;
  return ansi;
}

// The native name in folder of the host component name: its UTF-8 form when that exists, else
// an entry that differs only in letter case (the first in byte order, so the choice is stable).
std::optional<std::string> FindEntry(const std::string& folder, const std::string& name) {
  std::string exact = AnsiToUtf8(name);
  struct stat info;
  if (lstat(Join(folder, exact).c_str(), &info) == 0) return exact;
  if (errno != ENOENT) return std::nullopt;
  std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
  if (!dir) return std::nullopt;
  std::optional<std::string> found;
  while (const dirent* entry = readdir(dir.get())) {
    std::string_view entry_name(entry->d_name);
    std::optional<std::string> ansi = AnsiName(entry_name);
    if (!ansi || !EqualsIgnoreCaseAnsi(*ansi, name)) continue;
    if (!found || entry_name < *found) found = std::string(entry_name);
  }
  return found;
}

// The native path of folder's entry for the host component part: the spelling found on disk
// while folder_exists, else the case given; folder_exists then says whether the entry exists.
// Once a component does not exist, nothing below it can.
std::string MatchComponent(const std::string& folder, const std::string& part,
                           bool& folder_exists) {
  std::optional<std::string> found;
  if (folder_exists) found = FindEntry(folder, part);
  folder_exists = found.has_value();
  return Join(folder, found ? *found : AnsiToUtf8(part));
}

// The key of the folder that holds anchor's last component in a FolderCache: the root and the
// components above the last, as the host path wrote them. No component holds a "/".
std::string FolderKey(const Anchor& anchor) {
  std::string key = anchor.root;
  for (std::size_t i = 0; i + 1 < anchor.parts.size(); ++i) key.append("/").append(anchor.parts[i]);
  return key;
}

// The native path of anchor's components, each taking the spelling found on disk. With
// folders, the folder that holds the last component comes from there when it was matched
// before (its root was there then, so it is not checked again), and is kept there once every
// component of it is found. check_root: fail when the anchor's root (a drive) does not exist.
Result<std::string> MatchOnDisk(const Anchor& anchor, bool check_root, FolderCache* folders) {
  bool exists = true;
  const bool cached = folders != nullptr && !anchor.parts.empty();
  const std::string key = cached ? FolderKey(anchor) : std::string();
  if (cached) {
    if (std::optional<std::string> folder = folders->Find(key)) {
      return MatchComponent(*folder, anchor.parts.back(), exists);
    }
  }
  if (check_root) {
    struct stat info;
    if (stat(anchor.root.c_str(), &info) != 0) return ErrnoError(errno, anchor.root);
  }
  std::string native = anchor.root;
  for (std::size_t i = 0; i + 1 < anchor.parts.size(); ++i) {
    native = MatchComponent(native, anchor.parts[i], exists);
  }
  if (anchor.parts.empty()) return native;
  if (cached && exists) folders->Keep(key, native);
  return MatchComponent(native, anchor.parts.back(), exists);
}

std::string CurrentDirectory() {
  std::vector<char> buffer(4096);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return "/";
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

std::string HomeDirectory() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  std::vector<char> buffer(16384);
  passwd entry;
  passwd* result = nullptr;
  getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result);
  return result != nullptr && result->pw_dir != nullptr ? result->pw_dir : "/";
}

}  // namespace

std::optional<std::string> FolderCache::Find(const std::string& key) {
  std::lock_guard lock(mutex_);
  auto found = folders_.find(key);
  if (found == folders_.end()) return std::nullopt;
  return found->second;
}

void FolderCache::Keep(const std::string& key, const std::string& native) {
  std::lock_guard lock(mutex_);
  if (folders_.size() >= kMostFolders) folders_.clear();
  folders_.insert_or_assign(key, native);
}

WinePaths::WinePaths(std::string prefix, std::string cwd)
    : prefix_(WithoutTrailingSlashes(std::move(prefix))),
      cwd_(WithoutTrailingSlashes(std::move(cwd))) {}

WinePaths WinePaths::FromEnvironment() {
  std::string cwd = CurrentDirectory();
  std::string prefix;
  if (const char* env = std::getenv("WINEPREFIX"); env != nullptr && *env != '\0') {
    prefix = env;
  } else {
    prefix = HomeDirectory() + "/.wine";
  }
  if (prefix.front() != '/') prefix = Join(cwd, prefix);
  return WinePaths(std::move(prefix), std::move(cwd));
}

Result<std::string> WinePaths::Resolve(std::string_view host_path, FolderCache* folders) const {
  if (host_path.empty()) return ErrnoError(ENOENT);
  if (host_path.find('\0') != std::string_view::npos) return ErrnoError(EINVAL);
  if (host_path.size() >= 2 && IsSeparator(host_path[0]) && IsSeparator(host_path[1])) {
    return ResolveUnc(host_path.substr(2), folders);
  }

  std::optional<char> letter;
  std::string_view rest = host_path;
  Parts base;
  // The drive of the current directory is looked for only when the path depends on it: that
  // costs the real path of every drive, and an import resolves a path for every file it opens.
  if (host_path.size() >= 2 && host_path[1] == ':' && IsDriveLetter(host_path[0])) {
    letter = LowerLetter(host_path[0]);
    rest = host_path.substr(2);
    // "C:name" is relative to the current directory when that lies on C:, else to C:'s root.
    if (rest.empty() || !IsSeparator(rest.front())) {
      std::optional<DriveLocation> cwd_drive = LocateOnDrive(prefix_, cwd_);
      if (cwd_drive && cwd_drive->letter == *letter) base = cwd_drive->parts;
    }
  } else if (std::optional<DriveLocation> cwd_drive = LocateOnDrive(prefix_, cwd_);
             IsSeparator(host_path.front())) {
    letter = cwd_drive ? cwd_drive->letter : 'z';
  } else if (cwd_drive) {
    letter = cwd_drive->letter;
    base = cwd_drive->parts;
  }

  Anchor anchor{"/", std::move(base)};
  if (letter) {
    anchor.root = DriveLink(prefix_, *letter);
  } else {
    AddComponents(anchor.parts, cwd_, false);  // a current directory on no drive at all
  }
  AddComponents(anchor.parts, rest, true);
  return MatchOnDisk(anchor, letter.has_value(), folders);
}

Result<std::string> WinePaths::ResolveUnc(std::string_view rest, FolderCache* folders) const {
  // "\\?\" and "\\.\" name a path in its literal form: a drive path, or "UNC\server\share".
  if (rest.size() >= 2 && (rest[0] == '?' || rest[0] == '.') && IsSeparator(rest[1])) {
    rest = rest.substr(2);
    if (rest.size() >= 4 && EqualsIgnoreCaseAnsi(rest.substr(0, 3), "UNC") &&
        IsSeparator(rest[3])) {
      return ResolveUnc(rest.substr(4), folders);
    }
    if (rest.size() >= 2 && rest[1] == ':' && IsDriveLetter(rest[0])) {
      return Resolve(rest, folders);
    }
    return ErrnoError(ENOENT);
  }
  // The server and the share, each a folder of dosdevices/unc in any letter case.
  Parts share;
  std::size_t at = 0;
  while (share.size() < 2 && at < rest.size()) {
    std::size_t end = at;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    std::string_view name = rest.substr(at, end - at);
    if (name.empty() || name == "." || name == "..") return ErrnoError(ENOENT);
    share.emplace_back(name);
    at = end + 1;
  }
  if (share.size() < 2) return ErrnoError(ENOENT);
  std::string root = prefix_ + "/dosdevices/unc";
  for (const std::string& name : share) {
    std::optional<std::string> found = FindEntry(root, name);
    root = Join(root, found ? *found : AnsiToUtf8(name));
    if (!found) return ErrnoError(ENOENT, root);
  }
  struct stat info;
  if (stat(root.c_str(), &info) != 0) return ErrnoError(errno, root);
  Anchor anchor{root, {}};
  if (at < rest.size()) AddComponents(anchor.parts, rest.substr(at), true);
  return MatchOnDisk(anchor, false, folders);
}

std::optional<std::string> WinePaths::ToHostPath(std::string_view native_path) const {
  std::optional<DriveLocation> location =
      LocateOnDrive(prefix_, WithoutTrailingSlashes(std::string(native_path)));
  if (!location) return std::nullopt;
  std::string host{UpperLetter(location->letter), ':', '\\'};
  for (std::size_t i = 0; i < location->parts.size(); ++i) {
    if (i > 0) host += '\\';
    host += Utf8ToAnsi(location->parts[i]);
  }
  return host;
}

}  // namespace vexa::platform::posix
