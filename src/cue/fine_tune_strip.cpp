#include "cue/fine_tune_strip.h"

#include <cmath>

#include "cue/cue_controller.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/sprite.h"
#include "shell/stored_keys.h"

namespace p8 {

void FineTuneStrip::start() {
  place(stored::fineTuneLeft());
  layoutRidges();
}

void FineTuneStrip::update() {
  const bool l = stored::fineTuneLeft();
  if (l != onLeft_ || !placed_) place(l);
  layoutRidges();
}

void FineTuneStrip::place(bool onLeft) {
  onLeft_ = onLeft;
  placed_ = true;
  const Side& s = onLeft ? left : right;
  if (s.width <= 0) return;  // no sides given: the wheel stays where it was built
  const Vec3 p = transform().position();
  transform().setPosition({s.x, p.y, p.z});
  ridgeWidth = s.width;
  if (well) well->setSize({s.width + 0.12f, faceHeight + 0.3f});
  if (box) {
    const Vec3 b = box->size();
    box->setSize({s.width + 0.3f, b.y, b.z});
  }
}

void FineTuneStrip::onPointerDown() {
  held_ = true;
  lastY_ = Input::mousePosition().y;
}

void FineTuneStrip::onPointerDrag() {
  if (!held_) return;
  const float y = Input::mousePosition().y;
  const float dy = y - lastY_;
  lastY_ = y;
  if (dy == 0 || !cue || !cue->canAim()) return;
  cue->turnBy(dy * kDegreesPerPoint);
  rolled_ += dy;
}

void FineTuneStrip::onPointerUp() { held_ = false; }

void FineTuneStrip::layoutRidges() {
  // The ridges sit round a wheel whose axis lies across the strip; seen from the front, a
  // ridge at angle a on the wheel stands at sin(a) of the half face, thins as cos(a) and
  // darkens towards the rims. Rolling turns the wheel under the finger.
  if (ridges.empty() || faceHeight <= 0) return;
  const float half = faceHeight * 0.5f;
  const float step = kPi / float(ridges.size());
  // The face shows half the wheel; a point of roll turns it so that the ridge in the middle
  // moves by that point on the screen: the ridges follow the finger.
  const Vec3 c = transform().position();
  const float wheelTurn = pointsPerUnit > 0 ? rolled_ / (pointsPerUnit * half) : 0;
  float phase = std::fmod(wheelTurn, step);
  if (phase < 0) phase += step;
  for (std::size_t i = 0; i < ridges.size(); ++i) {
    SpriteDrawer* r = ridges[i];
    if (!r) continue;
    const float a = -kPi * 0.5f + phase + step * float(i);
    const float depth = std::cos(a);
    const bool shown = depth > 0.02f;
    if (r->enabled() != shown) r->setEnabled(shown);
    if (!shown) continue;
    r->transform().setPosition({c.x, c.y + half * std::sin(a), r->transform().position().z});
    r->setSize({ridgeWidth * (0.8f + 0.2f * depth), 0.07f * depth + 0.01f});
    const float g = 0.35f + 0.6f * depth;
    r->setColor({g, g, g * 1.05f, 1});
  }
}

}  // namespace p8
