// The power control: a second cue beside the table that the player pulls down and lets go.
// The pull gives the shot power 0..50; while it is held the table cue slides back from the
// ball and the indicator grows lighter. A release with power of at least 1 arms the strike.
// It takes a pull only while the cue does (CueController::takesPull).
#pragma once

#include <deque>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/render.h"
#include "play/shot_rules.h"

namespace p8 {

class Camera;
class CueController;
class GameController;
class SpriteDrawer;
class Text;

class ShotPowerScript : public Component {
 public:
  static ShotPowerScript* instance;
  // The power of a full pull.
  static constexpr int kMaxPower = shot_rules::kMaxPower;

  // --- scene references (set by the scene builder) ---
  GameController* game = nullptr;      // the level play controller (its ball-hiding volume)
  CueController* cueScript = nullptr;  // the cue ball's controller: takes the pull, strikes
  SceneObject* ballHand = nullptr;     // the ball-in-hand icon, hidden by a pull
  Camera* cam = nullptr;
  SceneObject* cue = nullptr;            // the power cue that follows the finger
  SceneObject* posEnd = nullptr;         // its lowest place: full power
  SceneObject* cueMain = nullptr;        // the cue on the table
  SceneObject* cueMainMoveTo = nullptr;  // where the table cue slides while pulled
  SpriteDrawer* shotColorIndicator = nullptr;
  Text* readout = nullptr;  // the power as a number beside the track while pulling
  float readoutDx = 0;      // its place: this far right of the power cue (world units)...
  float readoutDy = 0;      // ...and this far above the cue's centre (its tip)

  Color initColor;
  Vec3 initialPos;
  float initYPos = 0;
  Vec3 initMainCuePos;
  Vec3 initMainCouPositionDetector;
  bool mouseDown = false;
  bool deactivateDone = false;

  // The pull as a fraction of rest-to-end (1 on the end mark), and the power a release would
  // give now: that fraction times kMaxPower.
  float pullFraction() const;
  int powerOfPull() const;
  // The same for the power cue standing at height y.
  float pullFractionAt(float y) const;
  // The power a release now gives: the pull the lift-off protection's window ago (the
  // finger's jerk as it lifts changes nothing).
  int powerAtRelease() const;
  void setIndicatorColor();
  void deactivate();

  const NamedOps* namedOps() const override;
  void awake() override;
  void start() override;
  void update() override;
  void onDestroy() override;
  void onPointerDown() override;
  void onPointerUp() override;

 private:
  // The pointer's height on the screen in world units.
  float pointerHeight() const;
  bool pullTaken_ = false;  // the press that began this pull was taken
  void showReadout();
  struct PullSample {
    double time;
    float y;
  };
  std::deque<PullSample> trail_;  // the power cue's height at every frame of the pull
};

}  // namespace p8
