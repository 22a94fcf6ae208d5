/*
 * Property puts by dispatch id become mixer calls here: the first mute saves the state it finds,
 * and a false put to either property hands that state back. Once handed back it is forgotten, so a
 * further false put does not touch the mixer.
 */
#include "editor/volume_switch.h"

namespace vexa {

Status VolumeSwitch::PutProperty(std::int32_t dispid, bool value) {
  if (dispid != kVolumeMutedDispId && dispid != kVolumeEnabledDispId) {
    return Error{ErrorKind::kInvalid,
                 "The volume switch has no property " + std::to_string(dispid)};
  }
  if (observer_) observer_(dispid, value);
  if (dispid == kVolumeMutedDispId) {
    muted_ = value;
    return value ? Mute() : PutBack();
  }
  enabled_ = value;
  return value ? Status() : PutBack();
}

Status VolumeSwitch::Mute() {
  // A repeated mute must not read the mixer again: it would save kOn over the kOff found first.
  if (!saved_) {
    Result<platform::Mute> before = mixer_.MuteState();
    if (!before.ok()) return before.status();
    saved_ = before.value();
  }
  return mixer_.SetMute(platform::Mute::kOn);
}

Status VolumeSwitch::PutBack() {
  if (!saved_) return {};
  const platform::Mute before = *saved_;
  saved_.reset();
  return mixer_.SetMute(before);
}

Status SetVolumeProperties(VolumeSwitch& volume_switch, bool value) {
  Status first = volume_switch.PutProperty(kVolumeMutedDispId, value);
  Status second = volume_switch.PutProperty(kVolumeEnabledDispId, value);
  return first.ok() ? second : first;
}

}  // namespace vexa
