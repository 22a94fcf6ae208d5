#pragma once
// A fresh folder for one test on the C: drive (of the Wine prefix the tests run in), removed
// with everything in it when the test ends.

#include <windows.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::test {

class ScratchFolder {
 public:
  ScratchFolder() {
    CreateDirectoryA("C:\\vexa-tests", nullptr);
    static unsigned counter = 0;
    for (;; ++counter) {
      path_ = "C:\\vexa-tests\\" + std::to_string(GetCurrentProcessId()) + "-" +
              std::to_string(counter);
      if (CreateDirectoryA(path_.c_str(), nullptr)) break;
    }
  }
  ~ScratchFolder() { RemoveTree(path_); }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& path() const { return path_; }
  // A path inside the folder.
  std::string operator/(const std::string& name) const { return path_ + "\\" + name; }
  // A path inside the folder given with "/" between its names, as Windows names it.
  std::string Inside(std::string_view relative) const {
    std::string path = *this / std::string(relative);
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
  }

  // The names in the folder (without "." and "..").
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((path_ + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
      std::string name = found.cFileName;
      if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
  }

  // Removes folder with everything in it, read-only files too.
  static void RemoveTree(const std::string& folder) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        std::string path = folder + "\\" + name;
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          RemoveTree(path);
        } else {
          DeleteFileA(path.c_str());
        }
      } while (FindNextFileA(search, &found));
      FindClose(search);
    }
    RemoveDirectoryA(folder.c_str());
  }

 private:
  std::string path_;
};

}  // namespace vexa::test
