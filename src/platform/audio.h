// Audio: clips loaded by name from data/sounds/ (WAV or OGG) and audio sources that play
// them. With a sound device the mixer plays them; headless, or when no device opens, a silent
// backend keeps the same timing: a source reports isPlaying for as long as its clip would
// sound, measured on the app's real-time clock (which stops while the app is paused).
//
// With the environment's P8_SOUND_LOG naming a file, every sound the mixer starts is written
// there as one line "<frame> <clip> <volume>": the sample frame of the mixed output it starts
// at (the frames mixed so far) and its channel volume 0..1. With SDL's disk audio driver
// writing the mix to a file, a test finds each sound in the recording.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app.h"
#include "platform/object.h"

struct Mix_Chunk;

namespace p8 {

class AudioClip {
 public:
  // data/sounds/<name>.wav, else .ogg (or the exact file with an extension), cached by name.
  // A missing or unreadable file logs once and gives a silent clip of length 0.
  static std::shared_ptr<AudioClip> load(std::string_view name);
  // A clip of silence of the given length (tests, placeholders).
  static std::shared_ptr<AudioClip> silent(std::string name, float seconds);
  ~AudioClip();
  AudioClip(const AudioClip&) = delete;
  AudioClip& operator=(const AudioClip&) = delete;

  const std::string& name() const { return name_; }
  float length() const { return length_; }  // seconds
  bool missing() const { return missing_; }
  Mix_Chunk* chunk() const { return chunk_; }  // nullptr on the silent backend

 private:
  AudioClip() = default;
  std::string name_;
  float length_ = 0;
  bool missing_ = false;
  Mix_Chunk* chunk_ = nullptr;
  friend class AudioSystem;
};
using AudioClipRef = std::shared_ptr<AudioClip>;

class AudioSource : public Clonable<AudioSource> {
 public:
  AudioSource() = default;
  explicit AudioSource(AudioClipRef clip, float volume = 1.f, bool loop = false)
      : clip_(std::move(clip)), volume_(volume), loop_(loop) {}
  AudioSource(const AudioSource& o)
      : Clonable<AudioSource>(o),
        clip_(o.clip_),
        volume_(o.volume_),
        loop_(o.loop_),
        mute_(o.mute_),
        playOnAwake_(o.playOnAwake_) {}
  ~AudioSource() override;

  const AudioClipRef& clip() const { return clip_; }
  void setClip(AudioClipRef c);  // a playing source stops
  float volume() const { return volume_; }
  void setVolume(float v);  // clamped to 0..1
  bool loop() const { return loop_; }
  void setLoop(bool on) { loop_ = on; }
  bool mute() const { return mute_; }
  void setMute(bool on);
  bool playOnAwake() const { return playOnAwake_; }
  void setPlayOnAwake(bool on) { playOnAwake_ = on; }

  // From the start of the clip, cutting off what this source was playing. A disabled source
  // or one on an inactive object does not play (logged once).
  void play();
  void stop();
  bool isPlaying() const;
  float time() const;  // seconds into the clip (0 when stopped)

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

 private:
  friend class AudioSystem;
  AudioClipRef clip_;
  float volume_ = 1.f;
  bool loop_ = false;
  bool mute_ = false;
  bool playOnAwake_ = false;
  bool playing_ = false;
  double startedAt_ = 0;  // app real time
  int channel_ = -1;
};

// The engine service behind clips and sources: the mixer, or the silent backend.
class AudioSystem : public App::System {
 public:
  AudioSystem();
  ~AudioSystem() override;
  static AudioSystem& get();
  bool silent() const { return !mixerOpen_; }
  // Sources playing now (for tests and the stats).
  int playingCount() const;

  // --- used by AudioSource ---
  void start(AudioSource& s);
  void halt(AudioSource& s);
  void applyVolume(AudioSource& s);
  void forget(AudioSource& s);

  void beginFrame() override;
  void sceneWillUnload() override;
  int order() const override { return system_order::kAudio; }

 private:
  bool mixerOpen_ = false;
  bool paused_ = false;
  std::FILE* playLog_ = nullptr;
  std::vector<AudioSource*> owners_;   // per mixer channel
  std::vector<AudioSource*> sources_;  // every source that played since it was made
};

}  // namespace p8
