#pragma once
// The master sound output switch on Windows through the winmm mixer: the mute control of the
// speakers' destination line of the first mixer. With no mixer device (no sound card, a
// machine without audio) the switch only holds the value it was last given, and the run goes
// on, as on Linux.

#include <memory>

#include "platform/volume.h"

namespace vexa::platform::win32 {

std::unique_ptr<Volume> MakeWinmmVolume();

}  // namespace vexa::platform::win32
