// The rack: turns the level's ball list into balls on their markers at the start of a level,
// then, while a struck shot is unresolved, watches every tenth frame for all balls in play to
// rest and hands the shot over to the cue controller.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/object.h"
#include "play/shot_rules.h"

namespace p8 {

class BallController;
class GameController;
class MeshDrawer;
class Rigidbody;
class Texture;

class SpawnBalls : public Component {
 public:
  // The rack of the current game scene (the name is spelled so); null when none is loaded.
  static SpawnBalls* instnace;

  // Both squared speeds of a ball at rest lie below this (about 1e-5 per speed).
  static constexpr float kRestBound = shot_rules::kRestBound;
  // Cap on every ball's spin, radians per second.
  static constexpr float kMaxAngularSpeed = 150.f;
  // Every ball's mass. The strike gives 0.031 of impulse per power step (1.55 at full power),
  // so a ball of this mass leaves at 1.55 / 0.0195 = 79.5 units/s = 12 m/s at full power, a
  // strong break, and at 1.6 units/s (0.24 m/s) at power 1. Contacts between equal balls and
  // the cloth model do not depend on the mass.
  static constexpr float kBallMass = 0.0195f;

  SpawnBalls() = default;
  ~SpawnBalls() override;

  // After the level play controller, which loads the level and picks the markers.
  int executionOrder() const override { return -50; }

  // What the watch reads and clears on the cue controller. The cue code sits above the table
  // code, so it fills these at its own set-up; until then the watch does nothing.
  struct CueHooks {
    Weak<Component> owner;                      // the hooks are dropped with it
    std::function<bool()> shotUnresolved;       // a strike awaits its end (`dataSent`)
    std::function<bool()> opponentBallsStoped;  // no other turn is running
    std::function<void()> endMotion;  // clears `ballsInMovement`, `dataSent`, `shotMyTurnDone`
    std::function<Transform*()> cue;  // the table cue, moved onto the cue ball
    std::function<void()> setTurnOffline;
  };
  CueHooks cueHooks;

  // --- scene references (set by the scene builder) ---
  Weak<GameController> game;                            // the level play controller
  SceneObject* ballTemplate = nullptr;                  // copied once per level ball
  SceneObject* whiteBall = nullptr;                     // the cue ball already in the scene
  std::vector<std::shared_ptr<Texture>> texturesArray;  // ball number n shows entry n - 1

  // --- filled by the set-up; index 0 is the cue ball ---
  std::vector<SceneObject*> balls;
  std::vector<MeshDrawer*> renderers;
  std::vector<Rigidbody*> rigidbodies;
  std::vector<BallController*> enabledScripts;
  int updateCount = 0;

  // True when every ball in play rests (squared linear and angular speeds below kRestBound).
  bool allBallsAtRest() const;
  // Indices into `balls` of the cue ball (always first, in play or not) and of every object
  // ball still in play: what a copy of the world plays a shot with.
  std::vector<std::size_t> inPlay() const;

  void awake() override;
  void start() override;
  void update() override;
  void onDestroy() override;

 private:
  bool hooksReady() const;
  int sleepTimeoutBefore_ = 0;
};

}  // namespace p8
