#include "platform/posix/posix_app_info.h"

#include <unistd.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace vexa::platform::posix {
namespace {

// The real path of the running executable, or nullopt when the system does not say.
std::optional<std::string> ExecutablePath() {
  std::vector<char> buffer(4096);
  while (true) {
    ssize_t count = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (count < 0) return std::nullopt;
    if (static_cast<std::size_t>(count) < buffer.size()) {
      return std::string(buffer.data(), static_cast<std::size_t>(count));
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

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
  std::string folder =
      slash == 0 || slash == std::string::npos ? "/" : executable->substr(0, slash);
  return HostFolderOf(paths_, folder);
}

}  // namespace vexa::platform::posix
