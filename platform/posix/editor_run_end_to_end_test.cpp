// A whole import on a scratch copy of the sample host installation, with the stand-in editor
// as the host's editor on a real (normally virtual) display: build/vexa scans, indexes, starts
// the editor and drives it by keystrokes; the editor's log, INDICE.PRG and TPA.INI show what
// happened.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/posix/sample_host_for_tests.h"

namespace vexa {
namespace {

namespace fs = std::filesystem;
using platform::posix::testing::ReadBytes;
using platform::posix::testing::SampleHost;

std::vector<std::string> Lines(const fs::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// What the stand-in logs for the open keystrokes of 3BRACKET: Ctrl+O, Y, N, Shift+Tab, the
// identifier, Enter, Enter.
std::vector<std::string> OpenKeys() {
  return {"key ctrl+o",  "key shift+Y", "key shift+N", "key shift+Tab", "key 3",
          "key shift+B", "key shift+R", "key shift+A", "key shift+C",   "key shift+K",
          "key shift+E", "key shift+T", "key Return",  "key Return"};
}

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

class EditorRunEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
      GTEST_SKIP() << "no X display; scripts/test runs the tests on a virtual one";
    }
    sample_ = std::make_unique<SampleHost>();
    fs::copy_file(SampleHost::Built("standin-editor"), host() / "Edigraf.exe");
  }

  fs::path host() const { return sample_->host(); }
  fs::path log() const { return sample_->scratch() / "editor.log"; }

  // Runs build/vexa 3BRACKET; fail names the identifiers the editor is to fail (see the
  // stand-in editor).
  int Import(const std::string& fail) {
    return sample_->Run(SampleHost::Built("vexa"), {"3BRACKET"},
                        {{"STANDIN_EDITOR_LOG", log().string()}, {"STANDIN_EDITOR_FAIL", fail}});
  }

  void ExpectIndexAndSettingsAfterTheImport() {
    std::string index = ReadBytes(host() / "mod1" / "sorg" / "INDICE.PRG");
    ASSERT_EQ(index.size(), std::size_t{4} * 82U);
    EXPECT_EQ(index.substr(std::size_t{2} * 82, 13), "3BRACKET     ");
    EXPECT_EQ(ReadBytes(host() / "TPA.INI"),
              "; Winner90 host settings\r\n[CNC90]\r\nMACHINE=WX-600\r\nDIRSOR=D:\\CNC\\\r\n"
              "UNITS=M\r\n\r\n[edigraf-exec]\r\nFileIn=\r\nFileOut=\r\nExec=0\r\n\r\n"
              "[edigraf-edit]\r\nPincoPalla=RULER;GRID\r\nFont=Courier New\r\n\r\n"
              "[VEXA]\r\nHideW90= 1\r\nLastUp=0\r\n");
  }

  std::unique_ptr<SampleHost> sample_;  // made once the test is not skipped
};

TEST_F(EditorRunEndToEndTest, ImportOpensAndSavesTheProgramInTheEditor) {
  ASSERT_EQ(Import(""), 0);
  EXPECT_EQ(Lines(log()), Join({{"start"},
                                OpenKeys(),
                                {"open 3BRACKET", "key ctrl+s", "save 3BRACKET", "key shift+N",
                                 "key alt+F4", "close"}}));
  ExpectIndexAndSettingsAfterTheImport();
}

// The sample's editor mode hides the editor: a failed title check closes it by the recovery
// keystrokes, and a second pass with the editor shown saves the program.
TEST_F(EditorRunEndToEndTest, FailedTitleCheckIsRecoveredByASecondPass) {
  ASSERT_EQ(Import("3BRACKET:1"), 0);
  EXPECT_EQ(Lines(log()), Join({{"start"},
                                OpenKeys(),
                                {"open failed 3BRACKET", "key Return", "key Return",
                                 "key shift+Tab", "key Return", "key alt+F4", "close", "start"},
                                OpenKeys(),
                                {"open 3BRACKET", "key ctrl+s", "save 3BRACKET", "key shift+N",
                                 "key alt+F4", "close"}}));
  ExpectIndexAndSettingsAfterTheImport();
}

// On a bare X server nothing gives the editor's window the keyboard: the run gives it the
// focus itself. The run gets a virtual display of its own, without a window manager, and a
// time limit, as a run whose keys go nowhere would wait for ever.
TEST(EditorRunBareDisplayTest, ImportOpensAndSavesTheProgramWithoutAWindowManager) {
  if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "no Xvfb";
  SampleHost sample;
  fs::copy_file(SampleHost::Built("standin-editor"), sample.host() / "Edigraf.exe");
  fs::path log = sample.scratch() / "editor.log";
  int status =
      sample.Run("/usr/bin/timeout",
                 {"60", "bash", std::string(VEXA_SOURCE_DIR) + "/scripts/with-virtual-display",
                  "--bare", SampleHost::Built("vexa"), "3BRACKET"},
                 {{"STANDIN_EDITOR_LOG", log.string()}, {"STANDIN_EDITOR_FAIL", ""}});
  ASSERT_EQ(status, 0);
  EXPECT_EQ(Lines(log), Join({{"start"},
                              OpenKeys(),
                              {"open 3BRACKET", "key ctrl+s", "save 3BRACKET", "key shift+N",
                               "key alt+F4", "close"}}));
}

}  // namespace
}  // namespace vexa
