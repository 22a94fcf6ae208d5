// build/vexa-watch --once on a scratch copy of the sample host: three programs dropped into an
// import folder (one still being written while the settle time runs) and one file whose name
// cannot be a program. Without a display, so that no editor runs: the batch imports and reports
// as a batch without a display does. Self-contained, over testing/sample_host.h and
// testing/index_names.h only.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/exit_status.h"
#include "index/index_record.h"
#include "testing/index_names.h"
#include "testing/sample_host.h"

namespace vexa {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::SampleHost;

constexpr const char* kBracketStart = "G150 (BRACKET 7)\r\n";
constexpr const char* kBracketRest = "G71 X120.5 Y80 Z12\r\nG0 X0\r\n";
// The longest the whole run may take.
constexpr std::chrono::seconds kRunLimit{60};

void Write(const fs::path& path, std::string_view content, std::ios::openmode mode = {}) {
  std::ofstream(path, std::ios::binary | mode) << content;
}

bool Holds(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

TEST(WatchEndToEndTest, OnceImportsTheSettledFilesAndRefusesAName) {
  SampleHost sample;
  const fs::path in = sample.scratch() / "import";
  fs::create_directory(in);
  Write(in / "1flange.nc", "G150 (FLANGE)\r\nG70 X4 Y4 Z1\r\n");
  Write(in / "7.tap", "G150 (SEVEN)\r\nP1\r\n");
  Write(in / "a|b.nc", "G0\r\n");
  Write(in / "3bracket.nc", kBracketStart);

  std::unique_ptr<platform::Process> watch =
      sample.Start(SampleHost::Built("vexa-watch"), {"--once", "--settle", "2", in.string()},
                   {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
  ASSERT_TRUE(watch);
  // The writer finishes the file while the settle time runs.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  Write(in / "3bracket.nc", kBracketRest, std::ios::app);
  Result<platform::WaitOutcome> status = watch->WaitFor(kRunLimit);
  ASSERT_TRUE(status.ok());
  ASSERT_TRUE(status->ended()) << "vexa-watch --once did not end";
  // A refused file and no editor to run: the batch's status for programs left out.
  EXPECT_EQ(status->exit_code, kExitSomeNotImported);

  const std::vector<std::string> names = test::IndexNames(ReadBytes(sample.index()));
  for (const char* id : {"1FLANGE", "3BRACKET", "7"}) EXPECT_TRUE(Holds(names, id)) << id;
  EXPECT_FALSE(Holds(names, "A|B"));
  EXPECT_EQ(ReadBytes(sample.prefix() / "drive_d" / "CNC" / "SRG" / "3" / "BRACKET"),
            std::string(kBracketStart) + kBracketRest)
      << "taken only once complete";
  // The imported files are gone, the refused one is in refused/, and the log tells it all.
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(in)) left.push_back(entry.path().filename());
  EXPECT_EQ(left, (std::vector<std::string>{"refused"}));
  EXPECT_EQ(ReadBytes(in / "refused" / "a|b.nc"), "G0\r\n");
  const std::string log = ReadBytes(sample.host() / "VEXA-WATCH.LOG");
  EXPECT_NE(log.find("refused a|b.nc (program A|B)"), std::string::npos) << log;
  EXPECT_NE(log.find("imported 3bracket.nc as program 3BRACKET"), std::string::npos) << log;
}

}  // namespace
}  // namespace vexa
