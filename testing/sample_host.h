#pragma once
// A scratch copy of the sample host installation (sample/host, a Wine prefix) in a folder of
// its own under the system's temp folder, removed at the end, and the built programs started
// on it. For the tests that run build/vexa as a whole program. Only tests include this.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/posix/posix_process.h"
#include "platform/posix/wine_paths.h"
#include "platform/process.h"
#include "platform/system_platform.h"

namespace vexa::test {

// A file's bytes; empty when it cannot be read.
inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class SampleHost {
 public:
  using Environment = std::vector<std::pair<std::string, std::string>>;

  SampleHost() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vexa-sample-host-XXXXXX").string();
    scratch_ = std::filesystem::canonical(mkdtemp(pattern.data()));
    std::filesystem::copy(
        std::filesystem::path(VEXA_SOURCE_DIR) / "sample" / "host", prefix(),
        std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks);
  }
  // A test may have taken rights away; the folder is removed whatever it left.
  ~SampleHost() {
    std::error_code ignored;
    std::filesystem::permissions(scratch_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(scratch_, ignored);
  }
  SampleHost(const SampleHost&) = delete;
  SampleHost& operator=(const SampleHost&) = delete;

  // The scratch folder; the Wine prefix in it; the host installation, its settings and index.
  const std::filesystem::path& scratch() const { return scratch_; }
  std::filesystem::path prefix() const { return scratch_ / "prefix"; }
  std::filesystem::path host() const { return prefix() / "drive_c" / "Winner90"; }
  std::filesystem::path ini() const { return host() / "TPA.INI"; }
  std::filesystem::path index() const { return host() / "mod1" / "sorg" / "INDICE.PRG"; }

  // A program of the build tree, e.g. "vexa".
  static std::string Built(const std::string& name) {
    return (std::filesystem::path(VEXA_BINARY_DIR) / name).string();
  }

  // Starts program (a native path) with args, the copy as WINEPREFIX and the further
  // variables of environment; null when it cannot be started.
  std::unique_ptr<platform::Process> Start(const std::string& program,
                                           std::vector<std::string> args,
                                           Environment environment = {}) {
    platform::StartRequest request;
    request.program = program;
    request.args = std::move(args);
    request.environment = {{"WINEPREFIX", prefix().string()}};
    for (auto& variable : environment) request.environment.push_back(std::move(variable));
    auto process = processes_.StartNative(request);
    return process.ok() ? std::move(process.value()) : nullptr;
  }
  // The same, waited for: the exit status, or -1 when it could not be started or waited for.
  int Run(const std::string& program, std::vector<std::string> args, Environment environment = {}) {
    std::unique_ptr<platform::Process> process =
        Start(program, std::move(args), std::move(environment));
    if (!process) return -1;
    auto status = process->Wait();
    return status.ok() ? status.value() : -1;
  }

  platform::SystemPlatform& system() { return system_; }

 private:
  platform::SystemPlatform system_;
  platform::posix::PosixProcesses processes_{platform::posix::WinePaths::FromEnvironment()};
  std::filesystem::path scratch_;
};

}  // namespace vexa::test
