#pragma once
// Host (Windows) paths on a POSIX machine, resolved the way Wine does it:
// - a drive letter X: resolves through $WINEPREFIX/dosdevices/x: (letter in lower case),
//   normally a symbolic link such as c: -> ../drive_c or z: -> /; WINEPREFIX defaults to
//   $HOME/.wine. A drive without such an entry holds no files.
// - a path rooted without a drive ("\SRG\00\7") lies on the drive of the current directory,
//   or on Z: when the current directory lies under no other drive;
// - a path that is neither is relative to the current directory, and so is "C:name" when the
//   current directory lies on C: (else it starts at C:'s root);
// - "\\server\share\..." (UNC) resolves through $WINEPREFIX/dosdevices/unc/server/share (server
//   and share in any letter case); without such a folder the path names no file. "\\?\" and
//   "\\.\" before a drive path or "UNC\server\share" are dropped;
// - "\" and "/" both separate; "." and ".." are taken lexically and never climb above the
//   drive's (or share's) root; trailing dots and blanks of a component are dropped, as Windows
//   drops them when it opens a file ("BRACKET ." is "BRACKET");
// - host paths are ANSI (Windows-1252) text, native names UTF-8, as Wine writes them;
// - where a component has no exact match, a match that differs only in letter case (ANSI
//   code page) is taken; a component that matches nothing keeps the case given.

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/result.h"

namespace vexa::platform::posix {

// The native folders that WinePaths::Resolve has matched on disk, by the folder as the host
// path wrote it (letter case and all), so that the files of one folder cost one look-up of the
// folder: a batch opens a thousand sources in one. Only a folder whose every component was
// found is kept, and it is not looked at again: a folder renamed or removed while the cache
// lives is not noticed, and a file in it is then looked for at the folder's old place. A run's
// host file system keeps one for the run. Safe to share between threads.
class FolderCache {
 public:
  std::optional<std::string> Find(const std::string& key);
  void Keep(const std::string& key, const std::string& native);

 private:
  // More folders than a run's sources can lie in (one per source character); past that the
  // cache starts again, so that it stays small.
  static constexpr std::size_t kMostFolders = 512;

  std::mutex mutex_;
  std::unordered_map<std::string, std::string> folders_;
};

class WinePaths {
 public:
  // prefix: the Wine prefix folder; cwd: the current directory (both native, absolute).
  WinePaths(std::string prefix, std::string cwd);
  // From the environment: WINEPREFIX (else $HOME/.wine) and the current directory.
  static WinePaths FromEnvironment();

  // The native path of a host path. Fails with kNotFound when its drive does not exist. With
  // folders, the folder that holds the path's last component is looked up there first, and
  // kept there once matched.
  Result<std::string> Resolve(std::string_view host_path, FolderCache* folders = nullptr) const;

  // The host path ("C:\a\b", a drive's root as "C:\") of a native absolute path without "."
  // or ".." components: on the drive whose root (the real path of its dosdevices entry) is its
  // longest prefix, Z: considered last. nullopt when no drive holds it.
  std::optional<std::string> ToHostPath(std::string_view native_path) const;

  const std::string& prefix() const { return prefix_; }

 private:
  // The native path of a UNC path, given without its leading "\\".
  Result<std::string> ResolveUnc(std::string_view rest, FolderCache* folders) const;

  std::string prefix_;
  std::string cwd_;
};

}  // namespace vexa::platform::posix
