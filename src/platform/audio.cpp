/*
 * Plays named sound clips through SDL_mixer when the app runs in a window and a device opens;
 * otherwise it only keeps time. A source counts as playing by its start time and clip length on
 * the app's real-time clock, so both backends answer alike. Playing a source halts its old
 * channel, stamps the start, then asks the system for a new channel; the system's channel table
 * and the source's channel number must agree. Clips are shared through a cache by name, while a
 * set of raw pointers lets the system free decoded data before the mixer closes.
 */
#include "platform/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>
#include <unordered_set>

#include "platform/resources.h"
#include "platform/time.h"

namespace p8 {

namespace {
// Non-owning pointers to the clips that exist, including those that have left the cache but are
// still held by a source.
std::unordered_set<AudioClip*>& liveClips() {
  static std::unordered_set<AudioClip*> set;
  return set;
}
// The cache is itself an owner, so a clip stays loaded with no source using it until the cache is
// cleared.
std::unordered_map<std::string, std::shared_ptr<AudioClip>>& clipCache() {
  static std::unordered_map<std::string, std::shared_ptr<AudioClip>> cache;
  return cache;
}
// Set only by AudioSystem, not when decodedLength opens the mixer on the dummy driver, so those
// runs still load lengths and no chunks.
bool gMixerOpen = false;

double appRealTime() { return App::exists() ? App::current().clocks().unscaledTime : 0.0; }

// Length of a WAV file without a sound device.
float wavLength(const std::string& path) {
  SDL_AudioSpec fmt;
  Uint8* buf = nullptr;
  Uint32 len = 0;
  if (!SDL_LoadWAV(path.c_str(), &fmt, &buf, &len)) return -1;
  SDL_FreeWAV(buf);
  // For 16-bit stereo at 44100 Hz a frame is 4 bytes, so 176400 bytes give 1 second.
  const int frameBytes = int(SDL_AUDIO_BITSIZE(fmt.format) / 8) * fmt.channels;
  return frameBytes > 0 && fmt.freq > 0 ? float(len) / float(frameBytes * fmt.freq) : -1.f;
}

// Length of an OGG (or anything else the mixer decodes) without a sound device: the mixer is
// opened once on SDL's dummy driver, which plays nothing, and used only to decode.
float decodedLength(const std::string& path) {
  // The outcome is kept for the whole process: a failed opening is not tried again for the next
  // clip.
  static bool tried = false, open = false;
  if (!tried) {
    tried = true;
    const bool audio = SDL_WasInit(SDL_INIT_AUDIO) != 0;
    // The hint must be set before the subsystem starts, which the comma operator ensures; a
    // subsystem already running is initialised again on the dummy driver instead.
    open = (audio ? SDL_AudioInit("dummy")
                  : (SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy"),
                     SDL_InitSubSystem(SDL_INIT_AUDIO))) == 0 &&
           (Mix_Init(MIX_INIT_OGG), Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) == 0);
    if (!open) SDL_Log("audio: no decoder for compressed clips (%s)", Mix_GetError());
  }
  if (!open) return -1;
  Mix_Chunk* c = Mix_LoadWAV(path.c_str());
  if (!c) return -1;
  int freq = 0, channels = 0;
  Uint16 format = 0;
  // The mixer converts samples to its own output format while loading, so the byte count is
  // divided by that format's rate, not the file's.
  Mix_QuerySpec(&freq, &format, &channels);
  const int frameBytes = int(SDL_AUDIO_BITSIZE(format) / 8) * channels;
  const float len = frameBytes && freq ? float(c->alen) / float(frameBytes * freq) : -1.f;
  Mix_FreeChunk(c);
  return len;
}
// Length of a re-encoded clip as its original WAV gave it, from "CLIP.length" beside it: the
// data's bytes and bytes per second (the browser build's data, whose sounds are Ogg Vorbis and
// which has no thread for the dummy driver's decoder). Headless runs keep the same clocks.
float lengthBeside(const std::string& path) {
  SDL_RWops* f = SDL_RWFromFile((path + ".length").c_str(), "rb");
  if (!f) return -1;
  // Zero-filled and read one byte short of its size, so the text is always terminated for sscanf.
  char text[64] = {};
  SDL_RWread(f, text, 1, sizeof text - 1);
  SDL_RWclose(f);
  unsigned long long bytes = 0, perSecond = 0;
  if (std::sscanf(text, "%llu %llu", &bytes, &perSecond) != 2 || perSecond == 0) return -1;
  // The text "88200 176400" gives 0.5 seconds.
  return float(bytes) / float(perSecond);
}
}  // namespace

// ============================================================================ clips

std::shared_ptr<AudioClip> AudioClip::load(std::string_view name) {
  // Creating the system can also clear the cache, so this has to precede the lookup.
  if (App::exists()) AudioSystem::get();  // the mixer opens before the first clip decodes
  auto& cache = clipCache();
  std::string key(name);
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  auto clip = std::shared_ptr<AudioClip>(new AudioClip());
  clip->name_ = key;
  liveClips().insert(clip.get());

  std::vector<std::string> candidates;
  std::string rel = key.rfind("sounds/", 0) == 0 ? key : "sounds/" + key;
  // Searching after the last slash keeps a dot in a folder name from passing as an extension.
  // "hit" tries sounds/hit.wav, then sounds/hit.ogg.
  if (rel.find('.', rel.rfind('/') + 1) != std::string::npos)
    candidates.push_back(rel);
  else
    candidates = {rel + ".wav", rel + ".ogg"};
  std::string found;
  for (auto& c : candidates)
    if (Resources::isSafeName(c) && Resources::exists(c)) {
      found = *Resources::path(c);
      break;
    }
  if (found.empty()) {
    if (!Resources::dataDirUnusable())
      SDL_Log("audio clip '%s': no file in %s/sounds (wav or ogg); it stays silent", key.c_str(),
              Resources::dataDir().c_str());
    clip->missing_ = true;
  } else if (gMixerOpen) {
    clip->chunk_ = Mix_LoadWAV(found.c_str());
    if (clip->chunk_) {
      int freq = 0, channels = 0;
      Uint16 format = 0;
      Mix_QuerySpec(&freq, &format, &channels);
      const int frameBytes = int(SDL_AUDIO_BITSIZE(format) / 8) * channels;
      clip->length_ = frameBytes && freq ? float(clip->chunk_->alen) / float(frameBytes * freq) : 0;
    } else {
      SDL_Log("audio clip '%s': cannot decode %s (%s)", key.c_str(), found.c_str(), Mix_GetError());
      clip->missing_ = true;
    }
  } else {
    float len = found.size() > 4 && found.compare(found.size() - 4, 4, ".wav") == 0
                    ? wavLength(found)
                    : decodedLength(found);
    if (len < 0) len = lengthBeside(found);
    if (len < 0) {
      SDL_Log("audio clip '%s': cannot read the length of %s", key.c_str(), found.c_str());
      clip->missing_ = true;
      len = 0;
    }
    clip->length_ = len;
  }
  // Missing clips are cached too, which is why a bad name logs once rather than on every load.
  cache[key] = clip;
  return clip;
}

// Not cached: each call makes a new clip, and a negative length becomes 0.
std::shared_ptr<AudioClip> AudioClip::silent(std::string name, float seconds) {
  auto clip = std::shared_ptr<AudioClip>(new AudioClip());
  clip->name_ = std::move(name);
  clip->length_ = std::max(0.f, seconds);
  liveClips().insert(clip.get());
  return clip;
}

AudioClip::~AudioClip() {
  liveClips().erase(this);
  // Null when AudioSystem has already freed the chunk on closing the mixer, so a clip that
  // outlives the system does not free it twice.
  if (chunk_) Mix_FreeChunk(chunk_);
}

// ============================================================================ sources

AudioSource::~AudioSource() {
  // Uses findSystem rather than get, so destroying a source never creates the audio system.
  if (App::exists())
    if (auto* sys = App::current().findSystem<AudioSystem>()) sys->forget(*this);
}

void AudioSource::setClip(AudioClipRef c) {
  if (c == clip_) return;
  // Stops while the old clip is still held, since releasing the last reference frees the chunk
  // being played.
  stop();
  clip_ = std::move(c);
}

void AudioSource::setVolume(float v) {
  volume_ = std::clamp(v, 0.f, 1.f);
  if (playing_ && App::exists()) AudioSystem::get().applyVolume(*this);
}

void AudioSource::setMute(bool on) {
  mute_ = on;
  if (playing_ && App::exists()) AudioSystem::get().applyVolume(*this);
}

void AudioSource::play() {
  if (!isActiveAndEnabled()) {
    static bool warned = false;
    if (!warned)
      SDL_Log("audio source on '%s' is disabled; it does not play", object().name().c_str());
    warned = true;
    return;
  }
  if (!clip_) return;
  AudioSystem& sys = AudioSystem::get();
  sys.halt(*this);
  playing_ = true;
  // Stamped whether or not a channel is found, so isPlaying and time work without sound.
  startedAt_ = appRealTime();
  sys.start(*this);
}

void AudioSource::stop() {
  // The flag stays true after a clip runs out by itself, so a later stop still releases the
  // channel entry.
  if (!playing_) return;
  playing_ = false;
  if (App::exists()) AudioSystem::get().halt(*this);
}

bool AudioSource::isPlaying() const {
  if (!playing_ || !clip_) return false;
  if (loop_) return clip_->length() > 0;
  // A 1.5 s clip started at 10.0 plays until 11.5.
  return appRealTime() - startedAt_ < double(clip_->length());
}

float AudioSource::time() const {
  if (!isPlaying()) return 0;
  const double t = appRealTime() - startedAt_;
  // Five seconds into a 2 s loop this gives 1. A looping clip of length 0 never gets here, as
  // isPlaying is false for it.
  return float(loop_ ? std::fmod(t, double(clip_->length())) : t);
}

void AudioSource::onEnable() {
  if (playOnAwake_ && clip_) play();
}
void AudioSource::onDisable() { stop(); }
void AudioSource::onDestroy() { stop(); }

// ============================================================================ system

namespace {
// Sample frames the mixer has handed to the device, and the bytes of one frame.
std::atomic<unsigned long long> gMixedFrames{0};
std::atomic<unsigned> gFrameBytes{4};
// Called by the mixer on its audio thread, hence the atomics. A 4096-byte buffer of 4-byte frames
// adds 1024.
void countMixed(void*, Uint8*, int len) {
  gMixedFrames += static_cast<unsigned>(len) / gFrameBytes;
}
}  // namespace

AudioSystem::AudioSystem() {
  const RunMode mode = App::exists() ? App::current().mode() : RunMode::Headless;
  if (mode != RunMode::Window) return;  // headless and off-screen runs are silent
  if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    SDL_Log("audio: no audio subsystem (%s); playing silently", SDL_GetError());
    return;
  }
  Mix_Init(MIX_INIT_OGG);
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    SDL_Log("audio: no sound device (%s); playing silently", Mix_GetError());
    return;
  }
  Mix_AllocateChannels(32);
  owners_.assign(32, nullptr);
  mixerOpen_ = gMixerOpen = true;
  gMixedFrames = 0;
  int rate = 0, channels = 0;
  Uint16 format = 0;
  if (Mix_QuerySpec(&rate, &format, &channels) && channels > 0)
    gFrameBytes = unsigned(channels) * unsigned(SDL_AUDIO_BITSIZE(format) / 8);
  // Registered after the counter and frame size are set, so the first buffer is counted correctly.
  Mix_SetPostMix(countMixed, nullptr);
  if (const char* log = std::getenv("P8_SOUND_LOG"); log && *log) {
    playLog_ = std::fopen(log, "w");
    if (!playLog_) SDL_Log("audio: cannot write the sound log %s", log);
  }
  // Clips decoded silently before (lengths only) are decoded again on their next load.
  clipCache().clear();
}

AudioSystem::~AudioSystem() {
  for (AudioSource* s : sources_) s->channel_ = -1;
  if (mixerOpen_) {
    Mix_HaltChannel(-1);
    Mix_SetPostMix(nullptr, nullptr);
    if (playLog_) std::fclose(playLog_);
    // Chunks must be freed while the mixer is open. The cache is cleared only after this loop,
    // because destroying clips erases them from the set being walked.
    for (AudioClip* c : liveClips())
      if (c->chunk_) Mix_FreeChunk(c->chunk_), c->chunk_ = nullptr;
    clipCache().clear();
    Mix_CloseAudio();
    gMixerOpen = false;
  } else {
    clipCache().clear();
  }
}

AudioSystem& AudioSystem::get() { return App::current().system<AudioSystem>(); }

int AudioSystem::playingCount() const {
  int n = 0;
  for (AudioSource* s : sources_) n += s->isPlaying();
  return n;
}

void AudioSystem::start(AudioSource& s) {
  // Registered even when silent, so playingCount sees the source and forget can remove it.
  if (std::find(sources_.begin(), sources_.end(), &s) == sources_.end()) sources_.push_back(&s);
  if (!mixerOpen_ || !s.clip_ || !s.clip_->chunk()) return;
  const int ch = Mix_PlayChannel(-1, s.clip_->chunk(), s.loop_ ? -1 : 0);
  if (ch < 0) return;  // every channel busy: this sound is dropped, its timing still runs
  if (ch >= int(owners_.size())) owners_.resize(std::size_t(ch) + 1, nullptr);
  // The earlier owner's sound has ended but it still remembers this channel; resetting it keeps
  // its later volume changes off the new sound.
  if (AudioSource* prev = owners_[std::size_t(ch)]; prev && prev != &s) prev->channel_ = -1;
  owners_[std::size_t(ch)] = &s;
  s.channel_ = ch;
  // A channel keeps the volume of its previous sound until it is set again.
  applyVolume(s);
  if (playLog_) {
    std::fprintf(playLog_, "%llu %s %.4f\n", gMixedFrames.load(), s.clip_->name().c_str(),
                 double(Mix_Volume(ch, -1)) / MIX_MAX_VOLUME);
    std::fflush(playLog_);
  }
}

void AudioSystem::halt(AudioSource& s) {
  // Halts only a channel this source still owns, so another source's sound is not cut off.
  if (mixerOpen_ && s.channel_ >= 0 && s.channel_ < int(owners_.size()) &&
      owners_[std::size_t(s.channel_)] == &s) {
    Mix_HaltChannel(s.channel_);
    owners_[std::size_t(s.channel_)] = nullptr;
  }
  s.channel_ = -1;
}

void AudioSystem::applyVolume(AudioSource& s) {
  if (mixerOpen_ && s.channel_ >= 0)
    Mix_Volume(s.channel_, s.mute_ ? 0 : int(std::lround(s.volume_ * MIX_MAX_VOLUME)));
}

void AudioSystem::forget(AudioSource& s) {
  halt(s);
  sources_.erase(std::remove(sources_.begin(), sources_.end(), &s), sources_.end());
}

void AudioSystem::beginFrame() {
  const bool paused = App::current().paused();
  // Acts only on a change of state. Pausing the channels matches the stopped real-time clock, so
  // sound and reported timing stay together.
  if (paused != paused_ && mixerOpen_) {
    if (paused)
      Mix_Pause(-1);
    else
      Mix_Resume(-1);
  }
  paused_ = paused;
}

void AudioSystem::sceneWillUnload() {}

}  // namespace p8
