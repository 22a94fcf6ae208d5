// The built vexa program, on a scratch copy of the sample host installation, under unlucky
// environments and names: a program name no file may have, a command line in the locale's
// encoding, a trailing blank, a UNC source folder, a Wayland display that does not answer.
// Each run either imports the right program or ends with a clear line on standard error, the
// documented status and the host's files as they were. Linux only: a locale's encoding, a
// Wayland display and the prefix's dosdevices/unc folder are what the Linux program meets; a
// Windows program gets its command line from the system in the ANSI code page.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "testing/sample_host.h"

namespace vexa {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::SampleHost;

const fs::path kSource = fs::path("drive_d") / "CNC" / "SRG" / "3";

struct EnvironmentCase {
  const char* name;
  std::vector<std::string> args;
  SampleHost::Environment environment;  // on top of: no display, the C locale
  // Prepares the scratch prefix (may be empty).
  std::function<void(const fs::path& prefix)> prepare;
  int status;
  const char* message;  // the one line on standard error; nullptr: none is looked at
  // The name field of the record written (the first 13 bytes), or nullptr: the index stays as
  // it was, and so does the settings file when the run was refused (status 1).
  const char* record;
};

class VexaProgramEnvironmentTest : public ::testing::TestWithParam<EnvironmentCase> {
 protected:
  SampleHost sample_;
};

TEST_P(VexaProgramEnvironmentTest, ImportsTheRightProgramOrRefusesItCleanly) {
  const EnvironmentCase& c = GetParam();
  if (c.prepare) c.prepare(sample_.prefix());
  const std::string ini_before = ReadBytes(sample_.ini());
  const std::string index_before = ReadBytes(sample_.index());
  const fs::path errors = sample_.scratch() / "stderr";
  // Started in C:\, where a path read as rooted on the current drive would lead.
  std::vector<std::string> args = {"-c", "cd \"$VEXA_CWD\" && exec \"$@\" 2>\"$VEXA_ERRORS\"", "sh",
                                   SampleHost::Built("vexa")};
  args.insert(args.end(), c.args.begin(), c.args.end());
  SampleHost::Environment environment = {{"VEXA_ERRORS", errors.string()},
                                         {"VEXA_CWD", (sample_.prefix() / "drive_c").string()},
                                         {"DISPLAY", ""},
                                         {"WAYLAND_DISPLAY", ""},
                                         {"LC_ALL", "C"}};
  environment.insert(environment.end(), c.environment.begin(), c.environment.end());

  EXPECT_EQ(sample_.Run("/bin/sh", args, environment), c.status);
  const std::string lines = ReadBytes(errors);
  if (c.message != nullptr) {
    EXPECT_EQ(lines, std::string(c.message) + "\n");
  }
  const std::string index = ReadBytes(sample_.index());
  if (c.record == nullptr) {
    if (c.status == 1) {
      EXPECT_EQ(ReadBytes(sample_.ini()), ini_before);
    }
    EXPECT_EQ(index, index_before);
  } else {
    ASSERT_EQ(index.size(), index_before.size() + 82) << lines;
    bool found = false;
    for (std::size_t at = 0; at < index.size(); at += 82) {
      found = found || index.substr(at, 13) == c.record;
    }
    EXPECT_TRUE(found) << lines;
  }
}

// Sets DIRSOR of the sample's settings file.
void SetSourceFolder(const fs::path& prefix, const std::string& folder) {
  fs::path ini = prefix / "drive_c" / "Winner90" / "TPA.INI";
  std::string text = ReadBytes(ini);
  std::string old_line = "DIRSOR=D:\\CNC\\\r\n";
  text.replace(text.find(old_line), old_line.size(), "DIRSOR=" + folder + "\r\n");
  std::ofstream(ini, std::ios::binary) << text;
}

// The sample program BRACKET copied to a folder of the prefix under another name.
void CopyBracket(const fs::path& prefix, const fs::path& folder, const std::string& name) {
  fs::create_directories(prefix / folder);
  fs::copy_file(prefix / kSource / "BRACKET", prefix / folder / name);
}

INSTANTIATE_TEST_SUITE_P(
    Environments, VexaProgramEnvironmentTest,
    ::testing::Values(
        EnvironmentCase{"CarriageReturnInTheName",
                        {"3A\rB"},
                        {},
                        {},
                        1,
                        "Vexa: The program name 3A\\x0DB cannot be imported: a file name cannot "
                        "hold the control character 13",
                        nullptr},
        EnvironmentCase{
            "PathInTheName",
            {"3../../X"},
            {},
            [](const fs::path& prefix) { CopyBracket(prefix, fs::path("drive_d") / "CNC", "X"); },
            1,
            "Vexa: The program name 3../../X cannot be imported: a file name cannot "
            "hold the character \"/\"",
            nullptr},
        EnvironmentCase{"Utf8NameInAUtf8Locale",
                        {"3\xC3\x89"
                         "crou"},
                        {{"LC_ALL", "C.UTF-8"}},
                        [](const fs::path& prefix) {
                          CopyBracket(prefix, kSource,
                                      "\xC3\x89"
                                      "CROU");
                        },
                        6,
                        nullptr,
                        "3\xC9"
                        "CROU       "},
        EnvironmentCase{"CharacterOutsideTheCodePage",
                        {"3\xCE\xA9"},
                        {{"LC_ALL", "C.UTF-8"}},
                        {},
                        1,
                        "Vexa: The command line cannot be read: the character U+03A9 has no "
                        "place in the ANSI code page",
                        nullptr},
        EnvironmentCase{
            "TrailingBlankOfTheName", {"3BRACKET "}, {}, {}, 6, nullptr, "3BRACKET     "},
        EnvironmentCase{
            "UncSourceFolder",
            {"3BRACKET"},
            {},
            [](const fs::path& prefix) {
              SetSourceFolder(prefix, "\\\\Server\\Share\\");
              CopyBracket(prefix, fs::path("dosdevices") / "unc" / "server" / "share" / "SRG" / "3",
                          "BRACKET");
              fs::remove(prefix / kSource / "BRACKET");
            },
            6,
            nullptr,
            "3BRACKET     "},
        // A UNC folder that the prefix does not have is no folder of the current drive.
        EnvironmentCase{"UncSourceFolderMissing",
                        {"3BRACKET"},
                        {},
                        [](const fs::path& prefix) {
                          SetSourceFolder(prefix, "\\\\Server\\Share\\");
                          CopyBracket(prefix,
                                      fs::path("drive_c") / "Server" / "Share" / "SRG" / "3",
                                      "BRACKET");
                        },
                        2,
                        "Vexa: File Error  (53)  3BRACKET",
                        nullptr},
        EnvironmentCase{"DeadWaylandDisplay",
                        {"3MISSING"},
                        {{"WAYLAND_DISPLAY", "/nonexistent/wayland-0"}},
                        {},
                        2,
                        "Vexa: File Error  (53)  3MISSING",
                        nullptr}),
    [](const ::testing::TestParamInfo<EnvironmentCase>& param) { return param.param.name; });

}  // namespace
}  // namespace vexa
