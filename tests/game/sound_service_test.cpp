// The sound service on its own: the volumes it takes from the store (full on a fresh install),
// sources that cut off only their own sound, and the music switch.
#include <gtest/gtest.h>

#include "platform/app.h"
#include "platform/audio.h"
#include "platform/resources.h"
#include "platform/store.h"
#include "shell/sound_manager.h"

namespace p8 {
namespace {

// Runs SoundManager inside a real App and checks what its sources hold. A test writes its stored
// settings before calling start(), because the service is built there and takes its volumes from
// the store. In AS, source 0 plays the music and sources 1 to 3 the effects.
class SoundService : public ::testing::Test {
 protected:
  void SetUp() override {
    PlayerPrefs::open(Store::kMemoryPath);
    Resources::setDataDir(P8_SOURCE_DATA_DIR);
    AudioSystem::get();
  }
  void TearDown() override { PlayerPrefs::close(); }

  // Builds the service and lets it start.
  SoundManager& start() {
    SoundManager& sm = SoundManager::ensure();
    app.runFrames(1);
    return sm;
  }
  // Takes the source first and the sound second, the reverse of playSound: playSound(5, 3) is
  // checked with plays(sm, 3, 5).
  static bool plays(const SoundManager& sm, int source, int sound) {
    const AudioSource& s = *sm.AS[static_cast<std::size_t>(source)];
    return s.isPlaying() && s.clip() == sm.gameSounds[static_cast<std::size_t>(sound)];
  }

  App app{AppOptions{}};
};

// Before the first game a volume never set is full; one the player set is kept, then as after.
TEST_F(SoundService, TakesTheStoredVolumesAndFullOnesUntilTheFirstGame) {
  struct Case {
    int firstGameRun;
    bool stored;  // the player has set both volumes
    float sound, music;
  };
  for (Case c : {Case{0, false, 1.f, 1.f}, Case{0, true, 0.2f, 0.3f}, Case{1, true, 0.2f, 0.3f}}) {
    SCOPED_TRACE(::testing::Message() << c.firstGameRun << (c.stored ? " set" : " never set"));
    PlayerPrefs::deleteAll();
    PlayerPrefs::setInt("firstGameRun", c.firstGameRun);
    if (c.stored) {
      PlayerPrefs::setFloat("SoundVolume", 0.2f);
      PlayerPrefs::setFloat("MusicVolume", 0.3f);
    }
    SoundManager& sm = start();
    EXPECT_FLOAT_EQ(PlayerPrefs::getFloat("SoundVolume"), c.sound);
    EXPECT_FLOAT_EQ(PlayerPrefs::getFloat("MusicVolume"), c.music);
    EXPECT_FLOAT_EQ(sm.AS[0]->volume(), c.music);
    for (int i = 1; i <= 3; ++i) EXPECT_FLOAT_EQ(sm.AS[i]->volume(), c.sound);
    destroy(sm.object());
    app.runFrames(1);
    ASSERT_EQ(SoundManager::instance, nullptr);
  }
}

TEST_F(SoundService, EachSourceCutsOffOnlyItsOwnSound) {
  PlayerPrefs::setInt("firstGameRun", 1);
  SoundManager& sm = start();
  sm.playSound(1, 2);  // the low-time warning
  sm.playSound(5, 3);  // the lose jingle
  // Sounds 2 and 3 both go to source 1, so 3 displaces 2, while source 2 keeps sound 1.
  sm.playSound(2, 1);
  sm.playSound(3, 1);
  EXPECT_TRUE(plays(sm, 1, 3)) << "the second effect replaces the first";
  EXPECT_TRUE(plays(sm, 2, 1));
  EXPECT_TRUE(plays(sm, 3, 5));
  sm.stopSound(2);
  EXPECT_FALSE(sm.isPlaying(2));
  EXPECT_TRUE(plays(sm, 3, 5));

  sm.setMusicVolume(0.6f);
  sm.setAudioVolume(0);
  EXPECT_FLOAT_EQ(sm.AS[0]->volume(), 0.6f) << "the effects volume leaves the music alone";
  for (int i = 1; i <= 3; ++i) EXPECT_FLOAT_EQ(sm.AS[i]->volume(), 0.f);
  // Relies on firstGameRun being 1, since a first start changes the stored volumes itself.
  EXPECT_FALSE(PlayerPrefs::hasKey("SoundVolume")) << "the sliders store, not the service";

  sm.playMusic(0, true);
  EXPECT_TRUE(sm.isPlaying(0));
  EXPECT_EQ(sm.AS[0]->clip(), sm.musicSounds[0]);
  sm.playMusic(5, false);
  EXPECT_FALSE(sm.isPlaying(0)) << "off, whatever the clip number";
}

}  // namespace
}  // namespace p8
