// The built vexa program, on a scratch copy of the sample host installation, meets an index it
// may not write, a missing index folder, a full disk, and a source that has vanished or is a
// folder or a FIFO: each gets a clear message and its own non-zero exit status, and nothing is
// lost.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "testing/sample_host.h"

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
  // Prepares the scratch prefix; may set the shell lines run before the program.
  std::function<void(const fs::path& prefix, std::string& shell)> prepare;
  int status;
  const char* message;  // the start of the one line written to standard error
};

class VexaProgramFaultsTest : public ::testing::TestWithParam<FaultCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Native().ReplaceWhole(index().string(), TwentyRecords()).ok());
  }

  fs::path prefix() const { return sample_.prefix(); }
  fs::path ini() const { return sample_.ini(); }
  fs::path index() const { return sample_.index(); }
  fs::path errors_file() const { return sample_.scratch() / "stderr"; }
  platform::FileSystem& Native() { return sample_.system().NativeFiles(); }
  std::string Read(const fs::path& path) {
    auto content = Native().ReadFile(path.string());
    return content.ok() ? content.value() : "<" + content.error().reason + ">";
  }

  // Runs "vexa 3BRACKET" through the shell after the given lines, without a display, so that
  // reports go to standard error, which is kept in a file.
  int RunVexa(const std::string& shell) {
    return sample_.Run(
        "/bin/sh",
        {"-c", "unset DISPLAY WAYLAND_DISPLAY; " + shell + "\nexec \"$@\" 2>\"$VEXA_ERRORS\"", "sh",
         SampleHost::Built("vexa"), "3BRACKET"},
        {{"VEXA_ERRORS", errors_file().string()}});
  }

  SampleHost sample_;
};

// The settings file with the two keys an import blanks before its scan blanked.
std::string IniAfterBlanking(std::string ini) {
  for (const char* key : {"FileIn=", "FileOut="}) {
    std::size_t at = ini.find(std::string("\r\n") + key) + 2;
    ini.erase(at + std::string(key).size(), ini.find("\r\n", at) - at - std::string(key).size());
  }
  return ini;
}

TEST_P(VexaProgramFaultsTest, ReportsAndExitsWithoutLosingAnything) {
  const FaultCase& c = GetParam();
  const std::string ini_before = Read(ini());
  const std::string index_before = Read(index());
  std::string shell;
  c.prepare(prefix(), shell);

  EXPECT_EQ(RunVexa(shell), c.status);
  const std::string errors = Read(errors_file());
  EXPECT_TRUE(errors.starts_with(c.message)) << errors;
  EXPECT_EQ(errors.find('\n'), errors.size() - 1) << errors;  // one line
  if (fs::exists(index())) {
    EXPECT_EQ(Read(index()), index_before);
  }
  EXPECT_EQ(Read(ini()), IniAfterBlanking(ini_before));
}

const fs::path kBracket = fs::path("drive_d") / "CNC" / "SRG" / "3" / "BRACKET";
const fs::path kSorg = fs::path("drive_c") / "Winner90" / "mod1" / "sorg";

INSTANTIATE_TEST_SUITE_P(
    Faults, VexaProgramFaultsTest,
    ::testing::Values(
        FaultCase{"ReadOnlyIndex",
                  [](const fs::path& prefix, std::string& shell) {
                    // Root may write any file: the program then runs as nobody, with the rest
                    // of the prefix open to it.
                    fs::permissions(prefix.parent_path(), fs::perms::all);
                    for (const auto& entry : fs::recursive_directory_iterator(prefix)) {
                      if (!entry.is_symlink()) {
                        fs::permissions(entry.path(), fs::perms::all);
                      }
                    }
                    fs::permissions(prefix / kSorg / "INDICE.PRG", fs::perms::owner_read |
                                                                       fs::perms::group_read |
                                                                       fs::perms::others_read);
                    // A copy of the program where nobody may run it, wherever the tree is.
                    const std::string copy = "'" + (prefix.parent_path() / "vexa").string() + "'";
                    shell = "if [ \"$(id -u)\" = 0 ]; then cp \"$1\" " + copy +
                            "; shift; set -- setpriv --reuid=65534 --regid=65534 --clear-groups " +
                            copy + " \"$@\"; fi";
                  },
                  3,
                  "Vexa: Cannot open the program index C:\\Winner90\\mod1\\sorg\\INDICE.PRG: "
                  "Permission denied"},
        FaultCase{"MissingIndexFolder",
                  [](const fs::path& prefix, std::string&) { fs::remove_all(prefix / kSorg); }, 3,
                  "Vexa: Cannot open the program index C:\\Winner90\\mod1\\sorg\\INDICE.PRG: "
                  "No such file or directory"},
        // A file size limit of 512 bytes: the settings file fits, the index cannot grow.
        FaultCase{"FullDisk",
                  [](const fs::path&, std::string& shell) { shell = "trap '' XFSZ; ulimit -f 1"; },
                  3,
                  "Vexa: Cannot write the program index C:\\Winner90\\mod1\\sorg\\INDICE.PRG: "
                  "File too large"},
        FaultCase{"VanishedSource",
                  [](const fs::path& prefix, std::string&) {
                    fs::remove(prefix / kBracket);
                    fs::create_symlink("BRACKET.gone", prefix / kBracket);
                  },
                  2, "Vexa: File Error  (53)  3BRACKET"},
        FaultCase{"SourceIsAFolder",
                  [](const fs::path& prefix, std::string&) {
                    fs::remove(prefix / kBracket);
                    fs::create_directory(prefix / kBracket);
                  },
                  2, "Vexa: File Error  (75)  3BRACKET"},
        // A FIFO without a writer: opened without waiting, and refused like a folder.
        FaultCase{"SourceIsAFifo",
                  [](const fs::path& prefix, std::string&) {
                    fs::remove(prefix / kBracket);
                    ASSERT_EQ(mkfifo((prefix / kBracket).c_str(), 0600), 0);
                  },
                  2, "Vexa: File Error  (75)  3BRACKET"}),
    [](const ::testing::TestParamInfo<FaultCase>& param) { return param.param.name; });

// A settings file that cannot be written: the -INIT form and an import fail with status 8 and
// one line on standard error, and the file (and the index) stay as they were.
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
