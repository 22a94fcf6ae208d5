/*
 * Runs ProgramCommand over a table of small files in a scratch tree and compares either the whole
 * argument vector or the kind of error. Nothing is started, so a few leading bytes are enough to
 * stand for each kind of program.
 */
#include "platform/posix/program_command.h"

#include <gtest/gtest.h>

#include "testing/scratch_tree.h"

namespace vexa::platform::posix {
namespace {

struct CommandCase {
  const char* name;
  std::string file;     // relative to the scratch folder
  std::string content;  // empty: no such file
  // 0 means the file is not created at all; with another mode, empty content makes an empty file.
  unsigned mode;
  bool wine_on_path;
  std::vector<std::string> command;  // relative names; empty when the start must fail
  // Compared only when command is empty; the rows that succeed hold kOther as a filler.
  ErrorKind error;
};

const CommandCase kCommandCases[] = {
    {"an ELF executable",
     "Edigraf.exe",
     "\x7f"
     "ELF\x02\x01",
     0755,
     true,
     {"Edigraf.exe"},
     ErrorKind::kOther},
    {"a script with its run bit",
     "Edi graf.exe",
     "#!/bin/sh\n",
     0755,
     false,
     {"Edi graf.exe"},
     ErrorKind::kOther},
    {"a script without its run bit",
     "Edigraf.exe",
     "#!/bin/sh\n",
     0644,
     true,
     {},
     ErrorKind::kAccessDenied},
    {"a Windows program with wine",
     "Edigraf.exe",
     std::string("MZ\x90\x00", 4),
     0644,
     true,
     {"bin/wine", "Edigraf.exe"},
     ErrorKind::kOther},
    {"a Windows program without wine",
     "Edigraf.exe",
     std::string("MZ\x90\x00", 4),
     0644,
     false,
     {},
     ErrorKind::kUnavailable},
    {"a text file", "Edigraf.exe", "hello", 0755, true, {}, ErrorKind::kInvalid},
    {"an empty file", "Edigraf.exe", "", 0755, true, {}, ErrorKind::kInvalid},
    {"no such file", "Missing.exe", "", 0, true, {}, ErrorKind::kNotFound},
};

TEST(ProgramCommandTest, StartsNativeProgramsDirectlyAndWindowsOnesThroughWine) {
  for (const CommandCase& c : kCommandCases) {
    SCOPED_TRACE(c.name);
    vexa::test::ScratchTree tree;
    if (c.mode != 0) {
      tree.File(c.file, c.content);
      chmod(tree.Path(c.file).c_str(), c.mode);
    }
    tree.File("bin/wine", "#!/bin/sh\n");
    // The wine file exists in every case; without its run bit the search passes over it, which
    // stands for wine not being installed.
    chmod(tree.Path("bin/wine").c_str(), c.wine_on_path ? 0755 : 0644);
    tree.Folder("empty");
    // The folder without wine comes first, so finding bin/wine shows that the search goes on past
    // an entry that lacks it.
    std::string search_path = tree.Path("empty") + ":" + tree.Path("bin");

    auto command = ProgramCommand(tree.Path(c.file), search_path);
    if (c.command.empty()) {
      ASSERT_FALSE(command.ok());
      EXPECT_EQ(command.error().kind, c.error) << command.error().reason;
      continue;
    }
    ASSERT_TRUE(command.ok()) << command.error().reason;
    std::vector<std::string> expected;
    // The table's names become full paths, as the command holds the path it was given and wine's
    // path as built from the search folder.
    for (const std::string& name : c.command) expected.push_back(tree.Path(name));
    EXPECT_EQ(command.value(), expected);
  }
}

}  // namespace
}  // namespace vexa::platform::posix
