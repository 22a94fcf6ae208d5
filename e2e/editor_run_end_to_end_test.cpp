// A whole import on a scratch copy of the sample host installation, with the stand-in editor
// as the host's editor on a real (normally virtual) display: build/vexa scans, indexes, starts
// the editor and drives it by keystrokes; the editor's log, INDICE.PRG and TPA.INI show what
// happened.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

#include "testing/display.h"
#include "testing/sample_host.h"

namespace vexa {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::SampleHost;

std::vector<std::string> Lines(const fs::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// What the stand-in logs for the open keystrokes of id (digits and capitals), as
// e2e/editor_open_keys.txt lists them.
std::vector<std::string> OpenKeysOf(const std::string& id) {
  std::ifstream in(fs::path(VEXA_SOURCE_DIR) / "e2e" / "editor_open_keys.txt");
  std::vector<std::string> keys;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line.starts_with('#')) continue;
    if (line != "ID") {
      keys.push_back(line);
      continue;
    }
    for (char c : id) {
      keys.push_back(std::isdigit(static_cast<unsigned char>(c)) != 0
                         ? std::string("key ") + c
                         : std::string("key shift+") + c);
    }
  }
  return keys;
}
std::vector<std::string> OpenKeys() { return OpenKeysOf("3BRACKET"); }

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

class EditorRunEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VEXA_SKIP_WITHOUT_X_DISPLAY();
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

std::vector<std::string> SavedKeysOf(const std::string& id) {
  return Join({OpenKeysOf(id), {"open " + id, "key ctrl+s", "save " + id, "key shift+N"}});
}

// A batch import on the sample host, its standard error kept: build/vexa @LIST with the list's
// lines, the hidden editor (the sample's mode) failing the identifiers of fail. Each message box
// that vexa shows on the display is answered, in turn, with the keys of answers (Return: Yes or
// OK; Escape: No), as an operator would.
class BatchEditorRunEndToEndTest : public EditorRunEndToEndTest {
 protected:
  int Batch(const std::string& lines, const std::string& fail,
            const std::vector<std::string>& answers) {
    const fs::path list = sample_->scratch() / "job.lst";
    std::ofstream(list, std::ios::binary) << lines;
    // A time limit, so that a box nobody answers cannot hold the tests for ever.
    std::unique_ptr<platform::Process> vexa =
        sample_->Start("/usr/bin/timeout",
                       {"300", "/bin/sh", "-c", "exec \"$0\" \"$1\" 2>\"$2\"",
                        SampleHost::Built("vexa"), "@" + list.string(), errors().string()},
                       {{"STANDIN_EDITOR_LOG", log().string()}, {"STANDIN_EDITOR_FAIL", fail}});
    if (vexa == nullptr) return -1;
    for (const std::string& key : answers) {
      // The box, once shown and given the focus (not the toolkit's hidden window of the
      // program: xdotool ignores case), gets the key; tried again while it is not there yet.
      const std::string answer =
          "for try in $(seq 120); do w=$(xdotool search --onlyvisible --name '^Vexa$' | head -1); "
          "[ -n \"$w\" ] && xdotool windowactivate --sync \"$w\" && "
          "[ \"$(xdotool getactivewindow)\" = \"$w\" ] && "
          "exec xdotool key --clearmodifiers " +
          key + "; sleep 1; done >/dev/null 2>&1; exit 1";
      EXPECT_EQ(std::system(answer.c_str()), 0) << "no box to answer with " << key;
    }
    auto status = vexa->Wait();
    return status.ok() ? status.value() : -1;
  }
  fs::path errors() const { return sample_->scratch() / "errors.txt"; }
  // The outcome lines that vexa wrote to standard error (without what the toolkit writes there).
  std::vector<std::string> Outcomes() const {
    std::vector<std::string> outcomes;
    for (const std::string& line : Lines(errors())) {
      if (line.find(" (line ") != std::string::npos) outcomes.push_back(line);
    }
    return outcomes;
  }

  // The index holds the sample's records and the batch's, in order; the settings are as the
  // sample had them but for the keys an import blanks, sets or puts back.
  void ExpectIndexAndSettings(const std::vector<std::string>& names) {
    const std::string index = ReadBytes(host() / "mod1" / "sorg" / "INDICE.PRG");
    std::vector<std::string> stored;
    for (std::size_t at = 0; at + 82 <= index.size(); at += 82) {
      const std::string name = index.substr(at, 12);
      stored.push_back(name.substr(0, name.find_last_not_of(' ') + 1));
    }
    EXPECT_EQ(stored, names);
    EXPECT_EQ(ReadBytes(host() / "TPA.INI"),
              "; Winner90 host settings\r\n[CNC90]\r\nMACHINE=WX-600\r\nDIRSOR=D:\\CNC\\\r\n"
              "UNITS=M\r\n\r\n[edigraf-exec]\r\nFileIn=\r\nFileOut=\r\nExec=0\r\n\r\n"
              "[edigraf-edit]\r\nPincoPalla=RULER;GRID\r\nFont=Courier New\r\n\r\n"
              "[VEXA]\r\nHideW90= 1\r\nLastUp=0\r\n");
  }
};

// Three programs, the middle one failing its title check in the hidden editor: the recovery
// keys close it, and the question decides whether the third is opened in a shown editor.
TEST_F(BatchEditorRunEndToEndTest, TheMiddleProgramFailsItsCheckAndTheAnswerDecides) {
  const std::vector<std::string> recovered = {
      "open failed 1FLANGE", "key Return", "key Return", "key shift+Tab",
      "key Return",          "key alt+F4", "close"};
  for (const bool go_on : {false, true}) {
    SCOPED_TRACE(go_on ? "Yes" : "No");
    SetUp();  // a fresh copy of the sample host for each answer
    ASSERT_EQ(Batch("3BRACKET\r\n1FLANGE\r\n7\r\n", "1FLANGE", {go_on ? "Return" : "Escape"}), 6);
    std::vector<std::string> expected =
        Join({{"start"}, SavedKeysOf("3BRACKET"), OpenKeysOf("1FLANGE"), recovered});
    if (go_on) expected = Join({expected, {"start"}, SavedKeysOf("7"), {"key alt+F4", "close"}});
    EXPECT_EQ(Lines(log()), expected);
    EXPECT_EQ(Outcomes(),
              (std::vector<std::string>{
                  "3BRACKET (line 1): imported and saved",
                  "1FLANGE (line 2): editor failed: imported, but the editor did not open and save "
                  "it",
                  go_on ? "7 (line 3): imported and saved"
                        : "7 (line 3): editor failed: imported, but the editor did not open and "
                          "save it"}));
    ExpectIndexAndSettings({"1FLANGE", "3ANGLE", "3BRACKET", "5HOUSING", "7"});
  }
}

// A source that cannot be read is left out; the others are imported and saved in one editor run,
// and the box at the end names the one left out.
TEST_F(BatchEditorRunEndToEndTest, AMissingSourceIsLeftOutAndTheOthersAreImported) {
  ASSERT_EQ(Batch("; job 17\r\n3BRACKET\r\n3MISSING\r\n7\r\n", "", {"Return"}), 10);
  EXPECT_EQ(Lines(log()),
            Join({{"start"}, SavedKeysOf("3BRACKET"), SavedKeysOf("7"), {"key alt+F4", "close"}}));
  EXPECT_EQ(Outcomes(),
            (std::vector<std::string>{"3BRACKET (line 2): imported and saved",
                                      "3MISSING (line 3): source error: File Error  (53)  3MISSING",
                                      "7 (line 4): imported and saved"}));
  ExpectIndexAndSettings({"1FLANGE", "3ANGLE", "3BRACKET", "5HOUSING", "7"});
}

// The processes of this machine whose program is path; empty when none runs.
std::vector<pid_t> ProcessesOf(const fs::path& path) {
  std::vector<pid_t> found;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code unreadable;
    if (fs::read_symlink(entry.path() / "exe", unreadable) == path) {
      found.push_back(static_cast<pid_t>(std::stol(name)));
    }
  }
  return found;
}

// Waits up to limit for condition; says whether it came true.
template <typename Condition>
bool WaitUntil(Condition condition, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// Sets the editor mode "Show Winner90 Editor and pause" (HideW90= 2), which keeps the editor
// open, starts build/vexa 3BRACKET on sample and waits until the editor has saved the program and
// vexa waits for the editor's end.
void StartImportThatWaitsForTheEditor(SampleHost& sample, const fs::path& log,
                                      std::unique_ptr<platform::Process>& vexa) {
  std::string ini = ReadBytes(sample.ini());
  ini.replace(ini.find("HideW90= 1"), 10, "HideW90= 2");
  std::ofstream(sample.ini(), std::ios::binary) << ini;
  vexa = sample.Start(SampleHost::Built("vexa"), {"3BRACKET"},
                      {{"STANDIN_EDITOR_LOG", log.string()}, {"STANDIN_EDITOR_FAIL", ""}});
  ASSERT_NE(vexa, nullptr);
  ASSERT_TRUE(WaitUntil(
      [&] {
        const std::vector<std::string> lines = Lines(log);
        return !lines.empty() && lines.back() == "key shift+N";
      },
      std::chrono::seconds(60)));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

// Sends signal_number to process and waits up to 20 seconds for its end: its exit status, or
// nullopt when the signal could not be sent or the process did not end.
std::optional<int> SignalAndWait(platform::Process& process, int signal_number) {
  if (kill(static_cast<pid_t>(process.Id()), signal_number) != 0) return std::nullopt;
  std::optional<int> status;
  WaitUntil(
      [&] {
        auto waited = process.WaitFor(std::chrono::milliseconds(100));
        if (waited.ok() && waited->ended()) status = waited->exit_code;
        return status.has_value();
      },
      std::chrono::seconds(20));
  return status;
}

// The editor is left open, to the operator: the test checks that one runs and closes it.
void CloseTheEditorLeftOpen(const fs::path& editor_program) {
  const std::vector<pid_t> editors = ProcessesOf(editor_program);
  EXPECT_EQ(editors.size(), 1u);
  for (pid_t editor : editors) kill(editor, SIGTERM);
  EXPECT_TRUE(
      WaitUntil([&] { return ProcessesOf(editor_program).empty(); }, std::chrono::seconds(10)));
}

// A signal while vexa waits for the editor's end (the editor mode "Show Winner90 Editor and
// pause" keeps it open): SIGTERM ends vexa with status 7 and the settings put back; SIGKILL
// leaves PincoPalla blank with its value kept in [VEXA], which the next start puts back.
TEST_F(EditorRunEndToEndTest, SignalDuringTheEditorRunLeavesTheSettingsAsTheyWere) {
  const std::string settings_after =
      "; Winner90 host settings\r\n[CNC90]\r\nMACHINE=WX-600\r\nDIRSOR=D:\\CNC\\\r\n"
      "UNITS=M\r\n\r\n[edigraf-exec]\r\nFileIn=\r\nFileOut=\r\nExec=0\r\n\r\n"
      "[edigraf-edit]\r\nPincoPalla=RULER;GRID\r\nFont=Courier New\r\n\r\n"
      "[VEXA]\r\nHideW90= 2\r\nLastUp=0\r\n";
  for (int signal_number : {SIGTERM, SIGKILL}) {
    SCOPED_TRACE(signal_number == SIGTERM ? "SIGTERM" : "SIGKILL");
    SetUp();  // a fresh copy of the sample host for each signal
    const fs::path editor_program = fs::canonical(host() / "Edigraf.exe");
    std::unique_ptr<platform::Process> vexa;
    ASSERT_NO_FATAL_FAILURE(StartImportThatWaitsForTheEditor(*sample_, log(), vexa));
    // Meanwhile PincoPalla is blank and its value kept in Vexa's own section.
    const std::string during = ReadBytes(sample_->ini());
    EXPECT_NE(during.find("PincoPalla=\r\n"), std::string::npos) << during;
    EXPECT_NE(during.find("[VEXA]\r\nHideW90= 2\r\nLastUp=0\r\nSavedPincoPalla=\"RULER;GRID\"\r\n"),
              std::string::npos)
        << during;

    const std::optional<int> status = SignalAndWait(*vexa, signal_number);
    ASSERT_TRUE(status.has_value()) << "vexa did not end on the signal";
    if (signal_number == SIGTERM) {
      EXPECT_EQ(status, 7);
    } else {
      EXPECT_EQ(status, 128 + SIGKILL);
      EXPECT_EQ(ReadBytes(sample_->ini()), during);
      // The next start of the program puts PincoPalla back first.
      EXPECT_EQ(sample_->Run(SampleHost::Built("vexa"), {"-INIT0"}), 0);
    }
    EXPECT_EQ(ReadBytes(sample_->ini()), settings_after);
    CloseTheEditorLeftOpen(editor_program);
  }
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
