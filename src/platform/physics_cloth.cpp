#include "platform/physics_cloth.h"

#include <algorithm>
#include <cmath>

namespace p8 {

namespace {
// Contact-point velocity u = v + ω × r with r = (0, 0, R).
void slip(const ClothMotion& m, double radius, double& ux, double& uy) {
  ux = m.v.x + radius * m.w.y;
  uy = m.v.y - radius * m.w.x;
}

void tieSpinToRoll(ClothMotion& m, double radius) {
  m.w.x = m.v.y / radius;
  m.w.y = -m.v.x / radius;
}
}  // namespace

double rollingSlipBound(double speed) { return 1e-5 + 2e-6 * speed; }

ClothState clothState(const ClothMotion& m, double radius) {
  double ux, uy;
  slip(m, radius, ux, uy);
  const double speed = std::sqrt(m.v.x * m.v.x + m.v.y * m.v.y);
  if (std::sqrt(ux * ux + uy * uy) > rollingSlipBound(speed)) return ClothState::Sliding;
  return speed > 0 ? ClothState::Rolling : ClothState::Resting;
}

ClothAdvance advanceOnCloth(const ClothMotion& start, double radius, double h,
                            const ClothModel& cloth, double maxAngularSpeed) {
  ClothAdvance out = ClothPath(start, radius, cloth).advance(h, maxAngularSpeed);
  out.endState = clothState(out.end, radius);
  return out;
}

ClothPath::ClothPath(const ClothMotion& start, double radius, const ClothModel& cloth) {
  // Everything about the path that does not depend on its length.
  ClothMotion m = start;
  m.v.z = 0;
  start_ = m;
  radius_ = radius;
  spinDecay_ = cloth.spinDecay;
  const double g = cloth.gravity;
  const double muS = cloth.slidingFriction, muR = cloth.rollingResistance;
  startState_ = clothState(m, radius);
  sliding_ = startState_ == ClothState::Sliding;
  alpha_ = 5.0 * muS * g / (2.0 * radius);
  if (sliding_) {
    double ux, uy;
    slip(m, radius, ux, uy);
    const double u = std::sqrt(ux * ux + uy * uy);
    hx_ = ux / u;
    hy_ = uy / u;
    // The slip shrinks along a fixed direction at 7/2 μs g, so sliding ends at 2u/(7 μs g).
    tSlide_ = muS > 0 ? 2.0 * u / (7.0 * muS * g) : HUGE_VAL;
    slideA_ = muS * g;
    v0x_ = m.v.x;
    v0y_ = m.v.y;
    if (tSlide_ == HUGE_VAL) return;  // it never rolls
    m.v.x -= slideA_ * hx_ * tSlide_;
    m.v.y -= slideA_ * hy_ * tSlide_;
  }
  speed_ = std::sqrt(m.v.x * m.v.x + m.v.y * m.v.y);
  if (!(speed_ > 0)) return;
  rollA_ = muR * g;
  tStop_ = rollA_ > 0 ? speed_ / rollA_ : HUGE_VAL;
  rx_ = m.v.x / speed_;
  ry_ = m.v.y / speed_;
  v1x_ = m.v.x;
  v1y_ = m.v.y;
}

ClothAdvance ClothPath::advance(double h, double maxAngularSpeed) const {
  ClothAdvance out;
  const Span part = travel(h, out.dx, out.dy);
  ClothMotion m = start_;
  out.startState = startState_;
  if (sliding_) {
    m.v.x -= slideA_ * hx_ * part.slide;
    m.v.y -= slideA_ * hy_ * part.slide;
    m.w.x += alpha_ * hy_ * part.slide;
    m.w.y -= alpha_ * hx_ * part.slide;
    if (part.rolls) out.rollAt = tSlide_;
  }
  if (part.rolls) {
    // m moves at the rolling's start now (the start, or where sliding ended); the spin is
    // tied to its motion: exactly zero slip, not a slip that overshoots.
    if (part.stops) {
      m.v.x = m.v.y = 0;
    } else if (part.rollMoves) {
      m.v.x -= rollA_ * rx_ * part.roll;
      m.v.y -= rollA_ * ry_ * part.roll;
    }
    tieSpinToRoll(m, radius_);
  }
  // Spin about z runs down at a constant rate in every state and never reverses.
  const double dwz = spinDecay_ * h;
  m.w.z = std::abs(m.w.z) <= dwz ? 0.0 : m.w.z - std::copysign(dwz, m.w.z);
  const double w2 = m.w.x * m.w.x + m.w.y * m.w.y + m.w.z * m.w.z;
  if (maxAngularSpeed > 0 && w2 > maxAngularSpeed * maxAngularSpeed) {
    const double s = maxAngularSpeed / std::sqrt(w2);
    m.w.x *= s;
    m.w.y *= s;
    m.w.z *= s;
  }
  out.end = m;
  return out;
}

}  // namespace p8
