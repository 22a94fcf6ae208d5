#pragma once
// The volume switch: silences the system's sound output while the editor is
// driven and puts the earlier state back afterwards. It is set only through late-bound puts
// of its two Boolean properties, by dispatch id.

#include <cstdint>
#include <functional>
#include <optional>

#include "base/result.h"
#include "platform/volume.h"

namespace vexa {

// Muted: True mutes the master output, remembering the state it had; False puts that state
// back.
inline constexpr std::int32_t kVolumeMutedDispId = 0x68030005;
// Enabled: whether the component is at work; switching it off also puts back any state it
// still holds, so that the output is always left as it was found.
inline constexpr std::int32_t kVolumeEnabledDispId = 0x68030004;

class VolumeSwitch {
 public:
  // Sees every put, before it takes effect (for tests and tracing).
  using PutObserver = std::function<void(std::int32_t dispid, bool value)>;

  explicit VolumeSwitch(platform::Volume& mixer, PutObserver observer = {})
      : mixer_(mixer), observer_(std::move(observer)) {}

  // A property put by dispatch id. kInvalid for an id the component does not have; the
  // mixer's own failure otherwise.
  Status PutProperty(std::int32_t dispid, bool value);

  bool Muted() const { return muted_; }
  bool Enabled() const { return enabled_; }

 private:
  Status Mute();
  Status PutBack();

  platform::Volume& mixer_;
  PutObserver observer_;
  bool muted_ = false;
  bool enabled_ = false;
  std::optional<platform::Mute> saved_;  // the switch's state before the component muted it
};

// Puts value into the property 0x68030005, then into 0x68030004. Returns the first failure;
// the second put is made in any case.
Status SetVolumeProperties(VolumeSwitch& volume_switch, bool value);

}  // namespace vexa
