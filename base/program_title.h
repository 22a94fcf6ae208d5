#pragma once
// The program title: caption of the main window, of the About box's title and of every message
// box that names no title of its own.

#include <string_view>

namespace vexa {

inline constexpr std::string_view kProgramTitle = "Vexa";

}  // namespace vexa
