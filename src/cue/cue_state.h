// The cue's state for the shot being set up and the shot in play, as a value: what the aim,
// the power control's release, the spin panel, the strike, the rack's end of motion and the
// judgement change, and what the cue's controls and automation read. It names no scene object,
// so it can be copied, compared and shown by anything.
//
// The aim's angle is the turn of the cue on the table (CueController::cueAngle): the cast of
// the guide and the strike's direction are read from that cue's frame, so it stays the one
// record of the aim. The cue ball in hand is the game-wide GameManager::hasCueInHand.
#pragma once

#include <optional>

#include "platform/math.h"

namespace p8 {

struct CueState {
  // --- the shot being set up ---
  // The guide's first thing in the aim's way is an object ball.
  bool ballCollideFirst = false;
  // The strike-point offset chosen on the spin panel (world units; x always 0), until the
  // strike uses it and the shot's end puts it back to zero.
  Vec3 trickShotAdd;
  // The spin panel is open: no aiming.
  bool spinShowed = false;
  // The cue ball in hand is being dragged.
  bool movingWhiteBall = false;
  // The power control's release waiting for the next fixed step, and the power of the last
  // release (0 from the next touch on).
  std::optional<int> pendingPower;
  int lastPower = 0;
  // The last shot is judged and the cue shown again (also at the level's start).
  bool readyForShot = true;

  // --- the shot in play ---
  // From the strike until the rack's motion watch saw every ball rest.
  bool ballsInMovement = false;
  bool shotMyTurnDone = false;
  // The strike's shot is not yet resolved: the motion watch looks for its end.
  bool dataSent = false;
  // Every ball of the last shot rests (false from the strike until its end).
  bool opponentBallsStoped = false;
  // The shot has ended and awaits its one judgement.
  bool judgementDue = false;

  // The power control takes a pull: from the last shot's judgement until the next strike.
  bool takesPull() const { return readyForShot && !dataSent && !ballsInMovement; }
};

}  // namespace p8
