// Values the menu hands to the game scene and back; they live as long as the process.
#pragma once

namespace p8 {

class GlobalVariable {
 public:
  // Number of the level to play; set by the play window, 0 in a fresh process.
  static inline int gameLevel = 0;
  // The reached level as the map knew it when the level was chosen; Next unlocks only from it.
  static inline int reachedLevel = 0;
  // Set when a won level is left with Next; the menu plays its return-from-win sequence.
  static inline bool gameIsWin = false;
  // Set by Restart in the tutorial: the reloaded game scene plays the tutorial again, although
  // the store already counts it as started.
  static inline bool replayTutorial = false;
};

}  // namespace p8
