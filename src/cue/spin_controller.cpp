/*
 * Turns a drag of the spin dot into the cue's strike-point offset. A press records the reference
 * positions and sets mouseDown, without which onPointerOver does nothing; that method then moves
 * both dots and hands over the offset. A release with the panel open closes it and clears
 * firstTouchDone, so the next press records fresh references.
 */
#include "cue/spin_controller.h"

#include <cmath>

#include "cue/cue_controller.h"
#include "cue/cue_spin_controller.h"
#include "platform/camera.h"
#include "platform/input.h"

namespace p8 {

void SpinController::start() {
  if (circle2) initialPosStart = circle2->transform().localPosition();
}

void SpinController::onPointerDown() {
  if (!circle1 || !circle2) return;
  if (!firstTouchDone) {
    firstTouchDone = true;
    initialPos = circle1->transform().position();
    initialPosCircle2 = circle2->transform().localPosition();
  }
  // Unlike firstTouchDone, fT stays set in hideController, so later openings keep the disc's
  // centre from the first press.
  if (!fT) {
    fT = true;
    centerStart = circle1->transform().position();
  }
  mouseDown = true;
}

void SpinController::onPointerOver() {
  Camera* cam = Camera::main();
  if (!mouseDown || !circle1 || !circle2 || !cam) return;
  const float zc = circle1->transform().position().z;
  const Vec2 s = Input::mousePosition();
  const Vec3 W = cam->screenToWorldPoint({s.x, s.y, zc});
  Vec2 P{W.x, W.y};
  const Vec3 off{W.x - centerStart.x, W.y - centerStart.y, zc - centerStart.z};
  if (off.length() > kDiscRadius) {
    const Vec2 d{W.x - centerStart.x, W.y - centerStart.y};
    const float l = std::hypot(d.x, d.y);
    const Vec2 u = l > 1e-5f ? Vec2{d.x / l, d.y / l} : Vec2{};
    // A finger 3 right and 4 up gives u = (0.6, 0.8): the dot stops 0.99 right and 1.32 up.
    P = {centerStart.x + kDiscRadius * u.x, centerStart.y + kDiscRadius * u.y};
  }
  circle1->transform().setPosition({P.x, P.y, -4.04f});
  circle2->transform().setLocalPosition({initialPosCircle2.x + P.x - initialPos.x,
                                         initialPosCircle2.y + P.y - initialPos.y,
                                         initialPosCircle2.z});
  if (cueControllerScript) {
    // Local x feeds y and local y feeds z, both negated: a mirror offset of 1 becomes -0.05.
    const Vec3 c2 = circle2->transform().localPosition();
    cueControllerScript->chooseSpin(
        {0, (c2.x - initialPosStart.x) / -20.f, (c2.y - initialPosStart.y) / -20.f});
  }
}

void SpinController::onPointerUp() { hideController(); }

void SpinController::hideController() {
  if (!cueControllerScript || !cueControllerScript->state().spinShowed) return;
  mouseDown = false;
  firstTouchDone = false;
  cueControllerScript->setSpinShown(false);
  if (ii) ii->hide();
}

}  // namespace p8
