#include "platform/win32/win32_process.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/ansi_text.h"
#include "platform/win32/win32_app_info.h"
#include "testing/win32_scratch_folder.h"

namespace vexa::platform::win32 {
namespace {

// The test program is also the tiny program the tests start: started with VEXA_CHILD_REPORT
// set, it writes its own path, its arguments as the C runtime split them and the variable
// VEXA_CHILD_VALUE to that file, one per line, and ends with the exit status in
// VEXA_CHILD_EXIT, before any test runs.
const bool kChildDone = [] {
  const char* report = std::getenv("VEXA_CHILD_REPORT");
  if (report == nullptr || *report == '\0') return false;
  std::ofstream out(report, std::ios::binary);
  out << ExecutablePath() << "\n";
  for (int i = 1; i < __argc; ++i) out << "[" << __argv[i] << "]\n";
  const char* value = std::getenv("VEXA_CHILD_VALUE");
  out << "value=" << (value != nullptr ? value : "(unset)") << "\n";
  out.close();
  const char* exit_status = std::getenv("VEXA_CHILD_EXIT");
  ExitProcess(static_cast<UINT>(exit_status != nullptr ? std::atoi(exit_status) : 0));
}();

class Win32ProcessTest : public ::testing::Test {
 protected:
  // Starts program with args and the child's variables, waits for it; the report's lines.
  std::vector<std::string> Run(const std::string& program, const std::vector<std::string>& args,
                               int exit_status, int* status_seen = nullptr) {
    StartRequest request;
    request.program = program;
    request.args = args;
    request.show_state = 0;
    request.environment = {{"VEXA_CHILD_REPORT", scratch_ / "report.txt"},
                           {"vexa_child_exit", std::to_string(exit_status)},
                           {"VEXA_CHILD_VALUE", "a b=c"}};
    Result<std::unique_ptr<Process>> process = processes_.Start(request);
    EXPECT_TRUE(process.ok()) << (process.ok() ? "" : process.error().reason);
    if (!process.ok()) return {};
    Result<int> status = (*process)->Wait();
    EXPECT_TRUE(status.ok());
    if (status_seen != nullptr) *status_seen = status.ok() ? *status : -1;
    std::ifstream in(scratch_ / "report.txt", std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  vexa::test::ScratchFolder scratch_;
  Win32Processes processes_;
};

TEST_F(Win32ProcessTest, TheChildGetsEveryArgumentAsGivenAndItsExitStatusComesBack) {
  const std::vector<std::string> args = {
      "3BRACKET", "", "a b", R"(say "hi")", R"(C:\Dir\)", R"(C:\Some Dir\)", R"(a\\"b)", "\t"};
  int status = -1;
  std::vector<std::string> lines = Run(ExecutablePath(), args, 42, &status);
  EXPECT_EQ(status, 42);
  ASSERT_EQ(lines.size(), args.size() + 2);
  for (std::size_t i = 0; i < args.size(); ++i) EXPECT_EQ(lines[i + 1], "[" + args[i] + "]");
  // The variables were set on top of the inherited ones, the exit one despite its case.
  EXPECT_EQ(lines.back(), "value=a b=c");
}

// Unquoted, "C:\...\with blank\child.exe" would start "C:\...\with.exe", which is there too.
TEST_F(Win32ProcessTest, AProgramPathWithBlanksStartsThatProgram) {
  ASSERT_TRUE(CreateDirectoryA((scratch_ / "with blank").c_str(), nullptr));
  const std::string wanted = scratch_ / "with blank\\child.exe";
  ASSERT_TRUE(CopyFileA(ExecutablePath().c_str(), wanted.c_str(), FALSE));
  ASSERT_TRUE(CopyFileA(ExecutablePath().c_str(), (scratch_ / "with.exe").c_str(), FALSE));
  std::vector<std::string> lines = Run(wanted, {"x"}, 0);
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(EqualsIgnoreCaseAnsi(lines[0], wanted)) << lines[0];
}

TEST_F(Win32ProcessTest, AMissingProgramIsNotFound) {
  StartRequest request;
  request.program = scratch_ / "missing.exe";
  Result<std::unique_ptr<Process>> process = processes_.Start(request);
  ASSERT_FALSE(process.ok());
  EXPECT_EQ(process.error().kind, ErrorKind::kNotFound) << process.error().reason;
  EXPECT_NE(process.error().reason.find("missing.exe"), std::string::npos);
}

TEST(EnvironmentBlockTest, SetsOnTopWithoutRegardToCaseAndKeepsTheDriveFolders) {
  const char inherited[] = "=C:=C:\\x\0Path=C:\\bin\0TEMP=C:\\t\0b=1\0";
  std::string block =
      EnvironmentBlock(inherited, {{"PATH", "D:\\bin"}, {"a", "2"}, {"temp", "C:\\t"}});
  EXPECT_EQ(block, std::string("=C:=C:\\x\0a=2\0b=1\0PATH=D:\\bin\0temp=C:\\t\0\0", 40));
  EXPECT_EQ(EnvironmentBlock("\0", {}), std::string("\0\0", 2));
}

}  // namespace
}  // namespace vexa::platform::win32
