#include "app/host_settings.h"

#include "platform/profile.h"

namespace vexa {

std::string ReadHostSetting(Context& ctx, std::string_view section, std::string_view key) {
  std::optional<std::string> value =
      platform::ReadProfileValue(ctx.platform.files, ctx.HostIniPath, section, key);
  if (!value || *value == NotFoundMarker) return std::string();
  return std::move(*value);
}

void WriteHostSetting(Context& ctx, std::string_view section, std::string_view key,
                      std::string_view value) {
  // The host system treats the file as best effort; so does the program.
  (void)platform::WriteProfileValue(ctx.platform.files, ctx.HostIniPath, section, key, value);
}

}  // namespace vexa
