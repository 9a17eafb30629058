// The game's shared player for music and interface sounds: four audio sources (0 music,
// 1 effects, 2 the low-time warning, 3 win and lose jingles) and two clip lists, with volumes
// from the stored settings. One per run: it survives scene loads, and a scene that builds a
// second one while the first lives destroys the newcomer.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "platform/object.h"

namespace p8 {

class AudioClip;
class AudioSource;

// The effect clips by sound number (docs/sounds.md), in the order of the service's clip table.
enum class Sfx : int {
  Coin = 0,     // a pot has been counted
  WarningTick,  // the low-time warning (its source loops it)
  UiOpen,       // a window opens
  UiClose,      // a window closes
  Win,          // the win jingle with the cup
  Lose,         // the lose jingle
  UiClick,      // the menu's page buttons
  LifeLost,     // a life lost at the shot end
  ConfettiPop,  // each confetti burst of the win
  Star,         // the first star of the win; Star2 and Star3 follow
  Star2,
  Star3,
  UiError,  // a cue too dear
};
// The service's four sources by number.
enum class SoundSource : int { Music = 0, Effects = 1, Warning = 2, Jingle = 3 };

class SoundManager : public Component {
 public:
  // The live service, or null before the first scene made one.
  static SoundManager* instance;

  // Builds the service object (with its sources and the game's clips, docs/sounds.md) unless
  // one is alive already; returns the live one. Scenes call this instead of creating it.
  static SoundManager& ensure();

  std::vector<std::shared_ptr<AudioClip>> gameSounds;   // by sound number
  std::vector<std::shared_ptr<AudioClip>> musicSounds;  // clip 0 is the music
  std::array<AudioSource*, 4> AS{};

  // Source audioS plays gameSounds[sound] from the start, cutting off what it played.
  void playSound(int sound, int audioS);
  // The same by name, on the live service; nothing while none runs (a scene under test).
  static void play(Sfx sound, SoundSource source);
  static void stop(SoundSource source);
  static void music(bool on);  // music clip 0 on its source, or the source stopped
  // Whether `source` of the live service plays; false while none runs.
  static bool playing(SoundSource source);
  // `source` starts the clip it holds unless it plays already.
  static void resume(SoundSource source);
  // The volumes of the live service: the effect sources (1, 2, 3) and the music source.
  static void setEffectsLevel(float volume);
  static void setMusicLevel(float volume);
  // active: source 0 plays musicSounds[clip]; otherwise source 0 stops (clip ignored).
  void playMusic(int clip, bool active);
  void stopSound(int AsNumb);
  void setAudioVolume(float volume);  // sources 1, 2 and 3
  void setMusicVolume(float volume);  // source 0
  void loadSettings();
  // Whether a source is playing, and starting it with the clip it holds (the game scene
  // starts the music this way when it is not playing).
  bool isPlaying(int AsNumb) const;
  void playHeld(int AsNumb);

  void awake() override;
  void onDestroy() override;

 private:
  AudioSource* source(int i) const;
};

}  // namespace p8
