/*
 * Runs a two-step tutorial in one window, pausing play while it is open. A routine opens the
 * aiming step after a delay, and update opens the power step when the cue's rotation enters a
 * band. Both go through showTutWindow, which is a toggle: if the window is active, the call closes
 * it whatever numb is.
 */
#include "cue/tutorial_an.h"

#include <cmath>
#include <limits>

#include "platform/tween.h"
#include "platform/ui_canvas.h"
#include "platform/ui_graphic.h"
#include "platform/ui_tween.h"

namespace p8 {

tutorialAn* tutorialAn::instance = nullptr;

tutorialAn::~tutorialAn() {
  if (instance == this) instance = nullptr;
}

void tutorialAn::awake() { instance = this; }

void tutorialAn::start() { startRoutine(*this, startRoutineBody()); }

Routine tutorialAn::startRoutineBody() {
  co_await waitRealtime(2.f);
  showTutWindow(0);
}

void tutorialAn::showTutWindow(int numb) {
  if (!tutWindow) return;
  if (tutWindow->activeSelf()) {
    if (pausePlay) pausePlay(false);
    if (popup) {
      tween::fade(*popup, 0.f, 0.7f);
      SceneObject* w = tutWindow;
      // The window stays active until the 0.3 s scaling ends, so a call before then takes this
      // closing branch again.
      tween::scaleTo(popup->transform(), Vec3{1, 1, 0}, 0.3f).then([w] { w->setActive(false); });
    } else {
      tutWindow->setActive(false);
    }
    return;
  }
  if (pausePlay) pausePlay(true);
  tutWindow->setActive(true);
  if (popup) {
    tween::scaleTo(popup->transform(), Vec3{1, 1, 0}, 0.7f);
    tween::fade(*popup, 1.f, 0.3f);
  }
  if (numb == 0) {
    if (TutHand) {
      Transform& h = TutHand->transform();
      tween::moveX(h, h.position().x + 3.f, 3.f).setLoops(-1, Loop::Yoyo);
    }
  } else {
    if (TutImage && ShotPower) TutImage->setSprite(ShotPower);
    if (TutHand2) {
      const float y =
          TutHand ? TutHand->transform().position().y : TutHand2->transform().position().y;
      if (TutHand) TutHand->setActive(false);
      TutHand2->setActive(true);
      tween::moveY(TutHand2->transform(), y + 4.5f, 3.f).setLoops(-1, Loop::Yoyo);
    }
  }
}

void tutorialAn::update() {
  if (!cue) return;
  Quat q = cue->transform().rotation();
  const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  // A near-zero length would spoil the division; identity has z = 0, outside the band.
  q = n < std::numeric_limits<float>::min() ? Quat::identity()
                                            : Quat{q.x / n, q.y / n, q.z / n, q.w / n};
  // For a turn about z alone, q.z is the sine of half the angle, so 0.39 to 0.41 means about 45.9
  // to 48.4 degrees. tutIsComplete limits this to one call.
  if (q.z >= kBandLow && q.z <= kBandHigh && !tutIsComplete) {
    showTutWindow(1);
    tutIsComplete = true;
  }
}

}  // namespace p8
