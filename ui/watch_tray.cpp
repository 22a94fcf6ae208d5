#include "ui/watch_tray.h"

namespace vexa {
namespace {

// The characters of a tooltip that the notification area shows.
constexpr std::size_t kTooltipMostChars = 127;

}  // namespace

std::string WatchTooltip(std::string_view folder, std::string_view last) {
  std::string tooltip = "Vexa: " + std::string(folder);
  if (!last.empty()) tooltip += " - last: " + std::string(last);
  if (tooltip.size() > kTooltipMostChars) tooltip.resize(kTooltipMostChars);
  return tooltip;
}

void WatchTrayState::SetLast(std::string last) {
  const std::lock_guard lock(mutex_);
  last_ = std::move(last);
}

std::string WatchTrayState::Tooltip() const {
  const std::lock_guard lock(mutex_);
  return WatchTooltip(folder_, last_);
}

}  // namespace vexa
