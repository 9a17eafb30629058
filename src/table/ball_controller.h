// Behaviour of every ball on the table, the cue ball included: puts a slow ball to sleep,
// plays its contact sounds, and runs the pocket sequence that takes a potted object ball
// through the table into the potted-ball tray, or a potted cue ball out of play.
#pragma once

#include <vector>

#include "platform/object.h"
#include "platform/physics_config.h"

namespace p8 {

class AudioSource;
class Rigidbody;

class BallController : public Clonable<BallController> {
 public:
  Rigidbody* rigid = nullptr;
  bool ballActive = true;            // in play; the motion watch skips balls without it
  float minVelocity = 0.005f;        // squared linear speed below which the ball may sleep
  float minAngularVelocity = 0.25f;  // angular speed (rad/s) below which the ball may sleep
  bool poted = false;
  PhysicsMaterial material;                // given to the collider of a potted object ball
  std::vector<AudioSource*> audioSources;  // click, pocket drop, cushion, tray roll
  bool ballInactivePlayedAudio = false;
  std::vector<SceneObject*> potedBallsPos;  // landing point in the tray, per table layout

  const NamedOps* namedOps() const override;
  void start() override;
  void update() override;

  void DisableBall();
  void DisableWhiteBall();
  void disableMeshRenderer();
  void movePosition();
  void deactiveWhite();
};

}  // namespace p8
