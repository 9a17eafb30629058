// The cue ball's controller: turns the cue when the player drags, draws the guide from the
// physics' own sphere cast, lets the player drag the cue ball while it is in hand, strikes
// with the power and spin chosen on their controls, and judges the shot once every ball rests.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "cue/cue_state.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "play/shot_rules.h"

namespace p8 {

class AudioSource;
class Camera;
class GameController;
class LineDrawer;
class Rigidbody;
class ShotPowerScript;

class CueController : public Component {
 public:
  // Impulse per power step: full power (50) gives 1.55.
  static constexpr float kImpulsePerStep = shot_rules::kImpulsePerStep;
  // Lift-off protection: the turn a finger gives in its last this many seconds of real time
  // before it lifts is taken back, on the table and on the fine-tune wheel, so lifting never
  // nudges a set aim.
  static constexpr double kLiftOffSeconds = 0.06;
  // A tap: down and up within this many seconds of real time, never further than the
  // interface's drag threshold from where it went down.
  static constexpr double kTapSeconds = 0.3;

  // The controller of the current game scene; null when none is loaded.
  static CueController* instance;

  CueController() = default;
  ~CueController() override;

  // After the level play controller (which places the cue ball) and the rack.
  int executionOrder() const override { return -40; }

  // --- scene references (set by the scene builder) ---
  GameController* game = nullptr;  // the level play controller: the level's state and windows
  Camera* cam = nullptr;
  SceneObject* cue = nullptr;          // the cue on the table, turned about the depth axis
  SceneObject* posDetector = nullptr;  // on the cue's axis behind the ball: aim = it -> ball
  SceneObject* circle = nullptr;       // ring marker at the first contact
  std::uint32_t layerMask = 0;         // what the guide cast sees
  SceneObject* ballHand = nullptr;
  SceneObject* wrongBall = nullptr;
  SceneObject* audioController = nullptr;         // holder of the shared game sounds
  SceneObject* ShotPowerInd = nullptr;            // the power control's object
  ShotPowerScript* ShotPowerIndicator = nullptr;  // ...and its component
  SceneObject* cueSpinObject = nullptr;           // the spin panel (its CueSpinController)
  std::vector<SceneObject*> TablesPots;     // per table layout: the pocket covers for hand drags
  std::vector<MaterialRef> line3Materials;  // one per object-ball number, for the guide
  SceneObject* fineTune = nullptr;          // the fine-tune wheel (its FineTuneStrip)
  std::vector<Rect> clothAreas;             // per table layout: where a tap aims (world x-y)
  SceneObject* guide = nullptr;             // the guide's object, the cue's from its set-up on
  LineDrawer* lineRenderer = nullptr;       // cue ball to the first contact
  LineDrawer* lineRenderer3 = nullptr;      // the struck object ball's path

  // --- aiming (what the guide drew last) ---
  // The guide shown while the player may aim: null until the set-up (automation waits for it).
  SceneObject* targetLine = nullptr;
  float radius = 0;  // of the guide's cast: the cue ball's own
  Vec3 endPosition;
  std::optional<RaycastHit> hitInfo;

  // The shot's state: aim found, spin, power, the shot in play.
  const CueState& state() const { return state_; }
  // The spin panel's choices: the strike-point offset (world units, x always 0), and whether
  // the panel is open (no aiming while it is).
  void chooseSpin(Vec3 offset) { state_.trickShotAdd = offset; }
  void setSpinShown(bool shown) { state_.spinShowed = shown; }

  // Cue angle about the depth axis in degrees, 0..360 (what the aim drags turn).
  float cueAngle() const;
  // Whether the player may turn the cue now: play on, the spin panel closed, the power cue
  // not held, no shot rolling and the cue ball not dragged.
  bool canAim() const;
  // Turns the cue by `degrees` (counter-clockwise) and redraws the guide.
  void turnBy(float degrees);
  // Turns the cue to `degrees` and redraws the guide.
  void setCueAngle(float degrees);
  // What a tap at world point `at` aims: the centre of the object ball under it, else the
  // point itself; nothing when it lies off the cloth or on the cue ball.
  std::optional<Vec3> tapTarget(Vec3 at) const;

  void rotateCue();
  void drawTargetLines();
  void drawLine(Vec3 linePos);
  void HideAllControllers();
  void ShowAllControllers();
  // Whether the power control takes a pull: from the moment the last shot's resolution has
  // run (ShowAllControllers; at the level's start) until the next strike.
  bool takesPull() const { return state_.takesPull(); }
  // The power control's release: a strike of that power (1 .. kMaxPower) at the next fixed
  // step, along the cue, with the spin panel's offset. A new touch before it drops it, and so
  // does a ball that moves or a shot not yet resolved by then: no strike while either holds.
  void requestStrike(int power);
  bool strikePending() const { return state_.pendingPower.has_value(); }
  // The strike a release of `power` would make now: along the cue, with the spin panel's
  // offset. None without the cue's axis.
  std::optional<ShotRequest> strikeRequest(int power) const;
  // The depth the guide's lines are drawn at.
  float guideDepth() const { return zPos; }
  // The power of the power control's last release (0 from the next touch on).
  int lastPower() const { return state_.lastPower; }
  // The last strike's start, line and first contact (the guide's ring).
  const shot_rules::FirstContact& contact() const { return contact_; }
  void shotMyTurn();
  void checkFirstCollision();
  void setTurnOffline();
  void checkShot();

  // --- cue-ball placement ---
  // Puts the cue ball in hand: on the level's start spot, moved along -x until no other ball
  // lies within one ball diameter in the table plane.
  void getNewWhiteBallPosition();
  // On release of a dragged cue ball: a release on top of another ball sends it back to the
  // start-spot search; either way the ball returns to the layer of normal play.
  void checkIfColideWithPos();
  // A spot is taken while another ball's centre lies closer than this in the table plane.
  static constexpr float kClearance = 0.38f;
  static constexpr float kSearchStep = 0.1f;  // along -x
  // The free-spot search from `start` past the balls at `others` (only x changes).
  static Vec3 freeSpot(Vec3 start, const std::vector<Vec3>& others);

  // --- engine hooks ---
  const NamedOps* namedOps() const override;
  void awake() override;
  void start() override;
  void update() override;
  void fixedUpdate() override;
  void onPointerDown() override;
  void onPointerDrag() override;
  void onPointerUp() override;
  void onTriggerEnter(Collider& other) override;
  void onTriggerExit(Collider& other) override;

 private:
  float zPos = -0.22f;  // the guide's lines' depth
  bool displayTouched = false;
  bool isFirstTouch = false;
  Vec3 touchMousePos;                      // the pointer's world point at the end of the last frame
  std::vector<AudioSource*> audioSources;  // the cue ball's own; the last is the strike
  void setCueDrawing(bool on);
  // Touch bookkeeping for the lift-off protection and the tap (real time).
  void trackTouch();
  void liftOff();
  bool pressIsOnControl() const;
  struct AimSample {
    double time;
    float angle;
  };
  std::deque<AimSample> trail_;  // the cue's angle at every frame of the touch
  Vec2 pressAt_;
  double pressTime_ = 0;
  float pressTravel_ = 0;
  bool tapEligible_ = false;
  void registerWithRack();
  SceneObject* tablePots() const;
  // Puts the cue ball on the layer the first-contact rule says, and on the ring for a snap.
  void applyContact(shot_rules::FirstContact::Act act);
  Rigidbody* rb = nullptr;
  bool anyBallMoving() const;
  // Whether the power control is held now.
  bool powerHeld() const;
  CueState state_;
  shot_rules::FirstContact contact_;
};

}  // namespace p8
