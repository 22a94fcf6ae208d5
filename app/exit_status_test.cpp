/*
 * Runs a table of outcome lists through the initializer_list overload, which forwards to the span
 * one, and compares each result with the expected status.
 */
#include "app/exit_status.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace vexa {
namespace {

TEST(ExitStatusTest, TheMostSeriousOutcomeMetGivesTheStatus) {
  struct Case {
    // The list does not own its elements. The braces of the table below keep them alive as long as
    // cases itself; a list assigned to a Case later would dangle.
    std::initializer_list<ExitStatus> met;
    ExitStatus status;
  };
  // Neither the smallest nor the largest number wins: 8 beats 3, yet 3 beats 4. The first five
  // pairs name the less serious status first, so returning the first one met would fail too.
  const Case cases[] = {
      {{}, kExitOk},
      {{kExitOk, kExitOk}, kExitOk},
      // Each outcome alone.
      {{kExitSettingsNotWritten}, kExitSettingsNotWritten},
      {{kExitIndexIoError}, kExitIndexIoError},
      {{kExitIndexDamaged}, kExitIndexDamaged},
      {{kExitStopped}, kExitStopped},
      {{kExitSomeNotImported}, kExitSomeNotImported},
      {{kExitEditorIncomplete}, kExitEditorIncomplete},
      // Every pair next to each other in the order 8, 3, 4, 7, 10, 6, given in either order.
      {{kExitIndexIoError, kExitSettingsNotWritten}, kExitSettingsNotWritten},
      {{kExitIndexDamaged, kExitIndexIoError}, kExitIndexIoError},
      {{kExitStopped, kExitIndexDamaged}, kExitIndexDamaged},
      {{kExitSomeNotImported, kExitStopped}, kExitStopped},
      {{kExitEditorIncomplete, kExitSomeNotImported}, kExitSomeNotImported},
      {{kExitSomeNotImported, kExitEditorIncomplete}, kExitSomeNotImported},
      // The ends, and all of them with kExitOk among them.
      {{kExitEditorIncomplete, kExitSettingsNotWritten}, kExitSettingsNotWritten},
      {{kExitOk, kExitEditorIncomplete, kExitSomeNotImported, kExitStopped, kExitIndexDamaged,
        kExitSettingsNotWritten},
       kExitSettingsNotWritten},
      {{kExitOk, kExitEditorIncomplete, kExitStopped, kExitOk}, kExitStopped},
  };
  for (const Case& c : cases) {
    // The enum converts to int here, so a failing case is labelled by numbers, such as "met: 3 8".
    std::string met;
    for (const ExitStatus status : c.met) met += std::to_string(status) + " ";
    SCOPED_TRACE("met: " + met);
    EXPECT_EQ(MostSeriousImportStatus(c.met), c.status);
  }
}

}  // namespace
}  // namespace vexa
