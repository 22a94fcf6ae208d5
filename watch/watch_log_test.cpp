/*
 * Drives the log against an in-memory platform and compares what reached the file with what
 * reached standard error. The cases cover the line format, the shifting of full files and a file
 * that refuses writing. The small limit and the fixed time of day are set in the tests, so the
 * expected text can be worked out by hand.
 */
#include "watch/watch_log.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/fake/fake_platform.h"
#include "platform/fake/faulty_files.h"

namespace vexa {
namespace {

constexpr const char* kLog = "C:\\Winner90\\VEXA-WATCH.LOG";

TEST(WatchLogTest, EachLineIsTimedInTheFileAndOnStandardError) {
  platform::fake::FakePlatform fake;
  fake.files.AddDirectory("C:\\Winner90");
  // 47045.75 seconds: the fraction is dropped, not rounded, which gives 13:04:05.
  fake.clock.seconds_since_midnight = 13 * 3600 + 4 * 60 + 5.75;
  WatchLog log(fake.files, kLog, fake.clock, fake.errors);
  log.Write("taken A.NC as program A");
  log.Write("imported A.NC as program A: imported and saved");
  EXPECT_EQ(fake.files.Get(kLog),
            "2002-08-07 13:04:05 taken A.NC as program A\r\n"
            "2002-08-07 13:04:05 imported A.NC as program A: imported and saved\r\n");
  EXPECT_EQ(fake.errors.lines,
            (std::vector<std::string>{"2002-08-07 13:04:05 taken A.NC as program A",
                                      "2002-08-07 13:04:05 imported A.NC as program A: imported "
                                      "and saved"}));
}

// Ten lines at two a file fill five files, but the log and three older ones are kept, so lines one
// and two are gone at the end.
TEST(WatchLogTest, AFullLogMovesToTheOlderFilesAndTheOldestGoes) {
  platform::fake::FakePlatform fake;
  fake.files.AddDirectory("C:\\Winner90");
  // Each line is 20 + 10 + 2 bytes: two fit under the limit, a third does not.
  WatchLog log(fake.files, kLog, fake.clock, fake.errors, 70);
  for (const char* line : {"line one..", "line two..", "line 3....", "line 4....", "line 5....",
                           "line 6....", "line 7....", "line 8....", "line 9....", "line 10..."}) {
    log.Write(line);
  }
  const auto lines_of = [&fake](const std::string& path) {
    std::string content = fake.files.Get(path).value_or("<none>");
    std::string names;
    for (std::size_t at = content.find("line"); at != std::string::npos;
         at = content.find("line", at + 1)) {
      names += content.substr(at + 5, 2) + ";";
    }
    return names;
  };
  EXPECT_EQ(lines_of(kLog), "9.;10;");
  EXPECT_EQ(lines_of(std::string(kLog) + ".1"), "7.;8.;");
  EXPECT_EQ(lines_of(std::string(kLog) + ".2"), "5.;6.;");
  EXPECT_EQ(lines_of(std::string(kLog) + ".3"), "3.;4.;");
  EXPECT_FALSE(fake.files.Get(std::string(kLog) + ".4").has_value());
  for (const char* path : {"", ".1", ".2", ".3"}) {
    EXPECT_LE(fake.files.Get(std::string(kLog) + path)->size(), 70u) << path;
  }
}

TEST(WatchLogTest, ALogThatCannotBeWrittenIsToldOnceAndTheLinesStillGoToStandardError) {
  platform::fake::FakePlatform fake;
  platform::fake::FaultyFileSystem faulty(fake.files);
  faulty.FailPath(kLog, Error{ErrorKind::kAccessDenied, "Permission denied"});
  WatchLog log(faulty, kLog, fake.clock, fake.errors);
  log.Write("first");
  log.Write("second");
  // Three lines from two writes: "first", the notice that the log cannot be written, and "second".
  // The second failure adds no notice because no write has worked in between.
  ASSERT_EQ(fake.errors.lines.size(), 3u);
  EXPECT_NE(fake.errors.lines[1].find("cannot be written: Permission denied"), std::string::npos);
  EXPECT_NE(fake.errors.lines[2].find("second"), std::string::npos);
}

}  // namespace
}  // namespace vexa
