// Every key the game keeps in the persistent store, with its type and the default a read of an
// absent key gives. Callers use these accessors (or the key constants) so that each key is
// spelled, typed and defaulted in one place.
#pragma once

#include <string>
#include <string_view>

#include "platform/object.h"

namespace p8::stored {

// Key names. Each comment gives the type and the default of an absent key.
inline constexpr std::string_view kScore = "Score";                // int, 0: the player's coins
inline constexpr std::string_view kStartedCount = "StartedCount";  // int, 0: coins at level start
inline constexpr std::string_view kReachLevel = "ReachLevel";      // int, 1: highest open level
inline constexpr std::string_view kFirstGameRun = "firstGameRun";  // int 0/1, 0: tutorial started
inline constexpr std::string_view kSoundVolume = "SoundVolume";    // float 0..1, 0: effects
inline constexpr std::string_view kMusicVolume = "MusicVolume";    // float 0..1, 0: music
inline constexpr std::string_view kBg = "Bg";                      // int, 0: table background
inline constexpr std::string_view kCue = "Cue";                    // int, 0: cue in use
// Text in the stored int-list format; read and written through PlayerPrefsExtra.
inline constexpr std::string_view kOwnedCues = "ownedCues";
// Prefix of "PlayedLevel<stars>", int 1, written when a level's first star is awarded.
inline constexpr std::string_view kPlayedLevelPrefix = "PlayedLevel";
inline constexpr std::string_view kWin = "Win";  // int, written 0 when the splash hands over
inline constexpr std::string_view kX = "X";      // float, 0: reached level's button on the map
inline constexpr std::string_view kY = "Y";      // float, 0
// int 0/1, 0: the aim's fine-tune wheel stands at the table's left edge (for the left hand)
inline constexpr std::string_view kFineTuneLeft = "FineTuneLeft";
// int 0/1, 0: the guide also draws the cue ball's path after its first contact
inline constexpr std::string_view kGuideCuePath = "GuideCuePath";

inline constexpr int kReachLevelDefault = 1;

// Coins never read or store below 0 nor wrap past the int limit.
int score();
void setScore(int coins);
// Adds `coins` (a pot's +1, a purchase's minus the price) to the coins the store holds now, so
// another copy of the game's coins are kept too.
void addScore(int coins);
int startedCount();
void setStartedCount(int coins);
// Coins won since the level started ("Score" - "StartedCount"), never below 0.
int coinsSinceStart();
// Where the menu's coin count-up after a win starts: the coins at the level's start, but never
// more than the player has now ("Score" - coinsSinceStart()).
int countUpFrom();
// Never below 1: level 1 is open on a fresh store.
int reachLevel();
// The same, and at most one past the last of `levels` (every level open).
int reachLevel(int levels);
void setReachLevel(int level);
// Unlocks up to `level`; a higher level already stored (by another copy of the game) stays.
void raiseReachLevel(int level);
// The level after `level`, the int limit not passed.
int levelAfter(int level);
// True until the tutorial has been started once ("firstGameRun" still 0).
bool isFirstRun();
void markTutorialStarted();
float soundVolume();
void setSoundVolume(float volume);
float musicVolume();
void setMusicVolume(float volume);
// The first run's full volumes: each volume the store holds no value for becomes 1.0; one the
// player has set (in the menu's settings before the first game) is kept.
void fullVolumesUnlessSet();
int bg();
void setBg(int index);
int cue();
void setCue(int index);
std::string playedLevelKey(int stars);
void markPlayedLevel(int stars);
void setWin(int value);
float mapX();
float mapY();
void setMapPosition(float x, float y);
bool fineTuneLeft();
void setFineTuneLeft(bool left);
bool guideCuePath();
void setGuideCuePath(bool on);

}  // namespace p8::stored

namespace p8 {

// Erases every stored key; the next game-scene start behaves as a first run. A control of a
// scene calls clear() (also callable by name).
class ClearPlayerPrefs : public Clonable<ClearPlayerPrefs> {
 public:
  void clear();
  const NamedOps* namedOps() const override;
};

}  // namespace p8
