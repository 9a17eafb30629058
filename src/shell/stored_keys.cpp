/*
 * Wraps the persistent store in named readers and writers, each reader supplying the value for an
 * absent key. Coin counts and the reached level are corrected as they are read, and the stored
 * value is left as it was. No setting is cached here, so a change shows at the next read.
 */
#include "shell/stored_keys.h"

#include <SDL.h>

#include <algorithm>
#include <limits>

#include "platform/saturate.h"
#include "platform/store.h"

namespace p8::stored {

namespace {

// A negative coin count (a hand-edited store) reads as 0; said once per value.
int coinsOf(std::string_view key) {
  const int v = PlayerPrefs::getInt(key, 0);
  if (v >= 0) return v;
  // Zero can stand for nothing logged yet, because only negative values get this far.
  static int told = 0;
  if (told != v) {
    told = v;
    SDL_Log("store: \"%.*s\" holds %d coins; reading it as 0", static_cast<int>(key.size()),
            key.data(), v);
  }
  return 0;
}

}  // namespace

int score() { return coinsOf(kScore); }
void setScore(int coins) { PlayerPrefs::setInt(kScore, std::max(0, coins)); }
void addScore(int coins) { PlayerPrefs::addInt(kScore, coins, 0, std::numeric_limits<int>::max()); }
int startedCount() { return coinsOf(kStartedCount); }
void setStartedCount(int coins) { PlayerPrefs::setInt(kStartedCount, std::max(0, coins)); }
// With 120 coins at the start and 150 now this gives 30; with 90 now it gives 0, not -30.
int coinsSinceStart() { return std::max(0, saturatingAdd(score(), -startedCount())); }
// The lower of the two, so a count-up never begins above the present score: 120 in the first case,
// 90 in the second.
int countUpFrom() { return std::min(score(), startedCount()); }

// A stored 0 or negative value (hand-edited store) would lock every level; level 1 is always open.
int reachLevel() { return std::max(1, PlayerPrefs::getInt(kReachLevel, kReachLevelDefault)); }
// One past the last level is still valid, as levelAfter gives it for the last level. With 20
// levels a saved 21 stays and a saved 25 reads as 21.
int reachLevel(int levels) {
  const int saved = reachLevel();
  const int top = std::max(1, saturatingAdd(levels, 1));
  if (saved <= top) return saved;
  SDL_Log("store: \"ReachLevel\" %d lies past the last level; reading it as %d (every level open)",
          saved, top);
  return top;
}
// Writes the level as given, even one lower than the stored level.
void setReachLevel(int level) { PlayerPrefs::setInt(kReachLevel, level); }
void raiseReachLevel(int level) { PlayerPrefs::raiseInt(kReachLevel, level, kReachLevelDefault); }
int levelAfter(int level) { return saturatingAdd(level, 1); }

// An absent key counts as a first run, which lasts until markTutorialStarted.
bool isFirstRun() { return PlayerPrefs::getInt(kFirstGameRun, 0) == 0; }
void markTutorialStarted() { PlayerPrefs::setInt(kFirstGameRun, 1); }

float soundVolume() { return PlayerPrefs::getFloat(kSoundVolume, 0.f); }
void setSoundVolume(float volume) { PlayerPrefs::setFloat(kSoundVolume, volume); }
float musicVolume() { return PlayerPrefs::getFloat(kMusicVolume, 0.f); }
void setMusicVolume(float volume) { PlayerPrefs::setFloat(kMusicVolume, volume); }
// Tests whether the key exists and not its value, so a volume the player set to 0 stays silent.
// Without this call an absent volume reads as 0.
void fullVolumesUnlessSet() {
  for (std::string_view key : {kSoundVolume, kMusicVolume})
    if (!PlayerPrefs::hasKey(key)) PlayerPrefs::setFloat(key, 1.f);
}

int bg() { return PlayerPrefs::getInt(kBg, 0); }
void setBg(int index) { PlayerPrefs::setInt(kBg, index); }
bool fineTuneLeft() { return PlayerPrefs::getInt(kFineTuneLeft, 0) != 0; }
void setFineTuneLeft(bool left) { PlayerPrefs::setInt(kFineTuneLeft, left ? 1 : 0); }
bool guideCuePath() { return PlayerPrefs::getInt(kGuideCuePath, 0) != 0; }
void setGuideCuePath(bool on) { PlayerPrefs::setInt(kGuideCuePath, on ? 1 : 0); }
int cue() { return PlayerPrefs::getInt(kCue, 0); }
void setCue(int index) { PlayerPrefs::setInt(kCue, index); }

// Each star count has its own key: the prefix followed by the number.
std::string playedLevelKey(int stars) {
  return std::string(kPlayedLevelPrefix) + std::to_string(stars);
}
void markPlayedLevel(int stars) { PlayerPrefs::setInt(playedLevelKey(stars), 1); }

void setWin(int value) { PlayerPrefs::setInt(kWin, value); }

float mapX() { return PlayerPrefs::getFloat(kX, 0.f); }
float mapY() { return PlayerPrefs::getFloat(kY, 0.f); }
void setMapPosition(float x, float y) {
  PlayerPrefs::setFloat(kX, x);
  PlayerPrefs::setFloat(kY, y);
}

}  // namespace p8::stored

namespace p8 {

// Settings and progress go together, so the next isFirstRun is true again.
void ClearPlayerPrefs::clear() {
  SDL_Log("store: erasing every stored key (%s)", PlayerPrefs::store().path().c_str());
  PlayerPrefs::deleteAll();
}

const NamedOps* ClearPlayerPrefs::namedOps() const {
  static const NamedOps ops = opsOf<ClearPlayerPrefs>({{"clear", &ClearPlayerPrefs::clear}});
  return &ops;
}

}  // namespace p8
