// The cue ball's controller: aims and strikes the cue, judges the shot once the balls rest, and
// puts a potted cue ball back in hand on a free spot. One per game scene, on the object
// "WhiteBall".
#pragma once

#include <vector>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/render.h"

namespace p8 {

class Camera;

class CueController : public Component {
 public:
  // The controller of the current game scene; null when none is loaded.
  static CueController* instance;

  CueController() = default;
  ~CueController() override;

  // After the level play controller (which places the cue ball) and the rack.
  int executionOrder() const override { return -40; }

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

  // --- shot end ---
  // Called by the rack's motion watch once every ball in play rests after a strike.
  void setTurnOffline();

  // --- shot state (read and cleared by the rack's motion watch) ---
  bool dataSent = false;            // a strike has not been resolved yet
  bool opponentBallsStoped = true;  // no struck shot awaits its end
  bool ballsInMovement = false;     // a shot is in progress
  bool shotMyTurnDone = false;
  Vec3 trickShotAdd;  // strike-point offset from the spin selector

  // --- scene references (set by the scene builder) ---
  Camera* cam = nullptr;
  SceneObject* cue = nullptr;       // the cue drawn on the table
  SceneObject* ballHand = nullptr;  // hand icon shown while the cue ball is in hand
  SceneObject* targetLine = nullptr;
  std::vector<SceneObject*> TablesPots;     // per table layout: the pocket covers for hand drags
  std::vector<MaterialRef> line3Materials;  // one per object-ball number, for the guide

  void awake() override;
  void start() override;
};

}  // namespace p8
