// Behaviour of every ball on the table, the cue ball included: puts a slow ball to sleep,
// plays its contact sounds, and runs the pocket sequence that takes a potted object ball
// through the table into the potted-ball tray, or a potted cue ball out of play.
#pragma once

#include <vector>

#include "platform/object.h"
#include "platform/physics_config.h"
#include "play/shot_rules.h"

namespace p8 {

class AudioSource;
class GameController;
class MeshDrawer;
class Rigidbody;

class BallController : public Clonable<BallController> {
 public:
  // Indices into audioSources.
  enum Sound : std::size_t { kClick = 0, kPocket = 1, kCushion = 2, kTrayRoll = 3 };
  // Layer of a potted object ball (the tray's balls).
  static constexpr int kPottedLayer = kLayerPottedBall;
  // A moving ball below both of these is put to sleep: the squared linear speed and the
  // angular speed (rad/s). Every ball starts with them.
  static constexpr float kMinVelocity = shot_rules::kSleepSpeed2;
  static constexpr float kMinAngularVelocity = shot_rules::kSleepSpin;

  BallController() = default;
  // A copy finds its own sources again: the ones listed here belong to the original.
  BallController(const BallController& o);
  ~BallController() override;

  Rigidbody* rigid = nullptr;
  bool ballActive = true;            // in play; the motion watch skips balls without it
  float minVelocity = kMinVelocity;  // squared linear speed below which it may sleep
  float minAngularVelocity = kMinAngularVelocity;  // angular speed (rad/s) below which it may sleep
  bool poted = false;
  PhysicsMaterial material;  // given to the collider of a potted object ball
  // Click, pocket drop, cushion, tray roll; taken from the ball's own object when empty.
  std::vector<AudioSource*> audioSources;
  bool ballInactivePlayedAudio = false;
  std::vector<SceneObject*> potedBallsPos;  // landing point in the tray, per table layout
  Weak<GameController> game;  // the level play controller (set by the scene builder)

  // The speed measure of the contact sounds: |vx| + |vy| + |vz|.
  static float contactSpeed(Vec3 v);
  // A potted ball in the tray that stays within this reach (units) of one place for this many
  // fixed steps in a row is put to sleep.
  static constexpr float kTrayRestReach = 0.2f;
  static constexpr int kTrayRestSteps = 25;
  // Volume of a cushion hit at that speed, and of a click between balls at s1 and s2.
  static float cushionVolume(float speed) { return 0.125f * speed; }
  static float clickVolume(float s1, float s2) { return (s1 < s2 ? s1 : s2) / 10.f; }

  const NamedOps* namedOps() const override;
  void awake() override;
  void start() override;
  void fixedUpdate() override;
  void onTriggerEnter(Collider& other) override;
  void onCollisionEnter(const Collision& c) override;

  void DisableBall();
  void DisableWhiteBall();
  void disableMeshRenderer();
  void movePosition();
  void deactiveWhite();

 private:
  AudioSource* source(Sound s) const;
  void play(Sound s) const;
  MeshDrawer* mesh() const;
  // Body unconstrained and leaving the table plane along +z.
  void dropThroughTable();
  void settleInTray();
  static std::vector<BallController*>& potted();  // every potted object ball there is
  bool paysCoin_ = true;   // decided at the pot, paid when the ball is hidden
  int traySlowSteps_ = 0;  // fixed steps in a row a potted ball has rested in the tray
  Vec3 trayRestAt_;        // where it rests
};

}  // namespace p8
