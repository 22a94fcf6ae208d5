// The release installers of scripts/package (dist/vexa-VERSION-windows-ARCH.msi) under the
// msiexec of each Windows row's prefix (testing/system_row.h: the installers a row takes), each
// into a scratch host installation: a silent install, the programs, the Start-menu shortcut and
// the entry in Programs and Features there, the row's own vexa.exe -INIT3 and
// vexa-watch.exe --version run from the host folder, a silent uninstall; the host's own files
// byte for byte through it all. The start at logon: the watcher's shortcut in the Startup folder
// only with STARTATLOGON=1, its arguments the WATCHFOLDER given, removed by the uninstall. Then,
// on a row that takes two installers, a newer version replaces the older one of the other
// architecture, and the older one does not install over it.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testing/host_under_test.h"
#include "testing/system_row.h"

namespace vexa {
namespace {

namespace fs = std::filesystem;
using test::HostUnderTest;
using test::ReadBytes;

// The project's version, as CMakeLists.txt names it: "1.2.0".
std::string ProjectVersion() { return VEXA_PROJECT_VERSION; }

// The version after version: its last number one up ("1.2.1").
std::string NextVersion(const std::string& version) {
  const std::size_t last = version.rfind('.');
  return version.substr(0, last + 1) + std::to_string(std::stoi(version.substr(last + 1)) + 1);
}

// The programs that the installer puts into the host folder.
constexpr std::array<const char*, 3> kInstalledPrograms = {"vexa.exe", "vexa-index.exe",
                                                           "vexa-watch.exe"};

// The command-line arguments that a shell link (.lnk, as Windows and Wine write it) holds, its
// UTF-16 narrowed to ASCII ('?' for any other character): empty when it holds none, nullopt
// when the bytes are no shell link. The link: a header of 0x4C bytes with the flags at 0x14,
// then the target's item list (when flag 0x1; its size in 2 bytes), the target's location (when
// 0x2; its size in 4 bytes, itself included), then the strings that the flags 0x4 (name), 0x8
// (relative path), 0x10 (working folder) and 0x20 (arguments) announce, in that order, each a
// count of characters in 2 bytes and the characters, of 2 bytes each when flag 0x80.
std::optional<std::string> LinkArguments(const std::string& link) {
  constexpr std::size_t kHeaderSize = 0x4C;
  const auto read = [&link](std::size_t at, std::size_t bytes) -> std::optional<std::uint32_t> {
    if (at + bytes > link.size()) return std::nullopt;
    std::uint32_t value = 0;
    for (std::size_t i = bytes; i-- > 0;)
      value = value << 8 | static_cast<std::uint8_t>(link[at + i]);
    return value;
  };
  if (link.size() < kHeaderSize || read(0, 4) != kHeaderSize) return std::nullopt;
  const std::uint32_t flags = *read(0x14, 4);
  std::size_t at = kHeaderSize;
  if ((flags & 0x1) != 0) at += 2 + read(at, 2).value_or(link.size());
  if ((flags & 0x2) != 0) at += read(at, 4).value_or(link.size());
  const std::size_t width = (flags & 0x80) != 0 ? 2 : 1;
  for (const std::uint32_t string_flag : {0x4U, 0x8U, 0x10U, 0x20U}) {
    if ((flags & string_flag) == 0) continue;
    const std::optional<std::uint32_t> count = read(at, 2);
    if (!count || at + 2 + *count * width > link.size()) return std::nullopt;
    at += 2;
    if (string_flag == 0x20) {
      std::string text;
      for (std::size_t i = 0; i < *count; ++i) {
        const auto unit = *read(at + i * width, width);
        text += unit < 0x80 ? static_cast<char>(unit) : '?';
      }
      // Windows counts the characters alone; Wine also the terminating zero that it writes.
      if (!text.empty() && text.back() == '\0') text.pop_back();
      return text;
    }
    at += *count * width;
  }
  return std::string();
}

// Whether bytes hold text, in single bytes or in UTF-16 (little-endian).
bool HoldsText(const std::string& bytes, const std::string& text) {
  std::string wide;
  for (const char c : text) wide += {c, '\0'};
  return bytes.find(text) != std::string::npos || bytes.find(wide) != std::string::npos;
}

fs::path Installer(const std::string& version, const std::string& arch) {
  return fs::path(VEXA_SOURCE_DIR) / "dist" / ("vexa-" + version + "-windows-" + arch + ".msi");
}

// The build tree and the toolchain's triplet of an installer's architecture, beside the row's
// tree as scripts/build-windows makes them.
struct ArchTree {
  fs::path tree;
  std::string triplet;
};
ArchTree TreeOf(const test::PlacedRow& row, const std::string& arch) {
  return arch == "x86" ? ArchTree{row.tree.parent_path() / "build-win32", "i686-w64-mingw32"}
                       : ArchTree{row.tree.parent_path() / "build-win64", "x86_64-w64-mingw32"};
}

class InstallerEndToEndTest : public ::testing::TestWithParam<test::SystemRow> {
 protected:
  void SetUp() override {
    VEXA_PLACE_ROW_OR_SKIP(GetParam(), placed_);
    std::istringstream arches(GetParam().installers);
    for (std::string arch; arches >> arch;) arches_.push_back(arch);
  }

  // A scratch host without the programs, as before an installation.
  void Fresh() {
    host_.reset();
    host_ = std::make_unique<HostUnderTest>(*placed_);
    for (const char* program : kInstalledPrograms) fs::remove(host_->host() / program);
  }

  // Runs a shell command line in the row's prefix, at most limit: its standard output, and its
  // exit status in status (-1 when it did not end in time).
  std::string Shell(const std::string& command, int& status,
                    std::chrono::seconds limit = std::chrono::seconds(300)) {
    const std::string line = "WINEPREFIX='" + placed_->prefix.string() + "' timeout " +
                             std::to_string(limit.count()) + " sh -c '" + command + "' 2>/dev/null";
    std::string output;
    FILE* pipe = popen(line.c_str(), "r");
    if (pipe == nullptr) {
      status = -1;
      return output;
    }
    std::array<char, 4096> buffer{};
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) {
      output.append(buffer.data(), n);
    }
    const int ended = pclose(pipe);
    status = WIFEXITED(ended) ? WEXITSTATUS(ended) : -1;
    return output;
  }
  std::string Loader() const { return "\"" + placed_->loader + "\""; }

  // msiexec ARG... /qn with a verbose log; its exit status. When it fails, the log's errors and
  // the actions that ended otherwise than with success are shown.
  int Msiexec(const std::string& args) {
    const std::string log_name = "msiexec-" + std::to_string(++msiexec_runs_) + ".log";
    int status = 0;
    Shell(Loader() + " msiexec " + args + " /qn /l*v \"C:\\\\" + log_name + "\"", status);
    if (status != 0) {
      int ignored = 0;
      std::cout << "msiexec " << args << " exited with " << status << "; its log's errors:\n"
                << Shell(
                       "grep -aiE \"error|return value [^1]|fail|in use\" \"$WINEPREFIX/drive_c/" +
                           log_name + "\" | head -20",
                       ignored);
    }
    return status;
  }
  // The silent uninstall, tried once more 5 s after a failure (Wine's msiexec has been seen to
  // fail now and then where the same uninstall then succeeds): the statuses of the tries.
  std::vector<int> Uninstall(const std::string& msi) {
    std::vector<int> tries = {Msiexec("/x " + msi)};
    if (tries.back() != 0) {
      std::this_thread::sleep_for(std::chrono::seconds(5));
      tries.push_back(Msiexec("/x " + msi));
    }
    return tries;
  }
  // Copies an installer into C:\ of the prefix: its Windows path.
  std::string CopyIn(const fs::path& msi, const std::string& name) {
    fs::copy_file(msi, placed_->prefix / "drive_c" / name, fs::copy_options::overwrite_existing);
    return "C:\\\\" + name;
  }

  // How many products named Vexa Programs and Features lists.
  int VexaEntries() {
    int status = 0;
    const std::string out =
        Shell(Loader() + " uninstaller --list | tr -d \"\\r\" | grep -c \"|||Vexa$\"", status);
    return std::atoi(out.c_str());
  }
  // The shortcuts of the prefix's drive C: whose paths match pattern (find -ipath).
  std::vector<fs::path> Shortcuts(const std::string& pattern) {
    int status = 0;
    std::istringstream out(
        Shell("find \"$WINEPREFIX/drive_c\" -ipath \"" + pattern + "\"", status));
    std::vector<fs::path> found;
    for (std::string line; std::getline(out, line);) found.emplace_back(line);
    return found;
  }
  // The Start menu's shortcuts named Vexa, for all users or this one.
  int StartMenuShortcuts() {
    return static_cast<int>(Shortcuts("*/Start Menu/Programs/Vexa.lnk").size());
  }
  // The Startup folders' shortcuts to the watcher, for all users or this one.
  std::vector<fs::path> StartupShortcuts() {
    return Shortcuts("*/Start Menu/Programs/Startup/Vexa watch.lnk");
  }
  // The host's files with their bytes, but for the installed programs.
  std::map<std::string, std::string> HostFiles() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(host_->host())) {
      const fs::path name = entry.path().filename();
      if (entry.is_regular_file() && std::find(kInstalledPrograms.begin(), kInstalledPrograms.end(),
                                               name) == kInstalledPrograms.end()) {
        files[entry.path().string()] = ReadBytes(entry.path());
      }
    }
    return files;
  }
  // Whether the host's programs are those of tree, stripped as scripts/package puts them into
  // the installer.
  bool InstalledAs(const ArchTree& arch) {
    for (const char* program : kInstalledPrograms) {
      const fs::path copy = host_->scratch() / (std::string("stripped-") + program);
      int status = 0;
      Shell(arch.triplet + "-strip -p -o \"" + copy.string() + "\" \"" +
                (arch.tree / program).string() + "\"",
            status);
      if (status != 0 || ReadBytes(copy) != ReadBytes(host_->host() / program)) return false;
    }
    return true;
  }
  bool NoVexaLeft() {
    for (const char* program : kInstalledPrograms) {
      if (fs::exists(host_->host() / program)) return false;
    }
    return StartMenuShortcuts() == 0 && StartupShortcuts().empty() && VexaEntries() == 0;
  }

  std::optional<test::PlacedRow> placed_;
  std::vector<std::string> arches_;
  std::unique_ptr<HostUnderTest> host_;
  int msiexec_runs_ = 0;
};

TEST_P(InstallerEndToEndTest, InstallsAndUninstallsLeavingTheHostsFilesAlone) {
  const std::string version = ProjectVersion();
  ASSERT_FALSE(version.empty());
  for (const std::string& arch : arches_) {
    SCOPED_TRACE("installer " + arch);
    const fs::path msi = Installer(version, arch);
    ASSERT_TRUE(fs::exists(msi)) << msi << " is missing: run scripts/package";
    Fresh();
    const std::string windows_msi = CopyIn(msi, "vexa-" + arch + ".msi");
    auto before = HostFiles();
    EXPECT_EQ(Msiexec("/i " + windows_msi), 0);
    EXPECT_TRUE(InstalledAs(TreeOf(*placed_, arch)))
        << "the programs of " << TreeOf(*placed_, arch).tree << " in C:\\Winner90";
    EXPECT_EQ(StartMenuShortcuts(), 1);
    EXPECT_TRUE(StartupShortcuts().empty()) << "the watcher starts at logon without STARTATLOGON";
    EXPECT_EQ(VexaEntries(), 1);
    EXPECT_TRUE(HostFiles() == before) << "the host's files changed";
    if (TreeOf(*placed_, arch).tree == placed_->tree) {
      // The row's own programs run: -INIT3 from the host folder sets LastUp to 3.
      EXPECT_EQ(host_->Run("vexa", {"-INIT3"}, {}, {}, std::chrono::minutes(1)), 0);
      EXPECT_NE(ReadBytes(host_->ini()).find("\r\nLastUp=3\r\n"), std::string::npos);
      int status = 0;
      const std::string version_line = Shell(
          "cd \"" + host_->host().string() + "\" && " + Loader() + " vexa-watch.exe --version",
          status, std::chrono::seconds(60));
      EXPECT_EQ(status, 0);
      EXPECT_NE(version_line.find("vexa-watch " + version), std::string::npos) << version_line;
    }
    before = HostFiles();  // as the host (and vexa -INIT3) left them
    EXPECT_EQ(Uninstall(windows_msi).back(), 0);
    EXPECT_TRUE(NoVexaLeft()) << "the uninstall left programs, the shortcut or the entry";
    EXPECT_TRUE(HostFiles() == before) << "the uninstall changed the host's files";
  }
}

// The start at logon: an installation with the properties given, then what the Startup folder
// holds: the watcher's shortcut only with STARTATLOGON=1, its arguments the quoted WATCHFOLDER
// (none without it: the watcher then takes WatchFolder of TPA.INI); the host's files untouched
// and the shortcut gone with the uninstall.
struct AtLogonCase {
  const char* name;
  std::vector<std::string> properties;  // as msiexec takes them, PROPERTY=value
  bool shortcut;                        // whether the Startup folder gets the watcher's shortcut
  std::string arguments;                // the shortcut's arguments
};

// An argument for the shell of Shell (within double quotes, inside its single-quoted line).
std::string ShellWord(const std::string& text) {
  std::string word = "\"";
  for (const char c : text) {
    if (c == '\\' || c == '"' || c == '$' || c == '`') word += '\\';
    word += c;
  }
  return word + "\"";
}

TEST_P(InstallerEndToEndTest, StartsTheWatcherAtLogonOnlyWhenAsked) {
  const std::vector<AtLogonCase> cases = {
      {"a folder without STARTATLOGON", {R"(WATCHFOLDER=D:\drops)"}, false, ""},
      {"STARTATLOGON other than 1", {"STARTATLOGON=0", R"(WATCHFOLDER=D:\drops)"}, false, ""},
      {"TPA.INI's folder", {"STARTATLOGON=1"}, true, ""},
      {"a share",
       {"STARTATLOGON=1", R"(WATCHFOLDER=\\mill\drops\m3)"},
       true,
       R"("\\mill\drops\m3")"},
      // The closing quote after a second backslash: one backslash would make it part of the
      // folder's name.
      {"a folder ending in a backslash",
       {"STARTATLOGON=1", R"(WATCHFOLDER=D:\drops\m3\)"},
       true,
       R"("D:\drops\m3\\")"},
      {"a folder with a blank",
       {"STARTATLOGON=1", R"(WATCHFOLDER=D:\shop drops\m3)"},
       true,
       R"("D:\shop drops\m3")"},
  };
  const std::string arch = arches_.back();
  const fs::path msi = Installer(ProjectVersion(), arch);
  ASSERT_TRUE(fs::exists(msi)) << msi << " is missing: run scripts/package";
  for (const AtLogonCase& at_logon : cases) {
    SCOPED_TRACE(at_logon.name);
    Fresh();
    const std::string windows_msi = CopyIn(msi, "vexa-" + arch + ".msi");
    const auto before = HostFiles();
    std::string args = "/i " + windows_msi;
    for (const std::string& property : at_logon.properties) args += " " + ShellWord(property);
    EXPECT_EQ(Msiexec(args), 0);
    EXPECT_TRUE(fs::exists(host_->host() / "vexa-watch.exe"));
    const std::vector<fs::path> shortcuts = StartupShortcuts();
    if (at_logon.shortcut) {
      // Windows resolves the Startup folder of an installation for the machine to all users'
      // one; Wine's msiexec to the installing user's own: either counts here.
      ASSERT_EQ(shortcuts.size(), 1U) << "the watcher's shortcut in one Startup folder";
      const std::string link = ReadBytes(shortcuts[0]);
      EXPECT_TRUE(HoldsText(link, R"(C:\Winner90\vexa-watch.exe)")) << "the shortcut's target";
      EXPECT_EQ(LinkArguments(link), at_logon.arguments);
    } else {
      EXPECT_TRUE(shortcuts.empty()) << shortcuts.size() << " shortcuts to the watcher";
    }
    EXPECT_TRUE(HostFiles() == before) << "the installation changed the host's files";
    EXPECT_EQ(Uninstall(windows_msi).back(), 0);
    EXPECT_TRUE(NoVexaLeft()) << "the uninstall left programs or shortcuts";
  }
}

// A newer version (the row's programs, as version <major>.<minor>.<patch + 1>) over an older
// installer (the other architecture's where the row takes two, its own otherwise): it replaces
// it; the older one then stops ("A newer version ...") and changes nothing; the newer one's
// uninstall leaves no Vexa.
TEST_P(InstallerEndToEndTest, ANewerVersionReplacesAnOlderOneAndIsNotReplacedByIt) {
  const std::string version = ProjectVersion();
  const std::string own = arches_.back();
  const std::string other = arches_.front();
  ASSERT_TRUE(fs::exists(Installer(version, other))) << "run scripts/package";
  ASSERT_TRUE(fs::exists(Installer(version, own))) << "run scripts/package";
  Fresh();
  const fs::path newer = host_->scratch() / "vexa-newer.msi";
  int status = 0;
  Shell("cd \"" + placed_->tree.string() + "\" && wixl -a " + own +
            " -D Version=" + NextVersion(version) + " -D Arch=" + own + " -D BinDir=. -o \"" +
            newer.string() + "\" \"" + VEXA_SOURCE_DIR + "/packaging/windows/vexa.wxs\"",
        status);
  ASSERT_EQ(status, 0) << "wixl could not make a newer installer";
  const auto before = HostFiles();
  const std::string older_msi = CopyIn(Installer(version, other), "vexa-" + other + ".msi");
  const std::string own_msi = CopyIn(Installer(version, own), "vexa-" + own + ".msi");
  const std::string newer_msi = CopyIn(newer, "vexa-newer.msi");

  (void)Msiexec("/i " + older_msi);
  EXPECT_EQ(Msiexec("/i " + newer_msi), 0);
  EXPECT_EQ(VexaEntries(), 1);
  EXPECT_EQ(StartMenuShortcuts(), 1);
  const std::string newer_program = ReadBytes(placed_->tree / "vexa.exe");
  EXPECT_EQ(ReadBytes(host_->host() / "vexa.exe"), newer_program);

  EXPECT_NE(Msiexec("/i " + own_msi), 0) << version << " installed over a newer version";
  EXPECT_EQ(VexaEntries(), 1);
  EXPECT_EQ(ReadBytes(host_->host() / "vexa.exe"), newer_program);

  EXPECT_EQ(Uninstall(newer_msi).back(), 0);
  EXPECT_TRUE(HostFiles() == before) << "the host's files changed";
  EXPECT_TRUE(NoVexaLeft()) << "something of Vexa is left after the uninstall";
}

INSTANTIATE_TEST_SUITE_P(Rows, InstallerEndToEndTest, ::testing::ValuesIn(test::WindowsRows()),
                         [](const ::testing::TestParamInfo<test::SystemRow>& row) {
                           return std::string(row.param.name);
                         });

}  // namespace
}  // namespace vexa
