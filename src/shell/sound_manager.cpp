#include "shell/sound_manager.h"

#include <SDL.h>

#include <iterator>

#include "platform/audio.h"
#include "shell/stored_keys.h"

namespace p8 {

SoundManager* SoundManager::instance = nullptr;

namespace {

// Sound numbers (Sfx) to clips (docs/sounds.md).
constexpr const char* kGameSounds[] = {
    "coin",          // 0  a pot has been counted
    "warning_tick",  // 1  low-time warning (source 2 loops it)
    "ui_open",       // 2  a window opens
    "ui_close",      // 3  a window closes
    "win",           // 4  win jingle with the cup
    "lose",          // 5  lose jingle
    "ui_click",      // 6  menu buttons
    "life_lost",     // 7  a life lost at the shot end
    "confetti_pop",  // 8  confetti bursts of the win
    "star",          // 9  first star of the win
    "star_2",        // 10 second star
    "star_3",        // 11 third star
    "ui_error",      // 12 a cue too dear
};
static_assert(std::size(kGameSounds) == static_cast<std::size_t>(Sfx::UiError) + 1);
constexpr const char* kMusic[] = {"music_loop"};

}  // namespace

SoundManager& SoundManager::ensure() {
  if (instance && !instance->isDestroyed()) return *instance;
  SceneObject& o = SceneObject::create("SoundManager");
  // Build inactive so awake sees the sources and clips already in place.
  o.setActive(false);
  auto& sm = o.addComponent<SoundManager>();
  const bool loops[4] = {true, false, true, false};
  for (int i = 0; i < 4; ++i) {
    SceneObject& child = SceneObject::create("Source" + std::to_string(i), &o);
    auto& src = child.addComponent<AudioSource>();
    src.setLoop(loops[i]);
    sm.AS[static_cast<std::size_t>(i)] = &src;
  }
  for (const char* name : kGameSounds) sm.gameSounds.push_back(AudioClip::load(name));
  for (const char* name : kMusic) sm.musicSounds.push_back(AudioClip::load(name));
  // The music source holds its clip from the start: a game scene entered first starts it.
  sm.AS[0]->setClip(sm.musicSounds[0]);
  o.setActive(true);
  return sm;
}

void SoundManager::awake() {
  if (instance && instance != this && !instance->isDestroyed()) {
    // One service per run: a scene that brings its own while the first lives loses it.
    SDL_Log("SoundManager: one is already running; the new one is removed");
    destroy(object());
    return;
  }
  instance = this;
  // The volumes are in place before any scene's set-up reads them: the game scene's start
  // sound takes the stored effects volume in the first frame.
  loadSettings();
  object().dontDestroyOnLoad();
}

void SoundManager::onDestroy() {
  if (instance == this) instance = nullptr;
}

AudioSource* SoundManager::source(int i) const {
  if (i < 0 || i >= static_cast<int>(AS.size()) || !AS[static_cast<std::size_t>(i)]) {
    SDL_Log("SoundManager: no audio source %d", i);
    return nullptr;
  }
  return AS[static_cast<std::size_t>(i)];
}

void SoundManager::playSound(int sound, int audioS) {
  AudioSource* s = source(audioS);
  if (!s) return;
  if (sound < 0 || sound >= static_cast<int>(gameSounds.size())) {
    SDL_Log("SoundManager: no sound %d", sound);
    return;
  }
  s->setClip(gameSounds[static_cast<std::size_t>(sound)]);
  s->play();
}

void SoundManager::play(Sfx sound, SoundSource source) {
  if (instance) instance->playSound(static_cast<int>(sound), static_cast<int>(source));
}

void SoundManager::stop(SoundSource source) {
  if (instance) instance->stopSound(static_cast<int>(source));
}

void SoundManager::music(bool on) {
  if (instance) instance->playMusic(0, on);
}

bool SoundManager::playing(SoundSource source) {
  return instance && instance->isPlaying(static_cast<int>(source));
}

void SoundManager::resume(SoundSource source) {
  if (instance && !instance->isPlaying(static_cast<int>(source)))
    instance->playHeld(static_cast<int>(source));
}

void SoundManager::setEffectsLevel(float volume) {
  if (instance) instance->setAudioVolume(volume);
}

void SoundManager::setMusicLevel(float volume) {
  if (instance) instance->setMusicVolume(volume);
}

void SoundManager::playMusic(int clip, bool active) {
  AudioSource* s = source(0);
  if (!s) return;
  if (!active) {
    s->stop();
    return;
  }
  if (clip < 0 || clip >= static_cast<int>(musicSounds.size())) {
    SDL_Log("SoundManager: no music %d", clip);
    return;
  }
  s->setClip(musicSounds[static_cast<std::size_t>(clip)]);
  s->play();
}

void SoundManager::stopSound(int AsNumb) {
  if (AudioSource* s = source(AsNumb)) s->stop();
}

void SoundManager::setAudioVolume(float volume) {
  for (int i = 1; i <= 3; ++i)
    if (AudioSource* s = source(i)) s->setVolume(volume);
}

void SoundManager::setMusicVolume(float volume) {
  if (AudioSource* s = source(0)) s->setVolume(volume);
}

void SoundManager::loadSettings() {
  if (stored::isFirstRun()) stored::fullVolumesUnlessSet();
  setMusicVolume(stored::musicVolume());
  setAudioVolume(stored::soundVolume());
}

bool SoundManager::isPlaying(int AsNumb) const {
  if (AsNumb < 0 || AsNumb >= static_cast<int>(AS.size()) || !AS[static_cast<std::size_t>(AsNumb)])
    return false;
  return AS[static_cast<std::size_t>(AsNumb)]->isPlaying();
}

void SoundManager::playHeld(int AsNumb) {
  if (AudioSource* s = source(AsNumb)) s->play();
}

}  // namespace p8
