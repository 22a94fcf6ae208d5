/*
 * Switches the master mute of the speakers through the winmm mixer and reads it back. MuteState
 * and SetMute both go through Open, which looks for the mixer and its mute control once and
 * remembers the outcome. When that search fails, they work on the held value alone and report no
 * error; when it succeeds, failures of later mixer calls are returned as errors.
 */
#include "platform/win32/win32_volume.h"

#include <windows.h>

// winmm's declarations need <windows.h> first.
#include <mmsystem.h>

#include <string>

#include "platform/win32/win32_errors.h"

namespace vexa::platform::win32 {
namespace {

// An Error for a failed call of the winmm mixer (an MMRESULT), whose codes are not system ones.
Error MixerError(std::uint32_t mmresult) {
  char text[MAXERRORLENGTH] = {};
  std::string reason = "sound mixer: ";
  // The text function of the wave output also knows the general multimedia codes; a code without a
  // text is reported by its number, as in "error 1024".
  if (waveOutGetErrorTextA(static_cast<MMRESULT>(mmresult), text, sizeof text) ==
          MMSYSERR_NOERROR &&
      text[0] != '\0') {
    reason += text;
  } else {
    reason += "error " + std::to_string(mmresult);
  }
  // A missing driver or device counts as unavailable, every other code as an input or output
  // failure.
  ErrorKind kind = mmresult == MMSYSERR_NODRIVER || mmresult == MMSYSERR_BADDEVICEID
                       ? ErrorKind::kUnavailable
                       : ErrorKind::kIo;
  return Error{kind, reason};
}

class WinmmVolume : public Volume {
 public:
  WinmmVolume() = default;
  ~WinmmVolume() override {
    if (mixer_ != nullptr) mixerClose(mixer_);
  }
  WinmmVolume(const WinmmVolume&) = delete;
  WinmmVolume& operator=(const WinmmVolume&) = delete;

  Result<Mute> MuteState() override {
    // Without a mute control the answer is the state last given to SetMute, or kOff before the
    // first call.
    if (!Open()) return held_;
    MIXERCONTROLDETAILS_BOOLEAN value{};
    // Details stores a pointer to value, so value has to live until the mixer call has filled it.
    MIXERCONTROLDETAILS details = Details(value);
    MMRESULT rc = mixerGetControlDetailsA(reinterpret_cast<HMIXEROBJ>(mixer_), &details,
                                          MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_VALUE);
    if (rc != MMSYSERR_NOERROR) return MixerError(rc);
    return value.fValue != 0 ? Mute::kOn : Mute::kOff;
  }

  Status SetMute(Mute state) override {
    // Kept before Open is tried, so that MuteState can return it when there is no mixer.
    held_ = state;
    if (!Open()) return {};
    MIXERCONTROLDETAILS_BOOLEAN value{};
    value.fValue = state == Mute::kOn ? 1 : 0;
    MIXERCONTROLDETAILS details = Details(value);
    MMRESULT rc = mixerSetControlDetails(reinterpret_cast<HMIXEROBJ>(mixer_), &details,
                                         MIXER_OBJECTF_HMIXER | MIXER_SETCONTROLDETAILSF_VALUE);
    if (rc != MMSYSERR_NOERROR) return MixerError(rc);
    return {};
  }

 private:
  // One value for all channels of the master mute.
  MIXERCONTROLDETAILS Details(MIXERCONTROLDETAILS_BOOLEAN& value) const {
    MIXERCONTROLDETAILS details{};
    details.cbStruct = sizeof details;
    details.dwControlID = mute_control_;
    details.cChannels = 1;
    details.cbDetails = sizeof value;
    details.paDetails = &value;
    return details;
  }

  // Finds the master mute at the first use; false when there is none.
  bool Open() {
    if (tried_) return mixer_ != nullptr;
    // Set before the search, so a failed one is not repeated: later calls see a null mixer_ and
    // return false at once.
    tried_ = true;
    if (mixerGetNumDevs() == 0) return false;
    HMIXER mixer = nullptr;
    if (mixerOpen(&mixer, 0, 0, 0, MIXER_OBJECTF_MIXER) != MMSYSERR_NOERROR) return false;
    MIXERLINEA line{};
    line.cbStruct = sizeof line;
    line.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
    MIXERCONTROLA control{};
    MIXERLINECONTROLSA controls{};
    controls.cbStruct = sizeof controls;
    controls.dwControlType = MIXERCONTROL_CONTROLTYPE_MUTE;
    controls.cControls = 1;
    controls.cbmxctrl = sizeof control;
    controls.pamxctrl = &control;
    const auto object = reinterpret_cast<HMIXEROBJ>(mixer);
    bool found =
        mixerGetLineInfoA(object, &line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_COMPONENTTYPE) ==
        MMSYSERR_NOERROR;
    if (found) {
      // The mute control is searched on the speakers' line only, so the line's id has to be known
      // first.
      controls.dwLineID = line.dwLineID;
      found = mixerGetLineControlsA(object, &controls,
                                    MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE) ==
              MMSYSERR_NOERROR;
    }
    if (!found) {
      mixerClose(mixer);
      return false;
    }
    // Stored only once everything is found: a non-null mixer_ means that mute_control_ is valid
    // and that the destructor has a handle to close.
    mixer_ = mixer;
    mute_control_ = control.dwControlID;
    return true;
  }

  bool tried_ = false;
  Mute held_ = Mute::kOff;
  HMIXER mixer_ = nullptr;
  DWORD mute_control_ = 0;
};

}  // namespace

std::unique_ptr<Volume> MakeWinmmVolume() { return std::make_unique<WinmmVolume>(); }

}  // namespace vexa::platform::win32
