// The cue ball's path after it meets the ball the guide shows: a short line from the guide's
// ring, as long as the object ball's line, played by the shot's own rules (play/shot_rules.h)
// on a fresh copy of the game's physics world with the spin set and the power the player pulls,
// so draw, stun and follow show as they will happen. It is drawn as the path itself (a polyline
// through the cue ball's places a fixed step apart), so a path that bends with spin bends on
// the screen. Shown while the stored setting asks for it; classic guides draw none.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/physics_config.h"
#include "platform/physics_sim.h"
#include "play/shot_rules.h"

namespace p8 {

class CueController;
class CueSpinController;
class LineDrawer;
class ShotPowerScript;
class SpawnBalls;

// A world a prediction copies, and what its bodies are to the shot's rules (as
// shot_rules::copyForShot takes them; the cue ball first).
struct CuePathWorld {
  const PhysicsSim* sim = nullptr;
  std::vector<BodyId> balls;
  std::size_t eight = 0;
  std::vector<BodyId> pockets, zones;
  std::uint32_t guideMask = 0;
  float cueRadius = kBallRadius;
  std::uint32_t separateLayers = 0;
};

// The cue ball's path after its first contact for `shot`, played on a fresh copy of `world`:
// `ring` (where its centre stands at the contact) first, then its places, as far as `length`
// along the path (the last piece cut to it), or to where it rests or drops. Empty when it meets
// nothing or never gets away from the ring.
std::vector<Vec2> predictCuePath(const CuePathWorld& world, const ShotRequest& shot, Vec2 ring,
                                 float length);

class CueBallPath : public Component {
 public:
  // The power the path is drawn for until the player's first pull of the level: half power.
  static constexpr int kFirstPower = 25;
  // Fixed steps after the contact a prediction plays at most (1.2 s of game time): a cue ball
  // too slow to run the line's length in that time shows how far it gets, and no prediction
  // plays a rack scattering for seconds.
  static constexpr std::size_t kMaxSteps = 60;

  // --- scene references (set by the scene builder) ---
  CueController* cue = nullptr;
  LineDrawer* line = nullptr;         // under the guide, so it hides with it
  ShotPowerScript* power = nullptr;   // the pull, while held, is the power drawn for
  CueSpinController* spin = nullptr;  // no prediction before its icon has settled
  SpawnBalls* rack = nullptr;         // the balls in play
  std::vector<SceneObject*> tables;   // every layout's root: the active one's pockets and zones

  // The line as drawn now; empty while none is shown.
  const std::vector<Vec2>& drawn() const { return drawn_; }
  // The power the shown line is drawn for.
  int drawnPower() const { return drawnPower_; }
  // Predictions made since the scene began: one per change of aim, spin, power or balls.
  int predictions() const { return predictions_; }
  // The game's world as a prediction copies it now: the balls in play, the active table's
  // pockets and speed-up zones, the guide's layers.
  CuePathWorld worldNow() const;

  // After the cue, which draws the guide this path starts from.
  int executionOrder() const override { return -30; }
  void update() override;

 private:
  struct Inputs {
    ShotRequest shot;
    Vec2 ring;
    float length = 0;
    std::vector<Vec2> balls;
    bool operator==(const Inputs& o) const;
  };
  bool wanted() const;
  std::optional<Inputs> inputs() const;
  void hide();

  std::optional<Inputs> shown_;
  std::vector<Vec2> drawn_;
  int drawnPower_ = 0;
  int lastPower_ = kFirstPower;
  int predictions_ = 0;
};

}  // namespace p8
