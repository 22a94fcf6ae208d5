#pragma once
// Skipping a test that needs an X display when there is none. Only tests include this.

#include <gtest/gtest.h>

#include <cstdlib>

namespace vexa::test {

// Whether DISPLAY names an X display: set and not empty.
inline bool HasXDisplay() {
  const char* display = std::getenv("DISPLAY");
  return display != nullptr && *display != '\0';
}

}  // namespace vexa::test

// Ends the current test as skipped when there is no X display (in a test body or a fixture's
// SetUp, which then returns before the test body runs): a test that shows windows or types keys
// cannot run without one. scripts/test runs the suite on a virtual display. A macro, since only
// GTEST_SKIP in the test's own function can return from it; the empty branch keeps a following
// `else` from binding to it.
#define VEXA_SKIP_WITHOUT_X_DISPLAY() \
  if (::vexa::test::HasXDisplay()) {  \
  } else                              \
    GTEST_SKIP() << "no X display; scripts/test runs the tests on a virtual one"
