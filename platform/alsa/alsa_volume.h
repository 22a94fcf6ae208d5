#pragma once
// The master sound output switch through ALSA: the playback switch of the "Master" control of
// the default mixer. Where no such mixer is reachable (no sound card, no ALSA configuration),
// the switch only holds the value it was last given.

#include <memory>

#include "platform/volume.h"

namespace vexa::platform::posix {

std::unique_ptr<Volume> MakeAlsaVolume();

}  // namespace vexa::platform::posix
