// The game-wide record shared by the rack, the cue and the ball code: created on first use and
// kept for the life of the process, across scene loads and restarts.
#pragma once

#include <vector>

#include "platform/object.h"

namespace p8 {

class CueController;
class AudioSource;

class GameManager {
 public:
  static GameManager& Instance();

  // Ends play for the level: the end-of-shot watch stops and the cue ball leaves the hand.
  void resetAllData();

  // True from the start of each game scene until resetAllData.
  bool offlineMode = false;
  // The record outlives every scene, so what points into a scene is a weak handle: after the
  // scene is unloaded it reads as nullptr instead of dangling.
  Weak<SceneObject> whiteBall;
  std::vector<Weak<SceneObject>> balls;  // the rack's balls, the cue ball at index 0
  Weak<CueController> cueController;
  std::vector<Weak<AudioSource>> audioSources;  // the cue's sounds
  bool hasCueInHand = false;
  Weak<SceneObject> ballHand;  // icon shown while the cue ball is in hand
  bool showTargetLines = false;

 private:
  GameManager() = default;
};

}  // namespace p8
