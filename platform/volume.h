#pragma once
// The system's master sound output switch.

#include "base/result.h"

namespace vexa::platform {

class Volume {
 public:
  virtual ~Volume() = default;

  // Whether the master output is muted now. Where no mixer is reachable the backend holds the
  // value it was last given (not muted at first).
  virtual Result<bool> Muted() = 0;
  // Mutes or unmutes the master output (where no mixer is reachable: only holds the value).
  virtual Status SetMuted(bool muted) = 0;
};

}  // namespace vexa::platform
