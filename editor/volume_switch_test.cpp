/*
 * Drives the volume switch against a fake mixer and checks the order of its puts, the mixer state
 * after each call, and the errors it returns. Most tests go through SetVolumeProperties; single
 * puts are used where one property must act alone.
 */
#include "editor/volume_switch.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_desktop.h"

namespace vexa {
namespace {

using platform::Mute;

struct Put {
  std::int32_t id;
  bool value;
  bool operator==(const Put&) const = default;
};

TEST(VolumeSwitchTest, SetVolumePropertiesPutsBothPropertiesInOrder) {
  platform::fake::EventLog log;
  platform::fake::FakeVolume mixer(log);
  std::vector<Put> puts;
  // The observer holds puts by reference, so puts is declared first and outlives the switch.
  VolumeSwitch volume(mixer, [&](std::int32_t id, bool value) { puts.push_back({id, value}); });
  ASSERT_TRUE(SetVolumeProperties(volume, true).ok());
  ASSERT_TRUE(SetVolumeProperties(volume, false).ok());
  EXPECT_EQ(puts,
            (std::vector<Put>{
                {0x68030005, true}, {0x68030004, true}, {0x68030005, false}, {0x68030004, false}}));
}

struct MuteCase {
  const char* name;
  Mute before;
  // Both vectors are read with the same index, so they need equal lengths.
  std::vector<bool> calls;  // SetVolumeProperties values, in turn
  std::vector<Mute> after_each;
};

// The output is silent while the component is on and as it was found once it is off, however
// often it is switched off (a run switches it off after a failed check and again at its end).
TEST(VolumeSwitchTest, SilencesAndPutsTheEarlierStateBack) {
  const MuteCase cases[] = {
      {"sound on before", Mute::kOff, {true, false}, {Mute::kOn, Mute::kOff}},
      {"already muted before", Mute::kOn, {true, false}, {Mute::kOn, Mute::kOn}},
      {"switched off twice", Mute::kOff, {true, false, false}, {Mute::kOn, Mute::kOff, Mute::kOff}},
      {"switched on twice keeps the first state",
       Mute::kOff,
       {true, true, false},
       {Mute::kOn, Mute::kOn, Mute::kOff}},
      {"off without on changes nothing", Mute::kOn, {false}, {Mute::kOn}},
  };
  for (const MuteCase& c : cases) {
    SCOPED_TRACE(c.name);
    platform::fake::EventLog log;
    platform::fake::FakeVolume mixer(log);
    mixer.state = c.before;
    VolumeSwitch volume(mixer);
    // For "switched on twice", the first true saves kOff, the second finds a state already saved,
    // and false therefore restores kOff, not kOn.
    for (std::size_t i = 0; i < c.calls.size(); ++i) {
      ASSERT_TRUE(SetVolumeProperties(volume, c.calls[i]).ok());
      EXPECT_EQ(mixer.state, c.after_each[i]) << "after call " << i;
      // The flags follow the last put, not the mixer: in "already muted before", Muted() ends
      // false while the mixer stays at kOn.
      EXPECT_EQ(volume.Muted(), c.calls[i]);
      EXPECT_EQ(volume.Enabled(), c.calls[i]);
    }
  }
}

// The mixer's state is not set here, so the last check relies on the fake starting at kOff.
TEST(VolumeSwitchTest, SwitchingEnabledOffAlonePutsTheSoundBack) {
  platform::fake::EventLog log;
  platform::fake::FakeVolume mixer(log);
  VolumeSwitch volume(mixer);
  ASSERT_TRUE(volume.PutProperty(kVolumeMutedDispId, true).ok());
  ASSERT_EQ(mixer.state, Mute::kOn);
  ASSERT_TRUE(volume.PutProperty(kVolumeEnabledDispId, false).ok());
  EXPECT_EQ(mixer.state, Mute::kOff);
}

TEST(VolumeSwitchTest, RejectsUnknownPropertiesAndReportsMixerFailures) {
  platform::fake::EventLog log;
  platform::fake::FakeVolume mixer(log);
  VolumeSwitch volume(mixer);
  Status unknown = volume.PutProperty(0x68030006, true);
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error().kind, ErrorKind::kInvalid);

  mixer.error = Error{ErrorKind::kIo, "mixer gone"};
  // Putting true into Enabled makes no mixer call and succeeds, so the error checked below can
  // only come from the first put.
  Status failed = SetVolumeProperties(volume, true);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().reason, "mixer gone");
  EXPECT_TRUE(volume.Enabled());  // the second put was made all the same
}

}  // namespace
}  // namespace vexa
