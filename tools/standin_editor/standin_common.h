#pragma once
// What the two stand-in editors (X11 and Win32) share: the log's default place, the list of
// identifiers whose title check fails (STANDIN_EDITOR_FAIL) and UTF-8 for the log.

#include <cstdlib>
#include <map>
#include <string>

namespace vexa::standin {

// The log beside the program: its path without the extension, plus ".log".
inline std::string LogPathBeside(std::string program_path) {
  const std::size_t slash = program_path.find_last_of("\\/");
  const std::size_t dot = program_path.rfind('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
    program_path.resize(dot);
  }
  return program_path + ".log";
}

// "ID" or "ID:N" items separated by commas: the identifiers whose title check fails, always (-1)
// or the first N times.
inline std::map<std::string, int> FailList(const char* text) {
  std::map<std::string, int> out;
  std::string item;
  for (const char* p = text ? text : "";; ++p) {
    if (*p == ',' || *p == '\0') {
      std::size_t colon = item.rfind(':');
      if (colon != std::string::npos) {
        out[item.substr(0, colon)] = std::atoi(item.c_str() + colon + 1);
      } else if (!item.empty()) {
        out[item] = -1;
      }
      item.clear();
      if (*p == '\0') break;
    } else {
      item += *p;
    }
  }
  return out;
}

// Appends the UTF-8 form of a code point of the Basic Multilingual Plane.
inline void AppendUtf8(std::string& out, unsigned long cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace vexa::standin
