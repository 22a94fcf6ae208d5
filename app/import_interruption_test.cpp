// A whole import (settings writes, the index insertion, the editor run's settings writes)
// interrupted at every step that changes a file: a failed write, a torn write, or a crash of the
// program there. Once the next program has opened it, INDICE.PRG is the old index or the new
// one, byte for byte, and TPA.INI is a file that some step of a clean run left, never a mix of
// two.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/startup.h"
#include "editor/editor_run.h"
#include "index/index_record.h"
#include "index/program_index.h"
#include "platform/fake/fake_platform.h"
#include "platform/fake/faulty_files.h"
#include "platform/profile.h"
#include "testing/index_crash.h"

namespace vexa {
namespace {

using platform::fake::ChangePoint;
using platform::fake::Describe;
using platform::fake::EventsOf;
using platform::fake::FakePlatform;
using platform::fake::FaultyFileSystem;
using platform::fake::FileChange;
using platform::fake::Interruption;
using platform::fake::MessageShown;
using platform::fake::SimulatedCrash;

constexpr const char* kIni = "C:\\Winner90\\TPA.INI";
constexpr const char* kSettings =
    "; host settings\r\n[CNC90]\r\nDIRSOR=D:\\CNC\\\r\nUNITS=M\r\n\r\n"
    "[edigraf-exec]\r\nFileIn=C:\\IN.TXT\r\nFileOut=C:\\OUT.TXT\r\nExec=1\r\n\r\n"
    "[edigraf-edit]\r\nPincoPalla=RULER;GRID\r\nFont=Courier New\r\n\r\n"
    "[VEXA]\r\nHideW90=1\r\nLastUp=2\r\n";

// Six stored programs; 3BRACKET goes in as the fourth, so four records move.
std::vector<std::string> OldRecords() {
  std::vector<std::string> records;
  for (const char* name : {"1FLANGE", "2GEAR", "3ALPHA", "4HUB", "5PLATE", "6RING"}) {
    IndexRecord record;
    record.EntryName = name;
    record.EntryDescription = std::string("old ") + name;
    record.EntryDate = "01/02/03";
    const IndexRecordBytes bytes = EncodeIndexRecord(record);
    records.emplace_back(bytes.begin(), bytes.end());
  }
  return records;
}

// The lines of a settings file other than those of the keys an import writes.
std::vector<std::string> UntouchedLines(const std::string& ini) {
  static const char* const kWritten[] = {
      "FileIn=", "FileOut=", "Exec=", "PincoPalla=", "HideW90=", "LastUp=", "SavedPincoPalla="};
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < ini.size();) {
    std::size_t end = ini.find("\r\n", at);
    end = end == std::string::npos ? ini.size() : end + 2;
    std::string line = ini.substr(at, end - at);
    if (std::none_of(std::begin(kWritten), std::end(kWritten),
                     [&](const char* key) { return line.starts_with(key); })) {
      lines.push_back(line);
    }
    at = end;
  }
  return lines;
}

// One import of 3BRACKET on the in-memory platform, its files seen through the faulty layer.
struct ImportRun {
  FakePlatform fake;
  FaultyFileSystem faulty{fake.files};
  std::unique_ptr<Context> ctx;
  int status = -1;
  bool crashed = false;

  ImportRun() {
    fake.files.Put(kIni, kSettings);
    fake.files.Put("D:\\CNC\\SRG\\3\\BRACKET", "G150 (BRACKET 7)\r\nG71 X120.5 Y80 Z12\r\n");
    std::string index;
    for (const std::string& record : OldRecords()) index += record;
    fake.files.Put(IndexPath, index);
    fake.desktop.front_title = "Edigraf - Program 3BRACKET";
  }
  void Go() {
    ctx = std::make_unique<Context>(fake.View(faulty));
    try {
      status = RunStartup(*ctx, "3bracket").exit_status;
    } catch (const SimulatedCrash&) {
      crashed = true;
    }
  }
  std::string Ini() const { return fake.files.Get(kIni).value_or("<missing>"); }
  std::string Index() const { return fake.files.Get(IndexPath).value_or("<missing>"); }
};

// The files after each step of an import that nothing interrupts; entry 0 is the start.
struct CleanRun {
  std::vector<std::string> ini;
  std::vector<ChangePoint> steps;
  int status = -1;
  std::string old_index;
  std::string new_index;
};

CleanRun RunClean() {
  ImportRun run;
  CleanRun clean;
  clean.old_index = run.Index();
  clean.ini.push_back(run.Ini());
  run.faulty.AfterEachPoint([&](int) { clean.ini.push_back(run.Ini()); });
  run.Go();
  clean.steps = EventsOf<ChangePoint>(run.faulty.log());
  clean.status = run.status;
  clean.new_index = run.Index();
  return clean;
}

TEST(ImportInterruptionTest, ACleanRunWritesTheSettingsAndTheIndexThroughItsRedoRecord) {
  const CleanRun clean = RunClean();
  ASSERT_EQ(clean.status, kExitOk);
  const std::string redo = RedoPath(IndexPath);
  std::vector<ChangePoint> index_steps;
  for (const ChangePoint& step : clean.steps) {
    if (step.path == IndexPath || step.path == redo) index_steps.push_back(step);
  }
  // The redo record, the growth by the old last record, the records from the new one's place
  // on, the record removed.
  EXPECT_EQ(index_steps, (std::vector<ChangePoint>{
                             {FileChange::kReplace, redo},
                             {FileChange::kWrite, std::string(IndexPath), 492, 82},
                             {FileChange::kWrite, std::string(IndexPath), 246, 246},
                             {FileChange::kRemove, redo},
                         }));
  EXPECT_GE(clean.steps.size(), index_steps.size() + 3);  // settings before and after
}

TEST(ImportInterruptionTest, EveryInterruptionKeepsEveryRecordAndAWholeSettingsFile) {
  const CleanRun clean = RunClean();
  ASSERT_EQ(clean.status, kExitOk);
  const int points = static_cast<int>(clean.steps.size());
  const std::map<Interruption, const char*> kinds = {{Interruption::kFail, "fail"},
                                                     {Interruption::kTornFail, "torn"},
                                                     {Interruption::kCrash, "crash"}};

  for (int k = 1; k <= points; ++k) {
    for (const auto& [how, name] : kinds) {
      SCOPED_TRACE(std::string(name) + " at step " + std::to_string(k) + ": " +
                   Describe(clean.steps[k - 1]));
      ImportRun run;
      run.faulty.InterruptAt(k, how);
      run.Go();
      // A handler may swallow the crash (the editor run's clean-up does); the files are dead all
      // the same, as after a real one.
      ASSERT_EQ(run.faulty.crashed(), how == Interruption::kCrash);

      // Once the next program has opened it, the index is the old one or the new one.
      const std::string index = vexa::test::IndexAtNextStart(run.fake.files, IndexPath);
      EXPECT_TRUE(index == clean.old_index || index == clean.new_index);
      const std::string ini = run.Ini();
      if (how == Interruption::kCrash) {
        // Nothing after the crash reached the file: it is as the step before left it.
        EXPECT_EQ(ini, clean.ini[k - 1]);
      } else {
        // The interrupted write did not happen, the later ones did: each key line is whole,
        // and every line the import does not write is there as it was.
        EXPECT_EQ(UntouchedLines(ini), UntouchedLines(kSettings)) << ini;
      }
      // A failed update says so, and changed nothing: the import ends there, no editor is
      // started. (A write into the index that failed is made again from the redo record.)
      if (how != Interruption::kCrash && run.status == kExitIndexIoError) {
        EXPECT_EQ(index, clean.old_index);
        EXPECT_TRUE(std::none_of(run.fake.log.begin(), run.fake.log.end(),
                                 platform::fake::Is<platform::fake::ProcessStarted>));
      }
    }
  }
}

// The line of key in a settings file ("" when it has none); each key stands in one section.
std::string LineOf(const std::string& ini, const std::string& key) {
  const std::size_t at = ini.find("\n" + key + "=");
  if (at == std::string::npos) return "";
  return ini.substr(at + 1, ini.find('\r', at) - at - 1);
}

// The key whose line a step of the clean run changed in the settings file ("" for none).
std::string KeyWritten(const std::string& before, const std::string& after) {
  for (const char* key :
       {"FileIn", "FileOut", "Exec", "PincoPalla", "HideW90", "LastUp", "SavedPincoPalla"}) {
    if (LineOf(before, key) != LineOf(after, key)) return key;
  }
  return "";
}

// A settings write that fails is never taken for success: before the scan the import ends with
// nothing changed; during the editor run it goes on, reports the key, and ends with status 8,
// PincoPalla back or its value kept for the next start.
TEST(ImportInterruptionTest, EveryFailedSettingsWriteIsReportedAndEndsTheImportNonZero) {
  const CleanRun clean = RunClean();
  ASSERT_EQ(clean.status, kExitOk);
  std::string old_index;
  for (const std::string& record : OldRecords()) old_index += record;
  for (int k = 1; k <= static_cast<int>(clean.steps.size()); ++k) {
    const ChangePoint& step = clean.steps[k - 1];
    if (step.change != FileChange::kReplace || step.path != kIni) continue;
    const std::string key = KeyWritten(clean.ini[k - 1], clean.ini[k]);
    SCOPED_TRACE("failed at step " + std::to_string(k) + ", the write of " + key);
    ImportRun run;
    run.faulty.InterruptAt(k, Interruption::kFail);
    run.Go();
    std::string shown;
    for (const MessageShown& box : EventsOf<MessageShown>(run.fake.log)) shown += box.text + "\n";

    if (key == "HideW90") {
      // Start-up's store of the mode it read: the value in the file stands as it was.
      EXPECT_EQ(run.status, kExitOk);
      continue;
    }
    EXPECT_EQ(run.status, kExitSettingsNotWritten);
    if (key == "FileIn" || key == "FileOut") {
      EXPECT_NE(shown.find("cannot be written, so nothing was imported"), std::string::npos)
          << shown;
      EXPECT_EQ(run.Index(), old_index);
      EXPECT_TRUE(std::none_of(run.fake.log.begin(), run.fake.log.end(),
                               platform::fake::Is<platform::fake::ProcessStarted>));
      continue;
    }
    EXPECT_NE(shown.find("These editor settings could not be written"), std::string::npos) << shown;
    EXPECT_NE(shown.find(key == "SavedPincoPalla" ? "PincoPalla" : key), std::string::npos)
        << shown;
    const std::string ini = run.Ini();
    const auto pinco = platform::FindProfileValue(ini, "edigraf-edit", "PincoPalla");
    if (pinco != "RULER;GRID") {
      EXPECT_EQ(pinco, "");
      EXPECT_EQ(platform::FindProfileValue(ini, "VEXA", "SavedPincoPalla"), "RULER;GRID");
    }
    // The next start puts back whatever is left.
    EXPECT_TRUE(RestoreSavedEditorSettings(HostSettings(run.fake.files, kIni)).ok());
    EXPECT_EQ(platform::ReadProfileValue(run.fake.files, kIni, "edigraf-edit", "PincoPalla"),
              "RULER;GRID");
  }
}

}  // namespace
}  // namespace vexa
