/*
 * Checks, against real folders and links on disk, how host paths become native ones and back, and
 * which prefix the environment yields. Most tests share a fixture that builds a scratch tree with
 * four prefixes; tables of cases then name a prefix, a path and the expected answer with short
 * placeholders, which the fixture's helpers expand to the tree's real place. The resolving table
 * runs twice over, without a folder cache and with one, so that both ways must agree. The
 * environment test stands apart and needs no tree, because it compares prefix texts without
 * opening them.
 */
#include "platform/posix/wine_paths.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "platform/posix/posix_app_info.h"
#include "testing/scoped_env.h"
#include "testing/scratch_tree.h"

namespace vexa::platform::posix {
namespace {

// Prefixes of the scratch tree:
//   wine:   c: -> ../drive_c, d: -> <root>/data, z: -> /, e: a link to nothing
//   nested: as wine, plus e: -> <root>/data/CNC (a drive inside another)
//   oddz:   d: -> <root>/data, z: -> <root>/data/CNC (Z: holds less than D: but comes last)
//   nozed:  c: -> <root>/wine/drive_c only
class WinePathsTest : public ::testing::Test {
 protected:
  // Runs before each test on a new fixture object, so the prefixes are in place before a test
  // builds its paths. "elsewhere" lies outside the targets of the c: and d: links, which makes it
  // the current directory for cases that must fall through to Z: or to no drive.
  void SetUp() override {
    tree_.File("wine/drive_c/Winner90/mod1/sorg/INDICE.PRG", "");
    tree_.Folder("wine/drive_c/Winner90/CAF\xC3\x88");  // "CAF" and an E grave, in UTF-8
    tree_.File("data/CNC/SRG/3/BRACKET", "");
    // Dup and DUP, like Twin and TWIN below, need a scratch folder on a file system that tells
    // letter case apart; elsewhere each pair would merge into one entry and the cases about exact
    // and first matches would mean nothing.
    tree_.File("data/Dup", "");
    tree_.File("data/DUP", "");
    tree_.File("data/Twin/A", "");  // two folders whose names differ in letter case only
    tree_.File("data/TWIN/B", "");
    tree_.Folder("elsewhere");
    // Only the wine prefix gets an unc folder, so the same UNC path can be tried with oddz, where
    // it must fail.
    tree_.File("wine/dosdevices/unc/Server/Share/SRG/3/BRACKET", "");
    // A decoy: if "\\Server\Share\SRG" were taken for a rooted path while the current directory is
    // on D:, it would find this folder instead of failing.
    tree_.File("data/Server/Share/SRG/3/BRACKET", "");  // a local tree of the same names
    tree_.Drive("wine", 'c', "../drive_c");
    tree_.Drive("wine", 'd', tree_.Path("data"));
    tree_.Drive("wine", 'z', "/");
    tree_.Drive("wine", 'e', "../no-such-folder");
    tree_.Drive("nested", 'c', tree_.Path("wine/drive_c"));
    tree_.Drive("nested", 'd', tree_.Path("data"));
    tree_.Drive("nested", 'e', tree_.Path("data/CNC"));
    tree_.Drive("nested", 'z', "/");
    tree_.Drive("oddz", 'd', tree_.Path("data"));
    tree_.Drive("oddz", 'z', tree_.Path("data/CNC"));
    tree_.Drive("nozed", 'c', tree_.Path("wine/drive_c"));
  }

  WinePaths Paths(const std::string& prefix, const std::string& cwd) const {
    return WinePaths(tree_.Path(prefix), tree_.Path(cwd));
  }

  // "{root}" in a host path stands for the scratch folder written with "\".
  std::string HostText(std::string text) const {
    // With a root of /tmp/t1, "{root}\data\CNC" becomes "\tmp\t1\data\CNC": a path rooted without
    // a drive, in the form a host program would write it.
    std::string root = tree_.root();
    std::replace(root.begin(), root.end(), '/', '\\');
    if (std::size_t at = text.find("{root}"); at != std::string::npos) text.replace(at, 6, root);
    return text;
  }

  // "x:/a" stands for the wine prefix's dosdevices/x:/a, "{root}" for the scratch folder.
  std::string NativeText(std::string text) const {
    // Replaced before the drive test below, so "z:{root}/data" first turns into "z:/tmp/t1/data"
    // for a root of /tmp/t1 and then gets the dosdevices folder in front.
    if (std::size_t at = text.find("{root}"); at != std::string::npos) {
      text.replace(at, 6, tree_.root());
    }
    // Expected paths keep the link's name (dosdevices/d:/CNC) and not its target (data/CNC), since
    // resolving leaves the link unfollowed in its result. The wine prefix is fixed here, so a case
    // with another prefix has to spell its path out with "{root}". The size test keeps an empty
    // text from being indexed.
    if (text.size() >= 2 && text[1] == ':') text = tree_.Path("wine/dosdevices/") + text;
    return text;
  }

  vexa::test::ScratchTree tree_;
};

// host is Windows-1252 text and native is UTF-8, in the short form that NativeText expands. The
// table of failing paths reuses the type and leaves native empty, as no path is expected there.
struct ResolveCase {
  const char* what;
  const char* prefix;
  const char* cwd;
  const char* host;
  const char* native;
};

// For "D:\dup" neither name on disk is exact, and "DUP" wins over "Dup" because U (0x55) sorts
// before u (0x75). "D:\Twin\B" stays in Twin although only TWIN holds a B: an exact folder is
// settled before the next component is looked at. In the ANSI case, byte E8 has the capital C8,
// which is C3 88 in UTF-8.
const ResolveCase kResolveCases[] = {
    {"drive letter", "wine", "data/CNC", "C:\\Winner90\\mod1\\sorg\\INDICE.PRG",
     "c:/Winner90/mod1/sorg/INDICE.PRG"},
    {"lower-case drive, other case on disk", "wine", "data/CNC",
     "c:\\WINNER90\\Mod1\\SORG\\indice.prg", "c:/Winner90/mod1/sorg/INDICE.PRG"},
    {"forward slashes", "wine", "data/CNC", "D:/CNC/SRG/3/BRACKET", "d:/CNC/SRG/3/BRACKET"},
    {"mixed and doubled separators", "wine", "data/CNC", "d:\\\\cnc//srg\\3/bracket",
     "d:/CNC/SRG/3/BRACKET"},
    {"rooted, current directory on D:", "wine", "data/CNC", "\\CNC\\SRG\\3\\BRACKET",
     "d:/CNC/SRG/3/BRACKET"},
    {"rooted, current directory on no other drive", "wine", "elsewhere", "{root}\\data\\CNC",
     "z:{root}/data/CNC"},
    {"relative to a current directory on D:", "wine", "data/CNC", "SRG\\3\\BRACKET",
     "d:/CNC/SRG/3/BRACKET"},
    {"dot components", "wine", "data/CNC", "..\\CNC\\.\\SRG\\3", "d:/CNC/SRG/3"},
    {"dot-dot stops at the drive root", "wine", "data/CNC", "D:\\..\\CNC\\SRG", "d:/CNC/SRG"},
    {"relative dot-dot stops at the drive root", "wine", "data/CNC", "..\\..\\cnc", "d:/CNC"},
    {"relative on the Z: drive", "wine", "elsewhere", "sub\\x", "z:{root}/elsewhere/sub/x"},
    {"drive-relative on the current drive", "wine", "data/CNC", "D:SRG\\3", "d:/CNC/SRG/3"},
    {"drive-relative on another drive", "wine", "data/CNC", "C:Winner90", "c:/Winner90"},
    {"new file keeps its case", "wine", "data", "C:\\winner90\\NewFile.Txt",
     "c:/Winner90/NewFile.Txt"},
    {"below a missing folder", "wine", "data", "C:\\winner90\\Missing\\mod1",
     "c:/Winner90/Missing/mod1"},
    {"ANSI name, UTF-8 on disk, other case", "wine", "data", "C:\\Winner90\\caf\xE8",
     "c:/Winner90/CAF\xC3\x88"},
    {"new ANSI name written in UTF-8", "wine", "data", "C:\\Winner90\\N\xE9w.txt",
     "c:/Winner90/N\xC3\xA9w.txt"},
    {"exact name preferred", "wine", "data", "D:\\Dup", "d:/Dup"},
    {"case variants: first in byte order", "wine", "data", "D:\\dup", "d:/DUP"},
    {"folder of the exact case", "wine", "data", "D:\\Twin\\A", "d:/Twin/A"},
    {"its case twin", "wine", "data", "D:\\TWIN\\B", "d:/TWIN/B"},
    {"folder case variant: first in byte order", "wine", "data", "D:\\twin\\b", "d:/TWIN/B"},
    {"new file in the exact folder", "wine", "data", "D:\\Twin\\B", "d:/Twin/B"},
    {"relative, current directory on no drive", "nozed", "elsewhere", "sub\\..\\x",
     "{root}/elsewhere/x"},
    {"trailing blank of the name dropped", "wine", "data", "D:\\CNC\\SRG\\3\\BRACKET ",
     "d:/CNC/SRG/3/BRACKET"},
    {"trailing dots and blanks of every component dropped", "wine", "data",
     "D:\\CNC. \\SRG.\\3 \\BRACKET. .", "d:/CNC/SRG/3/BRACKET"},
    {"component of dots and blanks only is empty", "wine", "data", "D:\\CNC\\...\\ \\SRG",
     "d:/CNC/SRG"},
    {"dot-dot before a trailing blank still climbs", "wine", "data", "D:\\CNC\\SRG\\..\\SRG ",
     "d:/CNC/SRG"},
    {"UNC path through dosdevices/unc", "wine", "data", "\\\\server\\share\\srg\\3\\bracket",
     "{root}/wine/dosdevices/unc/Server/Share/SRG/3/BRACKET"},
    {"UNC path with forward slashes", "wine", "data", "//Server/Share/SRG/",
     "{root}/wine/dosdevices/unc/Server/Share/SRG"},
    {"UNC share root", "wine", "data", "\\\\Server\\Share\\",
     "{root}/wine/dosdevices/unc/Server/Share"},
    {"dot-dot stops at the share", "wine", "data", "\\\\Server\\Share\\..\\..\\SRG",
     "{root}/wine/dosdevices/unc/Server/Share/SRG"},
    {"literal UNC form", "wine", "data", "\\\\?\\UNC\\Server\\Share\\SRG",
     "{root}/wine/dosdevices/unc/Server/Share/SRG"},
    {"literal drive form", "wine", "elsewhere", "\\\\?\\D:\\CNC", "d:/CNC"},
};

TEST_F(WinePathsTest, ResolvesHostPaths) {
  for (const ResolveCase& c : kResolveCases) {
    SCOPED_TRACE(c.what);
    Result<std::string> native = Paths(c.prefix, c.cwd).Resolve(HostText(c.host));
    // Must stop the test on failure, because the next line reads the value, which a failed result
    // does not hold.
    ASSERT_TRUE(native.ok()) << native.error().reason;
    EXPECT_EQ(*native, NativeText(c.native));
  }
}

// One cache for the whole table, which names some folders in several letter cases: each path
// resolves as without a cache, the first time (folders looked up and kept) and the second
// (folders taken from the cache).
TEST_F(WinePathsTest, CachedFoldersResolveAsLookedUp) {
  // Declared outside both loops so that entries outlive a case. Keys that ignored letter case
  // would show up here: after "D:\Twin\A", the path "D:\TWIN\B" would be answered with d:/Twin/B
  // instead of d:/TWIN/B.
  FolderCache folders;
  for (int round = 0; round < 2; ++round) {
    for (const ResolveCase& c : kResolveCases) {
      SCOPED_TRACE(std::string(c.what) + (round == 0 ? "" : ", folder cached"));
      Result<std::string> native = Paths(c.prefix, c.cwd).Resolve(HostText(c.host), &folders);
      ASSERT_TRUE(native.ok()) << native.error().reason;
      EXPECT_EQ(*native, NativeText(c.native));
    }
  }
}

// A folder missing at one look-up is looked up again at the next: only folders found are kept.
TEST_F(WinePathsTest, MissingFolderIsLookedUpAgain) {
  FolderCache folders;
  const WinePaths paths = Paths("wine", "data");
  // Nothing matches "Later" yet, so the given case comes back. Had that answer been kept, the
  // second call would repeat d:/Later/X instead of finding the new LATER folder.
  EXPECT_EQ(paths.Resolve("D:\\Later\\X", &folders).value(), NativeText("d:/Later/X"));
  tree_.File("data/LATER/X", "");
  EXPECT_EQ(paths.Resolve("D:\\Later\\X", &folders).value(), NativeText("d:/LATER/X"));
}

TEST_F(WinePathsTest, MissingDriveHoldsNoFiles) {
  const ResolveCase cases[] = {
      {"no dosdevices entry", "wine", "data", "Q:\\x", ""},
      {"entry linked to nothing", "wine", "data", "E:\\x", ""},
      {"rooted without Z:", "nozed", "elsewhere", "\\x", ""},
      {"empty path", "wine", "data", "", ""},
      // Never the local folders Server/Share of the current drive.
      {"UNC without dosdevices/unc", "oddz", "data", "\\\\Server\\Share\\SRG", ""},
      {"UNC of an unknown server", "wine", "data", "\\\\Other\\Share\\SRG", ""},
      {"UNC of an unknown share", "wine", "data", "\\\\Server\\Other\\SRG", ""},
      {"UNC without a share", "wine", "data", "\\\\Server\\", ""},
      {"UNC server only", "wine", "data", "\\\\Server", ""},
      {"UNC dot-dot as the share", "wine", "data", "\\\\Server\\..\\unc", ""},
      {"UNC dot-dot as the server", "wine", "data", "\\\\..\\unc\\Server", ""},
      {"device namespace", "wine", "data", "\\\\.\\PIPE\\x", ""},
  };
  FolderCache folders;  // a missing drive or share is no folder to keep
  // Passes without a cache, then twice with the same one, so that an entry wrongly kept in the
  // second pass would surface in the third. The cast gives the list one element type; a bare
  // nullptr beside pointers would not compile.
  for (FolderCache* cache : {static_cast<FolderCache*>(nullptr), &folders, &folders}) {
    for (const ResolveCase& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (cache == nullptr ? "" : ", with a cache"));
      Result<std::string> native = Paths(c.prefix, c.cwd).Resolve(c.host, cache);
      ASSERT_FALSE(native.ok()) << *native;
      EXPECT_EQ(native.error().kind, ErrorKind::kNotFound);
    }
  }
}

TEST_F(WinePathsTest, HostPathOfNativePath) {
  struct Case {
    const char* prefix;
    const char* native;
    std::optional<std::string> host;
  };
  // "{root}/database" begins with the text of D:'s root, "{root}/data", but is not inside it: a
  // prefix counts only when it ends at a component boundary, so the path falls to Z:. A trailing
  // "/" adds no component, hence "E:\" for the root of E:.
  const Case cases[] = {
      {"nested", "{root}/wine/drive_c/Winner90", "C:\\Winner90"},
      {"nested", "{root}/wine/drive_c/Winner90/CAF\xC3\x88", "C:\\Winner90\\CAF\xC8"},
      {"nested", "{root}/data/CNC/SRG", "E:\\SRG"},  // E: is the longer prefix
      {"nested", "{root}/data/CNC/", "E:\\"},
      {"nested", "{root}/data/Dup", "D:\\Dup"},
      {"nested", "{root}/data", "D:\\"},
      {"nested", "{root}/database", HostText("Z:{root}\\database")},
      {"nested", "/usr/lib", "Z:\\usr\\lib"},
      {"oddz", "{root}/data/CNC/x", "D:\\CNC\\x"},  // Z: only when no other drive holds it
      {"nozed", "/usr/lib", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.native);
    WinePaths paths = Paths(c.prefix, "data");
    EXPECT_EQ(paths.ToHostPath(NativeText(c.native)), c.host);
  }
}

// The folder form differs from ToHostPath in two ways: a drive's root comes without its backslash
// ("C:", not "C:\"), and a folder that no drive holds still gets a text, its native path with "\"
// for "/".
TEST_F(WinePathsTest, ExecutableFolderAsHostPath) {
  struct Case {
    const char* prefix;
    const char* native;
    const char* host;
  };
  const Case cases[] = {
      {"nested", "{root}/wine/drive_c/Winner90", "C:\\Winner90"},
      {"nested", "{root}/wine/drive_c", "C:"},
      {"nozed", "/opt/vexa", "\\opt\\vexa"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.native);
    EXPECT_EQ(HostFolderOf(Paths(c.prefix, "data"), NativeText(c.native)), c.host);
  }

  // canonical removes links, so the text can be compared with the executable's real folder, and it
  // throws if the folder is missing. The expected drive is Z: as long as the build folder lies
  // outside the scratch tree that C: and D: point into.
  std::string build = std::filesystem::canonical(VEXA_BINARY_DIR).string();
  std::replace(build.begin(), build.end(), '/', '\\');
  EXPECT_EQ(PosixAppInfo(Paths("wine", "data")).ExecutableDir(), "Z:" + build);
}

TEST(WinePathsEnvironmentTest, PrefixFromEnvironment) {
  struct Case {
    const char* wineprefix;
    std::string prefix;
  };
  std::string cwd = std::filesystem::current_path().string();
  // An empty WINEPREFIX counts as unset, a relative one is taken from the current directory, and a
  // trailing "/" is dropped, so that joining "/dosdevices" or a hive name gives no doubled
  // separator.
  const Case cases[] = {
      {"/srv/host-prefix", "/srv/host-prefix"},
      {"/srv/host-prefix/", "/srv/host-prefix"},
      {"relative-prefix", cwd + "/relative-prefix"},
      {"", "/home/operator/.wine"},
      {nullptr, "/home/operator/.wine"},
  };
  vexa::test::ScopedEnv home("HOME", "/home/operator");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wineprefix ? c.wineprefix : "(unset)");
    // Set anew for each case, with nullptr standing for an unset variable; it has to be in place
    // before FromEnvironment reads it on the next line.
    vexa::test::ScopedEnv prefix("WINEPREFIX", c.wineprefix);
    EXPECT_EQ(WinePaths::FromEnvironment().prefix(), c.prefix);
  }
}

}  // namespace
}  // namespace vexa::platform::posix
