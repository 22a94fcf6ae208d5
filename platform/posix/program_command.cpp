/*
 * Decides how a program file is started by its first bytes, not its extension. ProgramCommand
 * rules out missing files and folders, reads the magic, then gives the path alone for native
 * programs or puts wine in front for Windows ones. SearchPath supplies the folder list that
 * callers may pass in for finding wine.
 */
#include "platform/posix/program_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/posix/posix_errors.h"

namespace vexa::platform::posix {
namespace {

bool IsExecutableFile(const std::string& path) {
  struct stat info {};
  // The regular-file test matters because folders usually carry execute bits too and would pass
  // access.
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The first bytes of a file, which tell its kind.
Result<std::string> Magic(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return ErrnoError(errno, path);
  char bytes[4] = {};
  ssize_t n = read(fd, bytes, sizeof bytes);
  // Saved before close, which may overwrite errno.
  int read_error = errno;
  close(fd);
  if (n < 0) return ErrnoError(read_error, path);
  // A file shorter than four bytes gives a shorter string, and an empty one gives "", which
  // matches no known kind.
  return std::string(bytes, static_cast<std::size_t>(n));
}

std::string FindOnSearchPath(std::string_view name, std::string_view search_path) {
  while (true) {
    std::size_t colon = search_path.find(':');
    std::string folder(search_path.substr(0, colon));
    // An empty entry means the current directory, so "/a::/b" tries /a, then ".", then /b.
    if (folder.empty()) folder = ".";
    std::string candidate = folder + "/" + std::string(name);
    if (IsExecutableFile(candidate)) return candidate;
    if (colon == std::string_view::npos) return "";
    search_path.remove_prefix(colon + 1);
  }
}

}  // namespace

Result<std::vector<std::string>> ProgramCommand(const std::string& native_path,
                                                std::string_view search_path) {
  struct stat info {};
  if (stat(native_path.c_str(), &info) != 0) return ErrnoError(errno, native_path);
  if (S_ISDIR(info.st_mode)) return ErrnoError(EISDIR, native_path);
  Result<std::string> magic = Magic(native_path);
  if (!magic.ok()) return magic.error();
  const std::string& m = magic.value();
  // The literal is split after \x7f because E is a hex digit and would otherwise be read as part
  // of the escape.
  bool native = m.starts_with(
                    "\x7f"
                    "ELF") ||
                m.starts_with("#!");
  if (native) {
    if (access(native_path.c_str(), X_OK) != 0) return ErrnoError(errno, native_path);
    return std::vector<std::string>{native_path};
  }
  // The file's own run bit is not checked here, since wine is what gets executed.
  if (m.starts_with("MZ")) {
    std::string wine = FindOnSearchPath("wine", search_path);
    if (wine.empty()) {
      return Error{ErrorKind::kUnavailable,
                   "a Windows program needs wine, which is not on the PATH (" + native_path + ")"};
    }
    return std::vector<std::string>{wine, native_path};
  }
  return Error{ErrorKind::kInvalid, "not a program this machine can run (" + native_path + ")"};
}

std::string SearchPath() {
  const char* path = std::getenv("PATH");
  return path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
}

}  // namespace vexa::platform::posix
