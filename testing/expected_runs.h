#pragma once
// What the whole-program tests (e2e/) expect of a run, made from the project's own files: the
// lines the stand-in editors log for the keys of e2e/editor_open_keys.txt, the names of the
// sample host's index with the records an import adds. Only tests include this.

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "index/index_record.h"
#include "testing/host_under_test.h"

namespace vexa::test {

inline std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// What the stand-ins log for the open keys of id (digits and capitals), as
// e2e/editor_open_keys.txt lists them (its line ID stands for the identifier's keys).
inline std::vector<std::string> OpenKeysOf(const std::string& id) {
  std::ifstream in(std::filesystem::path(VEXA_SOURCE_DIR) / "e2e" / "editor_open_keys.txt");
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

// The log lines of one program opened and saved in a running editor.
inline std::vector<std::string> SavedKeysOf(const std::string& id) {
  return Join({OpenKeysOf(id), {"open " + id, "key ctrl+s", "save " + id, "key shift+N"}});
}
// The log of an editor run that opens, saves and closes id.
inline std::vector<std::string> SavedRunOf(const std::string& id) {
  return Join({{"start"}, SavedKeysOf(id), {"key alt+F4", "close"}});
}
// The lines of a failed check in a hidden editor, closed by the recovery keys.
inline std::vector<std::string> RecoveredOf(const std::string& id) {
  return {"open failed " + id, "key Return", "key Return", "key shift+Tab",
          "key Return",        "key alt+F4", "close"};
}

// The names of the sample's index with those of added, in the index's order.
inline std::vector<std::string> SampleNamesWith(const std::vector<std::string>& added) {
  std::vector<std::string> names =
      IndexNames(ReadBytes(std::filesystem::path(VEXA_SOURCE_DIR) / "sample" / "host" / "drive_c" /
                           "Winner90" / "mod1" / "sorg" / "INDICE.PRG"));
  names.insert(names.end(), added.begin(), added.end());
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return IndexKeyLess(a, b); });
  return names;
}

}  // namespace vexa::test
