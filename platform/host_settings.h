#pragma once
// The host settings file TPA.INI: the program's own section VEXA and the few keys of the host's
// sections that an import blanks, sets or restores. Every part that reads or writes a host
// setting is handed this object.

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "platform/files.h"

namespace vexa {

// Handed to a settings read as the default, so that a missing key can be told from a present
// one.
inline constexpr std::string_view NotFoundMarker = "END.-";

class HostSettings {
 public:
  // path: the settings file, a host path ("C:\Winner90\TPA.INI").
  HostSettings(platform::FileSystem& files, std::string path)
      : files_(files), path_(std::move(path)) {}

  const std::string& Path() const { return path_; }

  // The value of key in section, or empty text when the file, the section or the key is
  // missing, the value is empty, or the value is exactly NotFoundMarker. The value is read
  // whole.
  std::string ReadHostSetting(std::string_view section, std::string_view key) const;

  // Sets key in section to value; an empty value keeps the key with nothing after "=". Says
  // whether it worked: a file that cannot be replaced (read-only, a folder, held by another
  // program) is left as it was, and the caller decides what that means for its job.
  Status WriteHostSetting(std::string_view section, std::string_view key,
                          std::string_view value) const;

  // The value as it stands, nullopt when the file, the section or the key is missing: for a
  // value that must be put back exactly as it was.
  std::optional<std::string> Find(std::string_view section, std::string_view key) const;
  // Sets key in section to value, or deletes the key for nullopt; says whether it worked.
  Status Set(std::string_view section, std::string_view key,
             std::optional<std::string_view> value) const;

 private:
  platform::FileSystem& files_;
  std::string path_;
};

}  // namespace vexa
