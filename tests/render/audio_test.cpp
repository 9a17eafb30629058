// The silent audio backend keeps each clip's timing on the app's real-time clock.
#include "platform/audio.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>

#include "platform/app.h"
#include "platform/resources.h"

namespace p8 {
namespace {

namespace fs = std::filesystem;

// A mono 16-bit WAV of silence, `seconds` long at `rate` frames per second.
void writeWav(const fs::path& file, double seconds, int rate) {
  // Cut to whole frames: 0.5 s at 22050 gives 11025 frames, and two bytes for each make 22050
  // bytes of data.
  const std::uint32_t frames = std::uint32_t(seconds * rate);
  const std::uint32_t bytes = frames * 2;
  std::ofstream out(file, std::ios::binary);
  // The numbers go out in the host's byte order; WAV wants little-endian, so this counts on a
  // little-endian host.
  auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out.write("RIFF", 4);
  // The RIFF size leaves out the first 8 bytes of the file: a 44-byte header less 8 is 36, plus
  // the samples.
  u32(36 + bytes);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(1);
  u32(std::uint32_t(rate));
  u32(std::uint32_t(rate) * 2);
  u16(2);
  u16(16);
  out.write("data", 4);
  u32(bytes);
  std::string zeros(bytes, '\0');
  out.write(zeros.data(), std::streamsize(zeros.size()));
}

class SilentAudio : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("p8_audio_test_" + std::to_string(::getpid()));
    // Has to come before writeWav, which neither creates the folder nor reports a failed open.
    fs::create_directories(dir_ / "sounds");
    writeWav(dir_ / "sounds" / "half.wav", 0.5, 22050);
    AppOptions o;
    o.dataDir = dir_.string();
    // A scale other than 1 sets game time and real time apart, so a clip timed by game time fails
    // the tests.
    o.timeScale = 2;
    app_ = std::make_unique<App>(o);  // headless: virtual clock, 1/60 s a frame
  }
  void TearDown() override {
    // The app goes first, while its data folder still exists; the static data directory setting is
    // cleared before the folder is removed.
    app_.reset();
    Resources::setDataDir("");
    fs::remove_all(dir_);
  }
  // Frames until the source stops playing (capped), as real seconds.
  double secondsPlaying(AudioSource& s) {
    const double t0 = app_->clocks().unscaledTime;
    // Playing is checked between frames, so the result is a whole number of frames and can run up
    // to one past the clip's length. The cap of 600 frames, 10 s, turns a source that never stops
    // into a failed expectation instead of a hang.
    for (int i = 0; i < 600 && s.isPlaying(); ++i) app_->frame();
    return app_->clocks().unscaledTime - t0;
  }
  fs::path dir_;
  std::unique_ptr<App> app_;
};

TEST_F(SilentAudio, ClipKeepsItsLengthAndPlaysForThatLongInRealTime) {
  auto clip = AudioClip::load("half");
  ASSERT_FALSE(clip->missing());
  EXPECT_NEAR(clip->length(), 0.5f, 1e-3f);
  EXPECT_TRUE(AudioSystem::get().silent());
  SceneObject& o = SceneObject::create("src");
  auto& s = o.addComponent<AudioSource>(clip);
  EXPECT_FALSE(s.isPlaying());
  s.play();
  EXPECT_TRUE(s.isPlaying());
  // Time scale 2 does not shorten it: the clip sounds for half a second of real time.
  EXPECT_NEAR(secondsPlaying(s), 0.5, 1.0 / 60 + 1e-6);
}

TEST_F(SilentAudio, TimingFollowsTheAppClockWhichStopsWhilePaused) {
  SceneObject& o = SceneObject::create("src");
  auto& s = o.addComponent<AudioSource>(AudioClip::load("half"));
  s.play();
  app_->runFrames(6);  // 0.1 s
  app_->setPaused(true);
  // Two seconds of paused frames would outlast the half-second clip if its clock kept running.
  app_->runFrames(120);
  EXPECT_TRUE(s.isPlaying());
  EXPECT_NEAR(s.time(), 0.1f, 1e-4f);
  app_->setPaused(false);
  EXPECT_NEAR(secondsPlaying(s), 0.4, 1.0 / 60 + 1e-6);
}

TEST_F(SilentAudio, PlayRestartsStopEndsLoopKeepsGoing) {
  SceneObject& o = SceneObject::create("src");
  auto& s = o.addComponent<AudioSource>(AudioClip::load("half"));
  s.play();
  app_->runFrames(24);  // 0.4 s
  s.play();             // from the start again
  // Without the restart only 0.1 s would be left.
  EXPECT_NEAR(secondsPlaying(s), 0.5, 1.0 / 60 + 1e-6);
  s.play();
  s.stop();
  EXPECT_FALSE(s.isPlaying());
  s.setLoop(true);
  s.play();
  app_->runFrames(100);  // 1 2/3 s: three loops and a third
  EXPECT_TRUE(s.isPlaying());
  EXPECT_NEAR(s.time(), 1.f / 6, 1e-3f);
}

TEST_F(SilentAudio, DisabledSourceNeitherPlaysNorKeepsPlaying) {
  SceneObject& o = SceneObject::create("src");
  auto& s = o.addComponent<AudioSource>(AudioClip::load("half"));
  s.play();
  s.setEnabled(false);
  EXPECT_FALSE(s.isPlaying());
  s.play();
  EXPECT_FALSE(s.isPlaying());
  // Enabled again so that the inactive object alone is what blocks the next play.
  s.setEnabled(true);
  o.setActive(false);
  s.play();
  EXPECT_FALSE(s.isPlaying());
}

TEST(SilentAudioOgg, CompressedClipKeepsItsLengthToo) {
  AppOptions o;
  o.dataDir = std::string(P8_TEST_DIR) + "/data";
  App app(o);
  auto clip = AudioClip::load("quiet");  // sounds/quiet.ogg: no .wav of that name
  ASSERT_FALSE(clip->missing());
  EXPECT_NEAR(clip->length(), 0.75f, 0.01f);
  SceneObject& obj = SceneObject::create("src");
  auto& s = obj.addComponent<AudioSource>(clip);
  s.play();
  // 44 frames are 0.733 s, just short of the 0.75 s clip; two more make 0.767 s, just past it.
  app.runFrames(44);
  EXPECT_TRUE(s.isPlaying());
  app.runFrames(2);
  EXPECT_FALSE(s.isPlaying());
  // There is no fixture teardown here, so the shared data directory is put back by hand.
  Resources::setDataDir("");
}

TEST_F(SilentAudio, MissingClipIsSilentWithNoLength) {
  auto clip = AudioClip::load("nothing_here");
  EXPECT_TRUE(clip->missing());
  EXPECT_EQ(clip->length(), 0.f);
  SceneObject& o = SceneObject::create("src");
  auto& s = o.addComponent<AudioSource>(clip);
  s.play();
  EXPECT_FALSE(s.isPlaying());
  EXPECT_EQ(AudioClip::load("../outside"), AudioClip::load("../outside")) << "refused, cached";
}

TEST_F(SilentAudio, VolumeIsClampedToTheUnitRange) {
  SceneObject& o = SceneObject::create("src");
  auto& s = o.addComponent<AudioSource>(AudioClip::load("half"));
  s.setVolume(3.2f);
  EXPECT_EQ(s.volume(), 1.f);
  s.setVolume(-1.f);
  EXPECT_EQ(s.volume(), 0.f);
}

}  // namespace
}  // namespace p8
