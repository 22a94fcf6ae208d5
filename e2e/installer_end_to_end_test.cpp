// The release installers of scripts/package (dist/vexa-VERSION-windows-ARCH.msi) under the
// msiexec of each Windows row's prefix (testing/system_row.h: the installers a row takes), each
// into a scratch host installation: a silent install, the programs, the Start-menu shortcut and
// the entry in Programs and Features there, the row's own vexa.exe -INIT3 run from the host
// folder, a silent uninstall; the host's own files byte for byte through it all. Then, on a row
// that takes two installers, a newer version replaces the older one of the other architecture,
// and the older one does not install over it.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <chrono>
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
    fs::remove(host_->host() / "vexa.exe");
    fs::remove(host_->host() / "vexa-index.exe");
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
  // The Start menu's shortcuts named Vexa, for all users or this one.
  int StartMenuShortcuts() {
    int status = 0;
    const std::string out = Shell(
        "find \"$WINEPREFIX/drive_c\" -path \"*Start Menu/Programs/Vexa.lnk\" | wc -l", status);
    return std::atoi(out.c_str());
  }
  // The host's files with their bytes, but for the two programs.
  std::map<std::string, std::string> HostFiles() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(host_->host())) {
      const std::string name = entry.path().filename().string();
      if (entry.is_regular_file() && name != "vexa.exe" && name != "vexa-index.exe") {
        files[entry.path().string()] = ReadBytes(entry.path());
      }
    }
    return files;
  }
  // Whether the host's two programs are those of tree, stripped as scripts/package puts them
  // into the installer.
  bool InstalledAs(const ArchTree& arch) {
    for (const char* program : {"vexa.exe", "vexa-index.exe"}) {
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
    return !fs::exists(host_->host() / "vexa.exe") &&
           !fs::exists(host_->host() / "vexa-index.exe") && StartMenuShortcuts() == 0 &&
           VexaEntries() == 0;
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
        << "vexa.exe and vexa-index.exe of " << TreeOf(*placed_, arch).tree << " in C:\\Winner90";
    EXPECT_EQ(StartMenuShortcuts(), 1);
    EXPECT_EQ(VexaEntries(), 1);
    EXPECT_TRUE(HostFiles() == before) << "the host's files changed";
    if (TreeOf(*placed_, arch).tree == placed_->tree) {
      // The row's own programs run: -INIT3 from the host folder sets LastUp to 3.
      EXPECT_EQ(host_->Run("vexa", {"-INIT3"}, {}, {}, std::chrono::minutes(1)), 0);
      EXPECT_NE(ReadBytes(host_->ini()).find("\r\nLastUp=3\r\n"), std::string::npos);
    }
    before = HostFiles();  // as the host (and vexa -INIT3) left them
    EXPECT_EQ(Uninstall(windows_msi).back(), 0);
    EXPECT_TRUE(NoVexaLeft()) << "the uninstall left programs, the shortcut or the entry";
    EXPECT_TRUE(HostFiles() == before) << "the uninstall changed the host's files";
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
