#include "ui/watch_tray.h"

#include <gtest/gtest.h>

#include <string>

namespace vexa {
namespace {

TEST(WatchTooltipTest, NamesTheFolderAndTheLastImportWithinWhatTheAreaShows) {
  const std::string long_folder = "\\\\server\\" + std::string(130, 'm');
  struct Case {
    std::string folder;
    std::string last;
    std::string tooltip;
  } cases[] = {
      {"\\\\server\\m3", "", "Vexa: \\\\server\\m3"},
      {"\\\\server\\m3", "3BRACKET imported 10:42",
       "Vexa: \\\\server\\m3 - last: 3BRACKET imported 10:42"},
      {long_folder, "3BRACKET imported 10:42", ("Vexa: " + long_folder).substr(0, 127)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder + " / " + c.last);
    EXPECT_EQ(WatchTooltip(c.folder, c.last), c.tooltip);
  }
}

TEST(WatchTooltipTest, TheStateShowsItsLastImport) {
  WatchTrayState state("D:\\IMPORT");
  EXPECT_EQ(state.Tooltip(), "Vexa: D:\\IMPORT");
  state.SetLast("7 imported 09:05");
  EXPECT_EQ(state.Tooltip(), "Vexa: D:\\IMPORT - last: 7 imported 09:05");
}

}  // namespace
}  // namespace vexa
