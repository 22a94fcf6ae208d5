/*
 * Checks the parsing of the extension setting and the mapping from file names to programs, mostly
 * through tables of cases. The converter to the ANSI code page is passed in, so one that changes
 * nothing serves the table of names and one that fails serves the refusal. Each table row is
 * traced by its input, which names the failing case.
 */
#include "watch/watched_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexa {
namespace {

Result<std::string> AsItStands(std::string_view name) { return std::string(name); }

// In " .nc , Tap," the blanks and the dot go, the letters are raised, and the comma at the end
// adds an empty entry. A setting of blanks counts as empty and gives the default list.
TEST(WatchedNameTest, ExtensionsComeFromTheSettingOrTheDefault) {
  struct Case {
    const char* setting;
    std::vector<std::string> extensions;
  } cases[] = {
      {"", {"NC", "ISO", "TAP", "CNC", "TXT", ""}},
      {"  ", {"NC", "ISO", "TAP", "CNC", "TXT", ""}},
      {"nc", {"NC"}},
      {" .nc , Tap,", {"NC", "TAP", ""}},
      {",H", {"", "H"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    EXPECT_EQ(ParseWatchExtensions(c.setting), c.extensions);
  }
}

TEST(WatchedNameTest, AFileNamesItsProgramOrIsRefusedAsAListLineIs) {
  const std::vector<std::string> extensions = ParseWatchExtensions("");
  struct Case {
    std::string file;
    bool taken;
    const char* program;  // when taken
    bool refused;
  } cases[] = {
      {"3bracket.nc", true, "3BRACKET", false},
      {"3BRACKET.TAP", true, "3BRACKET", false},
      {"7", true, "7", false},                  // no extension: listed as the empty entry
      {"a.b.iso", true, "A.B", false},          // only the last extension goes
      {"job.doc", false, "", false},            // not one of the watcher's
      {".3bracket.nc.part", false, "", false},  // a writer's temporary file
      {".nc", false, "", false},                // hidden as well
      {"x.", true, "X", false},                 // an empty extension counts as none
      {"@list.nc", true, "@LIST", true},        // names a list
      {"a?b.nc", true, "A?B", true},            // no Windows file name holds "?"
      {"a\rb.nc", true, "A\rB", true},
      {std::string(256, 'A') + ".NC", true, nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const WatchedName watched = ProgramOfFile(c.file, extensions, AsItStands);
    EXPECT_EQ(watched.taken, c.taken);
    // A file that is not taken has no program to compare.
    if (!c.taken) continue;
    // The row with 256 letters gives no expected program: it tests the refusal for length alone.
    if (c.program != nullptr) {
      EXPECT_EQ(watched.program_id, c.program);
    }
    EXPECT_EQ(watched.refused.has_value(), c.refused);
  }
}

TEST(WatchedNameTest, ANameNotInTheAnsiCodePageIsRefused) {
  const auto no_ansi = [](std::string_view) -> Result<std::string> {
    return Error{ErrorKind::kInvalid, "no such character in the code page"};
  };
  // The first three bytes are one character in UTF-8. The extension is listed and the name is
  // short, so the refusal can come from the converter alone.
  const WatchedName watched = ProgramOfFile("\xE2\x82\xACuro.nc", {"NC"}, no_ansi);
  EXPECT_TRUE(watched.taken);
  ASSERT_TRUE(watched.refused.has_value());
  EXPECT_NE(watched.refused->reason.find("cannot be read"), std::string::npos);
}

}  // namespace
}  // namespace vexa
