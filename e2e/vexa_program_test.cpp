// Runs the built vexa program on a scratch copy of the sample host installation and checks the
// host's files byte for byte. Linux only: the runs have no display, so that the editor run fails
// at once and reports are lines on standard error, and a POSIX signal stops one at its start; a
// Windows row always has a desktop (import_end_to_end_test.cpp runs the import there).

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "testing/sample_host.h"

namespace vexa {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::SampleHost;

std::string TodayAsIndexDate() {
  std::time_t now = std::time(nullptr);
  std::tm local = *std::localtime(&now);
  char text[32];
  std::snprintf(text, sizeof text, "%02d/%02d/%02d", (local.tm_mon + 1) % 100, local.tm_mday % 100,
                local.tm_year % 100);
  return text;
}

class VexaProgramTest : public ::testing::Test {
 protected:
  fs::path ini() const { return sample_.ini(); }
  fs::path index() const { return sample_.index(); }

  // No display: reports come as lines on standard error, not as boxes waiting for a click.
  int RunVexa(std::vector<std::string> args) {
    return sample_.Run(SampleHost::Built("vexa"), std::move(args),
                       {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
  }

  SampleHost sample_;
};

// The record an import of the sample program 3BRACKET writes.
std::string BracketRecord() {
  std::string r = "3BRACKET     BRACKET 7 MOUNTING       " + TodayAsIndexDate() + " ";
  r += std::string("\x00\x00\x00\x00\x00\x00", 6);
  r += "M";
  r += std::string("\x00\x00\xF1\x42", 4);  // 120.5
  r += std::string("\x00\x00\xA0\x42", 4);  // 80
  r += std::string("\x00\x00\x40\x41", 4);  // 12
  r += std::string("\x00\x00\x00\x00\x01\x00\xA4\x00N\x00\x00\xA0\x00N\r\n", 16);
  return r;
}

TEST_F(VexaProgramTest, ImportInsertsTheRecordAndBlanksTheEditorFiles) {
  std::string before = ReadBytes(index());
  ASSERT_EQ(before.size(), 3 * 82U);

  // The sample tree holds no editor: the editor run reports it (status 6) after the index update.
  ASSERT_EQ(RunVexa({"3bracket"}), 6);

  std::string expected = before.substr(0, 164) + BracketRecord() + before.substr(164);
  EXPECT_EQ(ReadBytes(index()), expected);
  EXPECT_EQ(ReadBytes(ini()),
            "; Winner90 host settings\r\n[CNC90]\r\nMACHINE=WX-600\r\nDIRSOR=D:\\CNC\\\r\n"
            "UNITS=M\r\n\r\n[edigraf-exec]\r\nFileIn=\r\nFileOut=\r\nExec=0\r\n\r\n"
            "[edigraf-edit]\r\nPincoPalla=RULER;GRID\r\nFont=Courier New\r\n\r\n"
            "[VEXA]\r\nHideW90= 1\r\nLastUp=0\r\n");

  // A second import of the same program refreshes its record in place.
  ASSERT_EQ(RunVexa({"3BRACKET"}), 6);
  EXPECT_EQ(ReadBytes(index()), expected);
}

TEST_F(VexaProgramTest, InitFormStoresTheDelayOnly) {
  std::string index_before = ReadBytes(index());
  ASSERT_EQ(RunVexa({"-init4"}), 0);
  std::string settings = ReadBytes(ini());
  EXPECT_NE(settings.find("\r\n[VEXA]\r\nHideW90= 1\r\nLastUp=4\r\n"), std::string::npos);
  EXPECT_NE(settings.find("FileIn=C:\\Winner90\\tmp\\LAST.IN\r\n"), std::string::npos);
  EXPECT_EQ(ReadBytes(index()), index_before);
}

TEST_F(VexaProgramTest, FailuresHaveTheirOwnExitStatus) {
  EXPECT_EQ(RunVexa({"3NOSUCH"}), 2);
  { std::ofstream(index(), std::ios::app | std::ios::binary) << 'x'; }
  std::string damaged = ReadBytes(index());
  EXPECT_EQ(RunVexa({"3BRACKET"}), 4);
  EXPECT_EQ(ReadBytes(index()), damaged);
  fs::remove(index());
  fs::remove(index().parent_path());
  EXPECT_EQ(RunVexa({"3BRACKET"}), 3);
}

// Every file of the host installation with its bytes.
std::map<std::string, std::string> FilesUnder(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) files[entry.path().string()] = ReadBytes(entry.path());
  }
  return files;
}

// A SIGTERM that comes as the program starts (making its services opens the display and the
// sound, which takes a while): each form of the command line ends with the stop's status, not
// by the signal, and reads and writes nothing. The signal is sent at once; it is held blocked
// from the start until the program takes the stop signals over, so that it is there at the
// first moment the program can take it, whatever the timing of the start.
TEST_F(VexaProgramTest, SignalAtTheStartEndsWithTheStopStatusWritingNothing) {
  const fs::path list = sample_.scratch() / "job.lst";
  std::ofstream(list, std::ios::binary) << "3BRACKET\r\n";
  const std::vector<std::string> forms[] = {{"3BRACKET"}, {"@" + list.string()}, {"-INIT4"}};
  for (const std::vector<std::string>& args : forms) {
    SCOPED_TRACE(args.front());
    const auto before = FilesUnder(sample_.host());
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    sigset_t old_mask;
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &term, &old_mask), 0);
    std::unique_ptr<platform::Process> vexa =
        sample_.Start(SampleHost::Built("vexa"), args, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
    ASSERT_EQ(pthread_sigmask(SIG_SETMASK, &old_mask, nullptr), 0);
    ASSERT_TRUE(vexa);
    ASSERT_EQ(kill(static_cast<pid_t>(vexa->Id()), SIGTERM), 0);

    std::optional<int> status;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!status && std::chrono::steady_clock::now() < deadline) {
      auto waited = vexa->WaitFor(std::chrono::milliseconds(100));
      ASSERT_TRUE(waited.ok());
      if (waited->ended()) status = waited->exit_code;
    }
    ASSERT_TRUE(status.has_value()) << "vexa did not end";
    EXPECT_EQ(status, 7);
    EXPECT_TRUE(FilesUnder(sample_.host()) == before);
  }
}

}  // namespace
}  // namespace vexa
