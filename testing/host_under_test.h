#pragma once
// A scratch host installation laid out as sample/host for one row of the whole-program tests
// (testing/system_row.h), and the row's programs run on it, each within a time limit:
//   Linux  a Wine prefix of its own in a scratch folder (drive_c/Winner90, drive_d, dosdevices),
//          build/vexa run natively with WINEPREFIX set to it, the X11 stand-in as Edigraf.exe;
//   Windows  C:\Winner90 in the row's prefix (its drive_c), D: mapped to a scratch folder, the
//          programs and the Win32 stand-in (as Edigraf.exe) copied into C:\Winner90, each run
//          through the row's loader as the host starts it: C:\Winner90\vexa.exe, from that folder.
// The stand-in editor logs beside itself, in Edigraf.log. Only tests include this (Linux).

#include <stdlib.h>
#include <sys/types.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"
#include "index/index_record.h"
#include "platform/posix/posix_process.h"
#include "platform/posix/wine_paths.h"
#include "platform/process.h"
#include "testing/index_names.h"
#include "testing/sample_host.h"
#include "testing/system_row.h"

namespace vexa::test {

// The value of key in an INI text (its first "key=" at a line's start) set to value.
inline std::string WithIniValue(std::string ini, const std::string& key, const std::string& value) {
  const std::size_t line = ini.starts_with(key + "=") ? 0 : ini.find("\n" + key + "=") + 1;
  const std::size_t from = line + key.size() + 1;
  ini.replace(from, ini.find("\r\n", from) - from, value);
  return ini;
}

// The lines of a text file, without their ends ("\r\n" or "\n").
inline std::vector<std::string> TextLines(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (line.ends_with('\r')) line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

class HostUnderTest {
 public:
  using Environment = std::vector<std::pair<std::string, std::string>>;

  explicit HostUnderTest(PlacedRow row) : row_(std::move(row)) {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "vexa-e2e-host-XXXXXX").string();
    scratch_ = fs::canonical(mkdtemp(pattern.data()));
    const fs::path sample = fs::path(VEXA_SOURCE_DIR) / "sample" / "host";
    const auto copy = fs::copy_options::recursive | fs::copy_options::copy_symlinks;
    if (!row_.windows) {
      prefix_ = scratch_ / "prefix";
      fs::copy(sample, prefix_, copy);
      return;
    }
    prefix_ = row_.prefix;
    fs::remove_all(host());
    fs::copy(sample / "drive_c" / "Winner90", host(), copy);
    fs::copy(sample / "drive_d", scratch_ / "drive_d", copy);
    std::error_code ignored;
    fs::remove(prefix_ / "dosdevices" / "d:", ignored);
    fs::create_directory_symlink(scratch_ / "drive_d", prefix_ / "dosdevices" / "d:");
    for (const char* program : {"vexa", "vexa-index", "vexa-watch"}) {
      fs::copy_file(Built(program), host() / (std::string(program) + ".exe"));
    }
  }
  // A test may have taken rights away (a read-only file goes with its folder); the folders are
  // removed whatever it left.
  ~HostUnderTest() {
    namespace fs = std::filesystem;
    std::error_code ignored;
    fs::permissions(scratch_, fs::perms::owner_all, fs::perm_options::add, ignored);
    if (row_.windows) fs::remove_all(host(), ignored);
    fs::remove_all(scratch_, ignored);
  }
  HostUnderTest(const HostUnderTest&) = delete;
  HostUnderTest& operator=(const HostUnderTest&) = delete;

  bool windows() const { return row_.windows; }
  const PlacedRow& row() const { return row_; }
  // A scratch folder of this host's own, for the test's files.
  const std::filesystem::path& scratch() const { return scratch_; }
  const std::filesystem::path& prefix() const { return prefix_; }
  std::filesystem::path host() const { return prefix_ / "drive_c" / "Winner90"; }
  std::filesystem::path ini() const { return host() / "TPA.INI"; }
  std::filesystem::path index() const { return host() / "mod1" / "sorg" / "INDICE.PRG"; }
  std::filesystem::path editor_log() const { return host() / "Edigraf.log"; }
  // The folder of drive D:, where the sources are.
  std::filesystem::path drive_d() const {
    return row_.windows ? scratch_ / "drive_d" : prefix_ / "drive_d";
  }
  // The sample's settings file, as every scratch host starts.
  static std::string SampleSettings() {
    return ReadBytes(std::filesystem::path(VEXA_SOURCE_DIR) / "sample" / "host" / "drive_c" /
                     "Winner90" / "TPA.INI");
  }

  // A file of the row's build tree: "vexa" is vexa.exe on a Windows row.
  std::filesystem::path Built(const std::string& program) const {
    return row_.tree / (row_.windows ? program + ".exe" : program);
  }
  // The stand-in editor of the row, copied in as the host's editor.
  void InstallEditor() const {
    std::filesystem::copy_file(Built(row_.windows ? "standin-editor-win32" : "standin-editor"),
                               host() / "Edigraf.exe",
                               std::filesystem::copy_options::overwrite_existing);
  }
  // Sets the editor mode of the settings file (HideW90): 0 shown, 1 hidden, 2 shown and paused.
  void SetEditorMode(int mode) const {
    const std::string settings =
        WithIniValue(ReadBytes(ini()), "HideW90", " " + std::to_string(mode));
    std::ofstream(ini(), std::ios::binary) << settings;
  }
  // The settings file as an import leaves it in editor mode mode: the sample's, with the
  // editor's exchange keys blanked and its own keys put back.
  static std::string SettingsAfterAnImport(int mode) {
    std::string ini = SampleSettings();
    ini = WithIniValue(ini, "FileIn", "");
    ini = WithIniValue(ini, "FileOut", "");
    ini = WithIniValue(ini, "Exec", "0");
    return WithIniValue(ini, "HideW90", " " + std::to_string(mode));
  }

  // Writes a program list into the host folder: the @LIST argument that names it as the row's
  // program takes it (a Windows path on Windows).
  std::string ListArgument(const std::string& lines) const {
    std::ofstream(host() / "job.lst", std::ios::binary) << lines;
    return row_.windows ? "@C:\\Winner90\\job.lst" : "@" + (host() / "job.lst").string();
  }

  // Starts program of the row's tree ("vexa", "vexa-index") from the host folder, with args and
  // the further variables of environment; its standard error into errors when one is given.
  // Null when it cannot be started.
  std::unique_ptr<platform::Process> Start(const std::string& program,
                                           const std::vector<std::string>& args,
                                           Environment environment = {},
                                           const std::filesystem::path& errors = {}) {
    std::vector<std::string> command;
    if (row_.windows) {
      command = {row_.loader, "C:\\Winner90\\" + program + ".exe"};
    } else {
      command = {Built(program).string()};
    }
    command.insert(command.end(), args.begin(), args.end());
    return StartCommand(command, std::move(environment), errors);
  }
  // Starts a command line of this machine from the host folder, in the row's prefix.
  std::unique_ptr<platform::Process> StartCommand(const std::vector<std::string>& command,
                                                  Environment environment = {},
                                                  const std::filesystem::path& errors = {}) {
    platform::StartRequest request;
    request.program = "/bin/sh";
    request.args = {"-c",
                    errors.empty() ? "cd \"$VEXA_E2E_CWD\" && exec \"$@\""
                                   : "cd \"$VEXA_E2E_CWD\" && exec \"$@\" 2>\"$VEXA_E2E_ERRORS\"",
                    "sh"};
    request.args.insert(request.args.end(), command.begin(), command.end());
    request.environment = {{"WINEPREFIX", prefix_.string()},
                           {"VEXA_E2E_CWD", host().string()},
                           {"VEXA_E2E_ERRORS", errors.string()}};
    for (auto& variable : environment) request.environment.push_back(std::move(variable));
    auto process = processes_.StartNative(request);
    return process.ok() ? std::move(process.value()) : nullptr;
  }

  // Waits at most limit for process's end: its exit status; nullopt when it did not end (it is
  // then killed) or could not be waited for.
  static std::optional<int> WaitWithin(platform::Process& process,
                                       std::chrono::milliseconds limit) {
    auto ended = process.WaitFor(limit);
    if (ended.ok() && ended->ended()) return ended->exit_code;
    kill(static_cast<pid_t>(process.Id()), SIGKILL);
    (void)process.Wait();
    return std::nullopt;
  }
  // Runs program to its end, at most limit: its exit status, or -1 when it could not be
  // started or did not end in time.
  int Run(const std::string& program, const std::vector<std::string>& args,
          Environment environment = {}, const std::filesystem::path& errors = {},
          std::chrono::milliseconds limit = std::chrono::minutes(3)) {
    std::unique_ptr<platform::Process> process =
        Start(program, args, std::move(environment), errors);
    if (!process) return -1;
    return WaitWithin(*process, limit).value_or(-1);
  }

 private:
  PlacedRow row_;
  std::filesystem::path scratch_;
  std::filesystem::path prefix_;
  platform::posix::PosixProcesses processes_{platform::posix::WinePaths::FromEnvironment()};
};

}  // namespace vexa::test
