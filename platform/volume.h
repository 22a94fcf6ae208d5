#pragma once
// The system's master sound output switch.

#include "base/result.h"

namespace vexa::platform {

// The position of the master output's mute switch.
enum class Mute { kOff, kOn };

class Volume {
 public:
  virtual ~Volume() = default;

  // The mute switch's position now. Where no mixer is reachable the backend holds the position
  // it was last given (kOff at first).
  virtual Result<Mute> MuteState() = 0;
  // Mutes or unmutes the master output (where no mixer is reachable: only holds the position).
  virtual Status SetMute(Mute state) = 0;
};

}  // namespace vexa::platform
