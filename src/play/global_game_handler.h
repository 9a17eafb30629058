// The shot flags shared by the cue, the balls and the shot resolution; cleared at every
// game-scene start.
#pragma once

namespace p8 {

class GlobalGameHandler {
 public:
  static inline bool isShoot = false;       // from the strike until the shot's end
  static inline bool isballPocket = false;  // a ball entered a pocket since the last shot end
  static inline bool isBumper = false;      // the cue ball in hand overlaps a cushion
  static inline bool WhiteBallPoted = false;

  static void clearAll() { isShoot = isballPocket = isBumper = WhiteBallPoted = false; }
};

}  // namespace p8
