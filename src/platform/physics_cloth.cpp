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
                            const ClothModel& cloth, double maxAngularSpeed, bool classifyEnd) {
  ClothAdvance out;
  ClothMotion m = start;
  m.v.z = 0;
  const double g = cloth.gravity;
  const double muS = cloth.slidingFriction, muR = cloth.rollingResistance;
  out.startState = clothState(m, radius);
  double t = 0;

  if (out.startState == ClothState::Sliding) {
    double ux, uy;
    slip(m, radius, ux, uy);
    const double u = std::sqrt(ux * ux + uy * uy);
    const double hx = ux / u, hy = uy / u;
    // The slip shrinks along a fixed direction at 7/2 μs g, so sliding ends at 2u/(7 μs g).
    const double tSlide = muS > 0 ? 2.0 * u / (7.0 * muS * g) : HUGE_VAL;
    const double tau = std::min(h, tSlide);
    const double a = muS * g;
    out.dx += m.v.x * tau - 0.5 * a * hx * tau * tau;
    out.dy += m.v.y * tau - 0.5 * a * hy * tau * tau;
    m.v.x -= a * hx * tau;
    m.v.y -= a * hy * tau;
    const double alpha = 5.0 * muS * g / (2.0 * radius);
    m.w.x += alpha * hy * tau;
    m.w.y -= alpha * hx * tau;
    t = tau;
    if (tSlide <= h) {
      tieSpinToRoll(m, radius);  // exactly zero slip, not a slip that overshoots
      out.rollAt = tSlide;
    }
  }

  if (out.startState != ClothState::Sliding || out.rollAt >= 0) {
    const double speed = std::sqrt(m.v.x * m.v.x + m.v.y * m.v.y);
    const double rest = h - t;
    if (speed > 0 && rest > 0) {
      const double a = muR * g;
      const double tStop = a > 0 ? speed / a : HUGE_VAL;
      const double tau = std::min(rest, tStop);
      const double hx = m.v.x / speed, hy = m.v.y / speed;
      out.dx += m.v.x * tau - 0.5 * a * hx * tau * tau;
      out.dy += m.v.y * tau - 0.5 * a * hy * tau * tau;
      if (tStop <= rest) {
        m.v.x = m.v.y = 0;
      } else {
        m.v.x -= a * hx * tau;
        m.v.y -= a * hy * tau;
      }
    }
    tieSpinToRoll(m, radius);
  }

  // Spin about z runs down at a constant rate in every state and never reverses.
  const double dwz = cloth.spinDecay * h;
  m.w.z = std::abs(m.w.z) <= dwz ? 0.0 : m.w.z - std::copysign(dwz, m.w.z);

  const double w2 = m.w.x * m.w.x + m.w.y * m.w.y + m.w.z * m.w.z;
  if (maxAngularSpeed > 0 && w2 > maxAngularSpeed * maxAngularSpeed) {
    const double s = maxAngularSpeed / std::sqrt(w2);
    m.w.x *= s;
    m.w.y *= s;
    m.w.z *= s;
  }
  out.end = m;
  if (classifyEnd) out.endState = clothState(m, radius);
  return out;
}

ClothPath::ClothPath(const ClothMotion& start, double radius, const ClothModel& cloth) {
  // The same steps as advanceOnCloth, stopped before anything that depends on the length.
  ClothMotion m = start;
  m.v.z = 0;
  const double g = cloth.gravity;
  const double muS = cloth.slidingFriction, muR = cloth.rollingResistance;
  sliding_ = clothState(m, radius) == ClothState::Sliding;
  if (sliding_) {
    double ux, uy;
    slip(m, radius, ux, uy);
    const double u = std::sqrt(ux * ux + uy * uy);
    hx_ = ux / u;
    hy_ = uy / u;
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

}  // namespace p8
