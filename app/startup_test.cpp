/*
 * Drives start-up against an in-memory platform and checks the paths it builds, the exit status,
 * the message boxes and the settings file each command form leaves behind. A test prepares the
 * fake files and the lock state first, then Run builds a Context over them and calls RunStartup,
 * so anything set after Run comes too late for that start. Results are read back from the event
 * log, the fake files and the Context, which stays alive after the run. One fixture lets writes
 * succeed; the other puts a faulty file system in front of the same files, so that replacing the
 * settings file fails while reading it still works.
 */
#include "app/startup.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/fake/fake_platform.h"
#include "platform/fake/faulty_files.h"

namespace vexa {
namespace {

using platform::fake::EventsOf;
using platform::fake::MessageShown;

using platform::fake::FakePlatform;
using platform::fake::FaultyFileSystem;

constexpr const char* kIni = "C:\\Winner90\\TPA.INI";
// Stays absent in the fake files unless an import has written it, so the tests take its absence as
// proof that nothing was imported.
constexpr const char* kIndex = "C:\\Winner90\\mod1\\sorg\\INDICE.PRG";

// The first character names the folder and at most the next eight name the file: "ABCDEFGHIJKL"
// gives A\BCDEFGHI, and JKL is dropped. A single character has nothing left for a file name, so it
// goes under folder 00 instead.
TEST(MakeSourcePathTest, BuildsThePathFromTheCommandText) {
  struct Case {
    const char* source_dir;
    const char* command;
    const char* expected;
  } cases[] = {
      {"D:\\CNC\\", "7", "D:\\CNC\\SRG\\00\\7"},
      {"D:\\CNC\\", "1234", "D:\\CNC\\SRG\\1\\234"},
      {"D:\\CNC\\", "ABCDEFGHIJKL", "D:\\CNC\\SRG\\A\\BCDEFGHI"},
      {"D:\\CNC\\", "3BRACKET", "D:\\CNC\\SRG\\3\\BRACKET"},
      {"\\", "12", "\\SRG\\1\\2"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MakeSourcePath(c.source_dir, c.command), c.expected) << c.command;
  }
}

// The match is a search for WINNER90 in the upper-cased path, so lower case and a longer folder
// name such as winner90-test still count. In "D:\Winner9\0" the backslash splits the text, so the
// default folder is used.
TEST(MakeHostDirTest, KeepsTheProgramFolderOnlyInsideTheHostTree) {
  EXPECT_EQ(MakeHostDir("D:\\Winner90\\Tools"), "D:\\Winner90\\Tools\\");
  EXPECT_EQ(MakeHostDir("Z:\\opt\\winner90-test"), "Z:\\opt\\winner90-test\\");
  EXPECT_EQ(MakeHostDir("D:\\Apps"), "C:\\Winner90\\");
  EXPECT_EQ(MakeHostDir("D:\\Winner9\\0"), "C:\\Winner90\\");
}

// The Context lives on the heap and outlasts Run because the change handler of the editor mode
// keeps a reference to it. The fake platform is declared before it and so is destroyed after it;
// its log also carries over from one Run to the next within a test.
class StartupTest : public ::testing::Test {
 protected:
  void SetIni(std::string text) { fake_.files.Put(kIni, std::move(text)); }
  std::string Ini() { return fake_.files.Get(kIni).value_or("<missing>"); }
  StartupOutcome Run(std::string_view command) {
    ctx_ = std::make_unique<Context>(fake_.View());
    return RunStartup(*ctx_, command);
  }

  FakePlatform fake_;
  std::unique_ptr<Context> ctx_;
};

// Halves go to the even neighbour, so "1.5" and "2.5" both select 2 while "0.5" selects 0. Numbers
// outside the options, text and a missing key all fall back to 0.
TEST_F(StartupTest, RestoresTheEditorModeAndStoresItBack) {
  struct Case {
    const char* stored;  // nullptr: no key
    int selected;
  } cases[] = {
      {nullptr, 0}, {" 2", 2}, {"1", 1},   {"1.5", 2},  {"2.5", 2}, {"0.5", 0},
      {"7", 0},     {"-1", 0}, {"abc", 0}, {"1e99", 0}, {"&H2", 2}, {"", 0},
  };
  for (const Case& c : cases) {
    SetIni(c.stored ? "[VEXA]\r\nHideW90=" + std::string(c.stored) + "\r\n" : "[VEXA]\r\n");
    ASSERT_TRUE(Run("").interactive);
    EXPECT_EQ(static_cast<int>(SelectedEditorMode(*ctx_)), c.selected)
        << (c.stored ? c.stored : "missing");
    // The number is stored with a leading space, so even a valid "1" is rewritten as " 1", and a
    // missing key is added to the section.
    EXPECT_EQ(Ini(), "[VEXA]\r\nHideW90= " + std::to_string(c.selected) + "\r\n")
        << (c.stored ? c.stored : "missing");
  }
}

// Just the last character is kept, so "-INIT12" stores 2, and a bare "-INIT" stores its own T.
TEST_F(StartupTest, InitFormStoresTheLastCharacterAsStartDelay) {
  struct Case {
    const char* command;
    const char* stored;
  } cases[] = {{"-init4", "4"}, {"-INIT12", "2"}, {"-INIT", "T"}};
  for (const Case& c : cases) {
    SetIni("[VEXA]\r\nHideW90= 1\r\nLastUp=0\r\n");
    StartupOutcome outcome = Run(c.command);
    EXPECT_FALSE(outcome.interactive);
    EXPECT_EQ(outcome.exit_status, kExitOk);
    EXPECT_EQ(Ini(), "[VEXA]\r\nHideW90= 1\r\nLastUp=" + std::string(c.stored) + "\r\n");
    EXPECT_FALSE(fake_.files.Get(kIndex).has_value()) << "no import for " << c.command;
  }
}

// Upper-cased, "-ini" is one letter short of the -INIT prefix, so it is taken as a program name:
// folder "-", file "INI". No such source exists here, hence error 53.
TEST_F(StartupTest, ShortInitLikeTextIsAnImport) {
  SetIni("[CNC90]\r\nDIRSOR=D:\\CNC\r\n");
  StartupOutcome outcome = Run("-ini");
  EXPECT_EQ(outcome.exit_status, kExitScanError);
  const platform::fake::Event opened =
      platform::fake::FileCalled{platform::fake::FileCall::kOpenInput, "D:\\CNC\\SRG\\-\\INI"};
  EXPECT_NE(std::find(fake_.log.begin(), fake_.log.end(), opened), fake_.log.end());
  ASSERT_EQ(EventsOf<MessageShown>(fake_.log).size(), 1U);
  EXPECT_EQ(EventsOf<MessageShown>(fake_.log)[0].text, "File Error  (53)  -INI");
}

TEST_F(StartupTest, SecondInstanceTouchesNothing) {
  fake_.instance.other_instance_running = true;
  // A start that got past the lock would replace this 7 with " 0", so finding it unchanged shows
  // that the restore never ran.
  SetIni("[VEXA]\r\nHideW90=7\r\n");
  StartupOutcome outcome = Run("3BRACKET");
  EXPECT_FALSE(outcome.interactive);
  EXPECT_EQ(outcome.exit_status, kExitOtherInstance);
  // Only the look for the first instance's window (none here): no file is read or written.
  EXPECT_EQ(fake_.log, platform::fake::EventLog{platform::fake::WindowActivated{"Vexa"}});
  EXPECT_EQ(Ini(), "[VEXA]\r\nHideW90=7\r\n");
}

TEST_F(StartupTest, HostDirComesFromTheProgramFolderInsideTheHostTree) {
  fake_.app.executable_dir = "D:\\Winner90\\Tools";
  fake_.files.AddDirectory("D:\\Winner90\\Tools");
  // The -INIT form writes to the settings file, which makes the folder it chose visible on disk.
  Run("-INIT1");
  EXPECT_EQ(ctx_->HostDir, "D:\\Winner90\\Tools\\");
  EXPECT_EQ(ctx_->HostIniPath, "D:\\Winner90\\Tools\\TPA.INI");
  // The instance lock is the installation's: it is keyed by that folder.
  EXPECT_EQ(fake_.instance.host_dir, "D:\\Winner90\\Tools\\");
  EXPECT_TRUE(fake_.files.Get("D:\\Winner90\\Tools\\TPA.INI").has_value());
  EXPECT_FALSE(fake_.files.Get(kIni).has_value());
}

// The settings file reads as it is, but cannot be replaced (read-only, or held by another
// program): the writes of start-up fail.
class UnwritableSettingsTest : public ::testing::Test {
 protected:
  // The settings go straight into the underlying files; the fault applies to replacements made
  // through the wrapper.
  UnwritableSettingsTest() {
    fake_.files.Put(kIni, kSettings);
    faulty_.FailReplaceOf(kIni, Error{ErrorKind::kAccessDenied, "Permission denied"});
  }
  StartupOutcome Run(std::string_view command) {
    ctx_ = std::make_unique<Context>(fake_.View(faulty_));
    return RunStartup(*ctx_, command);
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const auto& box : EventsOf<MessageShown>(fake_.log)) texts.push_back(box.text);
    return texts;
  }

  static constexpr const char* kSettings =
      "[CNC90]\r\nDIRSOR=D:\\CNC\r\n[VEXA]\r\nHideW90=1\r\nLastUp=0\r\n";
  FakePlatform fake_;
  // Wraps the files of fake_, so it must be declared after it.
  FaultyFileSystem faulty_{fake_.files};
  std::unique_ptr<Context> ctx_;
};

TEST_F(UnwritableSettingsTest, InitFormThatCannotStoreTheDelayFailsAndSaysSo) {
  const StartupOutcome outcome = Run("-INIT5");
  EXPECT_EQ(outcome.exit_status, kExitSettingsNotWritten);
  EXPECT_EQ(Texts(), std::vector<std::string>{"The start delay cannot be stored in "
                                              "C:\\Winner90\\TPA.INI: Permission denied"});
  EXPECT_EQ(fake_.files.Get(kIni), kSettings);
}

TEST_F(UnwritableSettingsTest, ImportStopsBeforeItsScanWithNothingChanged) {
  // The source is present, so the import stops because of the settings file and not for want of a
  // program.
  fake_.files.Put("D:\\CNC\\SRG\\3\\BRACKET", "G150 (BRACKET)\r\n");
  const StartupOutcome outcome = Run("3BRACKET");
  EXPECT_EQ(outcome.exit_status, kExitSettingsNotWritten);
  EXPECT_EQ(Texts(), std::vector<std::string>{
                         "The host settings file C:\\Winner90\\TPA.INI cannot be written, so "
                         "nothing was imported: Permission denied"});
  EXPECT_EQ(fake_.files.Get(kIni), kSettings);
  EXPECT_FALSE(fake_.files.Get(kIndex).has_value());
  // An opened input would mean the scan had begun, and a started process that the import had gone
  // further still.
  for (const platform::fake::Event& event : fake_.log) {
    const auto* file = std::get_if<platform::fake::FileCalled>(&event);
    EXPECT_FALSE((file != nullptr && file->call == platform::fake::FileCall::kOpenInput) ||
                 std::holds_alternative<platform::fake::ProcessStarted>(event))
        << platform::fake::Describe(event);
  }
}

// In the interactive start a choice that cannot be stored says so once, and again only after a
// store has worked in between; the option stays selected.
TEST_F(UnwritableSettingsTest, ModeChoiceThatCannotBeStoredSaysSoOnce) {
  ASSERT_TRUE(Run("").interactive);
  const std::string told =
      "The editor mode cannot be stored in C:\\Winner90\\TPA.INI: Permission denied";
  // The restore at the start stores " 1" for "1".
  EXPECT_EQ(Texts(), std::vector<std::string>{told});
  // The box at the start has already set the handler's flag, so both of these failed stores stay
  // silent.
  ctx_->editor_mode.Select(EditorMode::kShowAndPause);
  ctx_->editor_mode.Select(EditorMode::kShow);
  EXPECT_EQ(Texts().size(), 1U);
  EXPECT_EQ(SelectedEditorMode(*ctx_), EditorMode::kShow);

  // One store that works clears the flag, so the next failure brings a second box.
  faulty_.AllowReplaceOf(kIni);
  ctx_->editor_mode.Select(EditorMode::kShowAndPause);
  EXPECT_EQ(fake_.files.Get(kIni),
            "[CNC90]\r\nDIRSOR=D:\\CNC\r\n[VEXA]\r\nHideW90= 2\r\nLastUp=0\r\n");
  faulty_.FailReplaceOf(kIni, Error{ErrorKind::kAccessDenied, "Permission denied"});
  ctx_->editor_mode.Select(EditorMode::kHide);
  EXPECT_EQ(Texts(), (std::vector<std::string>{told, told}));
  EXPECT_EQ(SelectedEditorMode(*ctx_), EditorMode::kHide);
}

// The other forms leave the report of an unwritable file to their own writes: -INIT says so
// once, with no word of the editor mode.
TEST_F(UnwritableSettingsTest, OtherFormsSayNothingOfTheModeStore) {
  Run("-INIT5");
  ASSERT_EQ(Texts().size(), 1U);
  EXPECT_TRUE(Texts()[0].starts_with("The start delay")) << Texts()[0];
}

}  // namespace
}  // namespace vexa
