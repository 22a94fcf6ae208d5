// The built vexa program, on a scratch host laid out as sample/host, meets an index it may not
// write, a missing index folder, a full disk, and a source that has vanished or is a folder or a
// FIFO: each gets a clear message and its own non-zero exit status, and nothing is lost. On each
// row of testing/system_row.h where the fault means something there.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "testing/display.h"
#include "testing/host_under_test.h"
#include "testing/sample_host.h"
#include "testing/system_row.h"
#include "testing/x11_windows.h"

namespace vexa {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::SampleHost;

// The stored index for these runs: twenty records, more than the file size limit of the full
// disk case lets grow.
std::string TwentyRecords() {
  std::string index;
  for (int i = 0; i < 20; ++i) {
    std::string record = "4PART" + std::to_string(10 + i);
    record.resize(80, ' ');
    index += record + "\r\n";
  }
  return index;
}

struct FaultCase {
  const char* name;
  // Prepares the scratch host; may set the shell lines run before the program (Linux).
  std::function<void(const test::HostUnderTest& host, std::string& shell)> prepare;
  int status;
  // The start of the one line written to standard error where no display is there (Linux); a
  // Windows row reports in a box, answered here.
  const char* message;
};

// A case in a test's report: its name.
void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

// A row and a case: "Linux_ReadOnlyIndex".
using RowFault = std::tuple<test::SystemRow, FaultCase>;

class VexaProgramFaultsTest : public ::testing::TestWithParam<RowFault> {
 protected:
  void SetUp() override {
    VEXA_PLACE_ROW_OR_SKIP(std::get<0>(GetParam()), placed_);
    if (placed_->windows) {
      VEXA_SKIP_WITHOUT_X_DISPLAY();
    }
    host_ = std::make_unique<test::HostUnderTest>(*placed_);
    std::ofstream(index(), std::ios::binary) << TwentyRecords();
  }
  void TearDown() override {
    if (host_ && host_->windows()) test::ReleaseModifiers();
  }

  fs::path ini() const { return host_->ini(); }
  fs::path index() const { return host_->index(); }
  fs::path errors_file() const { return host_->scratch() / "stderr"; }
  static std::string Read(const fs::path& path) {
    return fs::exists(path) ? ReadBytes(path) : "<missing>";
  }

  // Runs "vexa 3BRACKET": on Linux through the shell after the given lines, without a display,
  // so that reports go to standard error, which is kept in a file; on a Windows row with the
  // box it shows answered. The exit status; said whether a box was answered.
  int RunVexa(const std::string& shell, bool& answered) {
    if (!host_->windows()) {
      std::unique_ptr<platform::Process> vexa = host_->StartCommand(
          {"/bin/sh", "-c", "unset DISPLAY WAYLAND_DISPLAY; " + shell + "\nexec \"$@\"", "sh",
           host_->Built("vexa").string(), "3BRACKET"},
          {}, errors_file());
      return vexa ? test::HostUnderTest::WaitWithin(*vexa, std::chrono::minutes(1)).value_or(-1)
                  : -1;
    }
    std::unique_ptr<platform::Process> vexa = host_->Start("vexa", {"3BRACKET"});
    if (!vexa) return -1;
    answered = test::KeyToWindowUntilTheEnd(*vexa, "^Vexa$", "Return", std::chrono::minutes(1));
    return test::HostUnderTest::WaitWithin(*vexa, std::chrono::seconds(10)).value_or(-1);
  }

  std::optional<test::PlacedRow> placed_;
  std::unique_ptr<test::HostUnderTest> host_;  // made once the test is not skipped
};

// The settings file with the two keys an import blanks before its scan blanked.
std::string IniAfterBlanking(std::string ini) {
  return test::WithIniValue(test::WithIniValue(std::move(ini), "FileIn", ""), "FileOut", "");
}

TEST_P(VexaProgramFaultsTest, ReportsAndExitsWithoutLosingAnything) {
  const FaultCase& c = std::get<1>(GetParam());
  const std::string ini_before = Read(ini());
  const std::string index_before = Read(index());
  std::string shell;
  c.prepare(*host_, shell);

  bool answered = false;
  EXPECT_EQ(RunVexa(shell, answered), c.status);
  if (host_->windows()) {
    EXPECT_TRUE(answered) << "no box named Vexa";
  } else {
    const std::string errors = Read(errors_file());
    EXPECT_TRUE(errors.starts_with(c.message)) << errors;
    EXPECT_EQ(errors.find('\n'), errors.size() - 1) << errors;  // one line
  }
  if (fs::exists(index())) {
    EXPECT_EQ(Read(index()), index_before);
  }
  EXPECT_EQ(Read(ini()), IniAfterBlanking(ini_before));
}

fs::path Bracket(const test::HostUnderTest& host) {
  return host.drive_d() / "CNC" / "SRG" / "3" / "BRACKET";
}
fs::path Sorg(const test::HostUnderTest& host) { return host.host() / "mod1" / "sorg"; }

std::string RowFaultName(const ::testing::TestParamInfo<RowFault>& param) {
  return std::string(std::get<0>(param.param).name) + "_" + std::get<1>(param.param).name;
}

// An index the program may not write. Root may write any file: the program then runs as nobody,
// with the rest of the prefix open to it.
void MakeTheIndexReadOnly(const test::HostUnderTest& host, std::string& shell) {
  const fs::path index = Sorg(host) / "INDICE.PRG";
  const fs::path& prefix = host.prefix();
  fs::permissions(prefix.parent_path(), fs::perms::all);
  for (const auto& entry : fs::recursive_directory_iterator(prefix)) {
    if (!entry.is_symlink()) fs::permissions(entry.path(), fs::perms::all);
  }
  fs::permissions(index, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // A copy of the program where nobody may run it, wherever the tree is.
  const std::string copy = "'" + (prefix.parent_path() / "vexa").string() + "'";
  shell = "if [ \"$(id -u)\" = 0 ]; then cp \"$1\" " + copy +
          "; shift; set -- setpriv --reuid=65534 --regid=65534 --clear-groups " + copy +
          " \"$@\"; fi";
}

// On every row.
INSTANTIATE_TEST_SUITE_P(
    Faults, VexaProgramFaultsTest,
    ::testing::Combine(
        ::testing::ValuesIn(test::SystemRows()),
        ::testing::Values(FaultCase{"MissingIndexFolder",
                                    [](const test::HostUnderTest& host, std::string&) {
                                      fs::remove_all(Sorg(host));
                                    },
                                    3,
                                    "Vexa: Cannot open the program index "
                                    "C:\\Winner90\\mod1\\sorg\\INDICE.PRG: "
                                    "No such file or directory"},
                          FaultCase{"VanishedSource",
                                    [](const test::HostUnderTest& host, std::string&) {
                                      fs::remove(Bracket(host));
                                      fs::create_symlink("BRACKET.gone", Bracket(host));
                                    },
                                    2, "Vexa: File Error  (53)  3BRACKET"},
                          FaultCase{"SourceIsAFolder",
                                    [](const test::HostUnderTest& host, std::string&) {
                                      fs::remove(Bracket(host));
                                      fs::create_directory(Bracket(host));
                                    },
                                    2, "Vexa: File Error  (75)  3BRACKET"})),
    RowFaultName);

// On Linux only. A read-only index: a Windows program under Wine run as root writes a file
// without write rights in place, as root may, and it cannot run as another user (the Wine server
// of the row's prefix is root's). A file size limit (ulimit) stops the writes of the process
// itself, which a Windows program under Wine shares with the Wine server. A FIFO is no file of a
// Windows drive.
const test::SystemRow kLinuxRow = test::SystemRows().front();
INSTANTIATE_TEST_SUITE_P(
    LinuxFaults, VexaProgramFaultsTest,
    ::testing::Combine(
        ::testing::Values(kLinuxRow),
        ::testing::Values(
            FaultCase{"ReadOnlyIndex", MakeTheIndexReadOnly, 3,
                      "Vexa: Cannot open the program index C:\\Winner90\\mod1\\sorg\\INDICE.PRG: "
                      "Permission denied"},
            // A file size limit of 512 bytes: the settings file fits, the index cannot grow.
            FaultCase{"FullDisk",
                      [](const test::HostUnderTest&, std::string& shell) {
                        shell = "trap '' XFSZ; ulimit -f 1";
                      },
                      3,
                      "Vexa: Cannot write the program index C:\\Winner90\\mod1\\sorg\\INDICE.PRG: "
                      "File too large"},
            // A FIFO without a writer: opened without waiting, and refused like a folder.
            FaultCase{"SourceIsAFifo",
                      [](const test::HostUnderTest& host, std::string&) {
                        fs::remove(Bracket(host));
                        ASSERT_EQ(mkfifo(Bracket(host).c_str(), 0600), 0);
                      },
                      2, "Vexa: File Error  (75)  3BRACKET"})),
    RowFaultName);

// A settings file that cannot be written: the -INIT form and an import fail with status 8 and
// one line on standard error, and the file (and the index) stay as they were. Linux only: the
// line is what a run without a display says; on every row, the box that a read-only settings
// file brings up is answered in import_end_to_end_test.cpp.
struct SettingsFaultCase {
  const char* name;
  std::function<void(const fs::path& ini)> prepare;
  const char* command;
  const char* message;  // the start of the one line written to standard error
};

class VexaProgramSettingsFaultsTest : public ::testing::TestWithParam<SettingsFaultCase> {};

TEST_P(VexaProgramSettingsFaultsTest, FailsWithStatus8AndChangesNothing) {
  const SettingsFaultCase& c = GetParam();
  SampleHost sample;
  platform::FileSystem& native = sample.system().NativeFiles();
  const std::string index_before = native.ReadFile(sample.index().string()).value();
  c.prepare(sample.ini());
  // A folder in its place reads as nothing, and must stay a folder.
  const auto ini_content = [&sample] {
    return fs::is_directory(sample.ini()) ? std::string("<folder>") : ReadBytes(sample.ini());
  };
  const std::string ini_before = ini_content();
  const fs::path errors = sample.scratch() / "stderr";

  const int status =
      sample.Run("/bin/sh",
                 {"-c", "unset DISPLAY WAYLAND_DISPLAY; exec \"$@\" 2>\"$VEXA_ERRORS\"", "sh",
                  SampleHost::Built("vexa"), c.command},
                 {{"VEXA_ERRORS", errors.string()}});

  EXPECT_EQ(status, 8);
  const std::string said = ReadBytes(errors);
  EXPECT_TRUE(said.starts_with(c.message)) << said;
  EXPECT_EQ(said.find('\n'), said.size() - 1) << said;  // one line
  EXPECT_EQ(ini_content(), ini_before);
  EXPECT_EQ(native.ReadFile(sample.index().string()).value(), index_before);
}

void MakeReadOnly(const fs::path& ini) {
  fs::permissions(ini, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

void MakeAFolder(const fs::path& ini) {
  fs::remove(ini);
  fs::create_directory(ini);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, VexaProgramSettingsFaultsTest,
    ::testing::Values(
        SettingsFaultCase{"InitOnReadOnlySettings", MakeReadOnly, "-INIT5",
                          "Vexa: The start delay cannot be stored in C:\\Winner90\\TPA.INI: "},
        SettingsFaultCase{"InitOnAFolder", MakeAFolder, "-INIT5",
                          "Vexa: The start delay cannot be stored in C:\\Winner90\\TPA.INI: "},
        SettingsFaultCase{"ImportOnReadOnlySettings", MakeReadOnly, "3BRACKET",
                          "Vexa: The host settings file C:\\Winner90\\TPA.INI cannot be "
                          "written, so nothing was imported: "}),
    [](const ::testing::TestParamInfo<SettingsFaultCase>& param) { return param.param.name; });

}  // namespace
}  // namespace vexa
