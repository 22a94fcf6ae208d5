#pragma once
// The systems that the whole-program tests (e2e/) run the built programs on, one row each. A row
// is data: where its programs are, what starts them and in which Wine prefix, which stand-in
// plays the host's editor. Only tests include this.
//
//   Linux  build/vexa and build/vexa-index of this build tree, run natively on a scratch Wine
//          prefix of their own (testing/sample_host.h), with the X11 stand-in editor. Always
//          there.
//   Win64  vexa.exe and vexa-index.exe of a mingw-w64 x86_64 tree, run through wine64 in that
//          tree's 64-bit prefix, with the Win32 stand-in editor. Set by scripts/test-windows:
//            VEXA_E2E_WIN64_TREE     the build tree (build-win64/)
//            VEXA_E2E_WINE64         the loader that runs its programs (scripts/with-wine's
//                                    VEXA_WINE)
//            VEXA_E2E_WINE64_PREFIX  the Wine prefix (scripts/with-wine's WINEPREFIX)
//   Win32  the same for the i686 tree (build-win32/), a 32-bit prefix and the loader that runs
//          32-bit Wine here:
//            VEXA_E2E_WIN32_TREE, VEXA_E2E_WINE32, VEXA_E2E_WINE32_PREFIX
// A Windows row whose variables are not all set is skipped, naming the script that runs it.
// The Windows rows share their prefix, so their tests run one at a time, in one process.

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace vexa::test {

struct SystemRow {
  // The row's name: the last part of each test's name ("*/Win64*" selects the row's tests).
  const char* name;
  // The environment variables that place a Windows row; nullptr for the Linux row.
  const char* tree_variable;
  const char* loader_variable;
  const char* prefix_variable;
  // The script that sets those variables and runs the row.
  const char* runner;
  // The release installers (dist/vexa-VERSION-windows-ARCH.msi) that the row's prefix installs,
  // blank-separated: "x86 x64" (a 64-bit Windows takes both); nullptr for none.
  const char* installers;
};

inline const std::vector<SystemRow>& SystemRows() {
  static const std::vector<SystemRow> kRows = {
      {"Linux", nullptr, nullptr, nullptr, "scripts/test", nullptr},
      {"Win64", "VEXA_E2E_WIN64_TREE", "VEXA_E2E_WINE64", "VEXA_E2E_WINE64_PREFIX",
       "scripts/test-windows", "x86 x64"},
      {"Win32", "VEXA_E2E_WIN32_TREE", "VEXA_E2E_WINE32", "VEXA_E2E_WINE32_PREFIX",
       "scripts/test-windows (its x86 part)", "x86"},
  };
  return kRows;
}

// A row in a test's report: its name.
inline void PrintTo(const SystemRow& row, std::ostream* out) { *out << row.name; }

// The Windows rows only: the scenarios that mean something on Windows alone.
inline std::vector<SystemRow> WindowsRows() {
  std::vector<SystemRow> rows;
  for (const SystemRow& row : SystemRows()) {
    if (row.tree_variable != nullptr) rows.push_back(row);
  }
  return rows;
}

// A row as this run finds it: the tree, loader and prefix its variables name.
struct PlacedRow {
  bool windows = false;
  std::filesystem::path tree;    // the build tree holding the programs
  std::string loader;            // empty: the programs run natively
  std::filesystem::path prefix;  // the Windows row's Wine prefix; empty for Linux
};

// The row placed, or nullopt with why_not saying why it does not run here.
inline std::optional<PlacedRow> Place(const SystemRow& row, std::string& why_not) {
  if (row.tree_variable == nullptr) {
    return PlacedRow{false, std::filesystem::path(VEXA_BINARY_DIR), {}, {}};
  }
  const char* tree = std::getenv(row.tree_variable);
  const char* loader = std::getenv(row.loader_variable);
  const char* prefix = std::getenv(row.prefix_variable);
  if (tree == nullptr || *tree == '\0' || loader == nullptr || *loader == '\0' ||
      prefix == nullptr || *prefix == '\0') {
    why_not = std::string("the ") + row.name + " row runs in " + row.runner + ", which sets " +
              row.tree_variable + ", " + row.loader_variable + " and " + row.prefix_variable;
    return std::nullopt;
  }
  return PlacedRow{true, tree, loader, prefix};
}

}  // namespace vexa::test

// Ends the current test as skipped when its row does not run here (in a test body or a
// fixture's SetUp). A macro, since only GTEST_SKIP in the test's own function can return from it.
#define VEXA_PLACE_ROW_OR_SKIP(row, placed)                \
  std::string vexa_row_why_not;                            \
  (placed) = ::vexa::test::Place((row), vexa_row_why_not); \
  if ((placed).has_value()) {                              \
  } else                                                   \
    GTEST_SKIP() << vexa_row_why_not
