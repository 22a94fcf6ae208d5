#pragma once
// The host settings file TPA.INI at HostIniPath: the program's own section VEXA and the few
// keys of the host's sections that an import blanks, sets or restores.

#include <string>
#include <string_view>

#include "app/context.h"

namespace vexa {

// Handed to a settings read as the default, so that a missing key can be told from a present
// one.
inline constexpr std::string_view NotFoundMarker = "END.-";

// The value of key in section, or empty text when the file, the section or the key is missing,
// the value is empty, or the value is exactly NotFoundMarker. The value is read whole.
std::string ReadHostSetting(Context& ctx, std::string_view section, std::string_view key);

// Sets key in section to value; an empty value keeps the key with nothing after "=". A write
// that fails is not reported.
void WriteHostSetting(Context& ctx, std::string_view section, std::string_view key,
                      std::string_view value);

}  // namespace vexa
