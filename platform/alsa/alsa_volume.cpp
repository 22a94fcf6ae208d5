/*
 * Reads and sets the playback switch of one mixer control. Both public calls go through Open,
 * which connects at the first use and keeps the outcome, good or bad, for the life of the object.
 * When it finds no switch, held_ stands in for the hardware, so callers see no error.
 */
#include "platform/alsa/alsa_volume.h"

#include <alsa/asoundlib.h>

#include <string>

namespace vexa::platform::posix {
namespace {

// ALSA reports every failed probe on standard error; a machine without sound is normal here.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

class AlsaVolume : public Volume {
 public:
  AlsaVolume() = default;
  ~AlsaVolume() override {
    if (mixer_ != nullptr) snd_mixer_close(mixer_);
  }
  AlsaVolume(const AlsaVolume&) = delete;
  AlsaVolume& operator=(const AlsaVolume&) = delete;

  Result<Mute> MuteState() override {
    if (!Open()) return held_;
    int on = 1;
    // One channel answers for the whole control, since SetMute writes all channels alike.
    int rc = snd_mixer_selem_get_playback_switch(master_, SND_MIXER_SCHN_FRONT_LEFT, &on);
    if (rc < 0) return Failure(rc);
    // ALSA's switch is 1 while sound plays, the inverse of Mute.
    return on == 0 ? Mute::kOn : Mute::kOff;
  }

  Status SetMute(Mute state) override {
    // Kept before Open, so that MuteState can return it where there is no switch.
    held_ = state;
    if (!Open()) return {};
    int rc = snd_mixer_selem_set_playback_switch_all(master_, state == Mute::kOn ? 0 : 1);
    if (rc < 0) return Failure(rc);
    return {};
  }

 private:
  static Error Failure(int rc) {
    return Error{ErrorKind::kIo, std::string("sound mixer: ") + snd_strerror(rc)};
  }

  // Finds the master switch at the first use; false when there is none.
  bool Open() {
    if (tried_) return master_ != nullptr;
    // Set before the attempt, so a failed one is not repeated.
    tried_ = true;
    snd_lib_error_set_handler(QuietAlsa);
    if (snd_mixer_open(&mixer_, 0) < 0) return false;
    snd_mixer_selem_id_t* id = nullptr;
    if (snd_mixer_attach(mixer_, "default") < 0 ||
        snd_mixer_selem_register(mixer_, nullptr, nullptr) < 0 || snd_mixer_load(mixer_) < 0 ||
        snd_mixer_selem_id_malloc(&id) < 0) {
      snd_mixer_close(mixer_);
      // Cleared so that the destructor does not close the mixer again.
      mixer_ = nullptr;
      return false;
    }
    snd_mixer_selem_id_set_index(id, 0);
    snd_mixer_selem_id_set_name(id, "Master");
    snd_mixer_elem_t* elem = snd_mixer_find_selem(mixer_, id);
    snd_mixer_selem_id_free(id);
    // The element belongs to mixer_ and is not freed separately.
    if (elem != nullptr && snd_mixer_selem_has_playback_switch(elem)) master_ = elem;
    return master_ != nullptr;
  }

  bool tried_ = false;
  snd_mixer_t* mixer_ = nullptr;
  snd_mixer_elem_t* master_ = nullptr;
  Mute held_ = Mute::kOff;
};

}  // namespace

std::unique_ptr<Volume> MakeAlsaVolume() { return std::make_unique<AlsaVolume>(); }

}  // namespace vexa::platform::posix
