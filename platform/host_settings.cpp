/*
 * Passes each read and write of a setting on to the profile functions with the stored file system
 * and path; no value is kept here between calls.
 */
#include "platform/host_settings.h"

#include "platform/profile.h"

namespace vexa {

std::string HostSettings::ReadHostSetting(std::string_view section, std::string_view key) const {
  std::optional<std::string> value = Find(section, key);
  // Both cases give empty text, so a caller that must tell a missing key from an empty one uses
  // Find.
  if (!value || *value == NotFoundMarker) return std::string();
  return std::move(*value);
}

Status HostSettings::WriteHostSetting(std::string_view section, std::string_view key,
                                      std::string_view value) const {
  return Set(section, key, value);
}

std::optional<std::string> HostSettings::Find(std::string_view section,
                                              std::string_view key) const {
  return platform::ReadProfileValue(files_, path_, section, key);
}

Status HostSettings::Set(std::string_view section, std::string_view key,
                         std::optional<std::string_view> value) const {
  return platform::WriteProfileValue(files_, path_, section, key, value);
}

}  // namespace vexa
