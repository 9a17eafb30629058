/*
 * Opens and closes the spin panel by tweening two ball objects between their resting layout and
 * the table's centre. The resting layout is recorded once, by a timer or by the first opening, and
 * closing returns to it. The cue controller is told of each change, since it allows no aiming
 * while the panel is open.
 */
#include "cue/cue_spin_controller.h"

#include "cue/cue_controller.h"
#include "platform/draw_tween.h"
#include "platform/physics.h"
#include "platform/routine.h"
#include "platform/sprite.h"
#include "platform/tween.h"

namespace p8 {

CueSpinController* CueSpinController::instance = nullptr;

void CueSpinController::awake() { instance = this; }

void CueSpinController::onDestroy() {
  // A newer controller may already have taken the pointer in its awake, so only the current holder
  // clears it.
  if (instance == this) instance = nullptr;
}

void CueSpinController::start() {
  instance = this;
  WaitExtantion::Wait(*this, 1.f, [this] { recordClosedLayout(); });
}

// Opened before the closed layout was taken, the panel takes it at once, while the icon
// still rests; else closing it would send the icon to the table's centre at zero size.
void CueSpinController::recordClosedLayout() {
  // Opened at 0.4 s, the panel records here; the timer at 1 s must then change nothing, or it
  // would save the opened layout as the closed one.
  if (closedLayoutKnown) return;
  closedLayoutKnown = true;
  if (cueSpinBallBig) {
    const Vec3 p = cueSpinBallBig->transform().position();
    // Only x and y come from the ball; closing puts it at depth -7.5 whatever its own was.
    movePos1 = {p.x, p.y, -7.5f};
    scale1 = cueSpinBallBig->transform().localScale();
  }
  if (cueSpinBall) {
    movePos2 = cueSpinBall->transform().position();
    scale2 = cueSpinBall->transform().localScale();
  }
}

void CueSpinController::show() {
  recordClosedLayout();
  if (cue) cue->setSpinShown(true);
  for (SceneObject* o : {cueSpinBallBig, cueSpinBall}) {
    if (!o) continue;
    tween::moveTo(o->transform(), {0, 0, -3}, kOpenSeconds);
    tween::scaleTo(o->transform(), Vec3{1, 1, 0.2f}, kOpenSeconds);
  }
  if (BackgroundAlpha) tween::fade(*BackgroundAlpha, 0.5f, kOpenSeconds);
  if (BackgroundAlphaBoxColider) BackgroundAlphaBoxColider->setEnabled(true);
}

void CueSpinController::hide() {
  if (cue) cue->setSpinShown(false);
  if (cueSpinBallBig) {
    tween::moveTo(cueSpinBallBig->transform(), movePos1, kOpenSeconds);
    tween::scaleTo(cueSpinBallBig->transform(), scale1, kOpenSeconds);
  }
  if (cueSpinBall) {
    tween::moveTo(cueSpinBall->transform(), movePos2, kOpenSeconds);
    tween::scaleTo(cueSpinBall->transform(), scale2, kOpenSeconds);
  }
  if (BackgroundAlpha) tween::fade(*BackgroundAlpha, 0.f, kOpenSeconds);
  if (BackgroundAlphaBoxColider) BackgroundAlphaBoxColider->setEnabled(false);
}

void CueSpinController::resetPositions() {
  if (cueSpinBallBig) cueSpinBallBig->transform().setLocalPosition(movePos2);
  for (SceneObject* dot : {cueSpinBallCercle, cueSpinBallCercle2})
    if (dot) dot->transform().setLocalPosition({0, 0, 1});
  // Clears the chosen offset along with the dots, so the next strike carries no leftover spin.
  if (cue) cue->chooseSpin({});
}

}  // namespace p8
