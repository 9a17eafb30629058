// The cloth: how a ball in play slides, rolls and spins down on the table between contacts.
// Exact piecewise solution of the standard equations (docs/physics.md) over one substep, so
// the result does not depend on the substep length and state switches happen on time.
#pragma once

#include <algorithm>

#include "platform/physics_config.h"

namespace p8 {

// Double-precision vector for the model; Bullet's floats are converted at its edge.
struct ClothVec {
  double x = 0, y = 0, z = 0;
};

enum class ClothState { Resting, Sliding, Rolling };

struct ClothMotion {
  ClothVec v;  // linear velocity; z is ignored (the ball holds its depth)
  ClothVec w;  // angular velocity
};

struct ClothAdvance {
  ClothMotion end;        // motion at the end of the substep
  double dx = 0, dy = 0;  // exact displacement over the substep
  ClothState startState = ClothState::Resting;
  ClothState endState = ClothState::Resting;
  double rollAt = -1;  // time into the substep at which sliding ended (-1: it did not)
};

// Slip speed below which a ball counts as rolling (world units/s); floats carry ~1e-7 of
// the speed, so the bound grows with it.
double rollingSlipBound(double speed);

// State of a ball: sliding while the contact point with the cloth slips, rolling while the
// ball moves without slip, resting when it does neither (it may still spin about z).
ClothState clothState(const ClothMotion& m, double radius);

// Advances one ball over h seconds. The cloth lies at +radius along z from the centre.
// maxAngularSpeed caps |ω| at the end (a capped rolling ball slides on the next substep).
ClothAdvance advanceOnCloth(const ClothMotion& m, double radius, double h, const ClothModel& cloth,
                            double maxAngularSpeed);

// One ball's path on the cloth from a fixed start. What does not depend on the time (the state
// at the start, the slip direction, the end of sliding and the motion there) is worked out
// once, for the stepping that asks for many times along the same path: advance(t) is
// advanceOnCloth's motion at t, displacement(t) the part of it that moves the ball (the same
// bits, for a few multiplications).
class ClothPath {
 public:
  ClothPath() = default;
  ClothPath(const ClothMotion& start, double radius, const ClothModel& cloth);

  // The motion at t and the way there; endState is left unset.
  ClothAdvance advance(double t, double maxAngularSpeed) const;

  void displacement(double t, double& dx, double& dy) const { travel(t, dx, dy); }

 private:
  // How the first t seconds of the path went: how long of them the ball slid, whether it
  // rolled after (it never slid, or the sliding ended in time), and how long it moved rolling.
  struct Span {
    double slide = 0;
    bool rolls = false;
    bool rollMoves = false;  // it rolled with speed for `roll` seconds ...
    double roll = 0;
    bool stops = false;  // ... and came to a stop at their end
  };
  // The displacement over the first t seconds, and how they went (advance's motion at t).
  Span travel(double t, double& dx, double& dy) const {
    Span s;
    dx = 0;
    dy = 0;
    double rest = t;
    if (sliding_) {
      const double tau = s.slide = std::min(t, tSlide_);
      dx += v0x_ * tau - 0.5 * slideA_ * hx_ * tau * tau;
      dy += v0y_ * tau - 0.5 * slideA_ * hy_ * tau * tau;
      if (!(tSlide_ <= t)) return s;
      rest = t - tau;
    }
    s.rolls = true;
    if (speed_ > 0 && rest > 0) {
      const double tau = s.roll = std::min(rest, tStop_);
      s.rollMoves = true;
      s.stops = tStop_ <= rest;
      dx += v1x_ * tau - 0.5 * rollA_ * rx_ * tau * tau;
      dy += v1y_ * tau - 0.5 * rollA_ * ry_ * tau * tau;
    }
    return s;
  }

  ClothMotion start_;
  ClothState startState_ = ClothState::Resting;
  double radius_ = 0, spinDecay_ = 0, alpha_ = 0;
  bool sliding_ = false;
  double v0x_ = 0, v0y_ = 0, hx_ = 0, hy_ = 0, slideA_ = 0, tSlide_ = 0;
  // The rolling that follows (from the start when the ball does not slide).
  double v1x_ = 0, v1y_ = 0, speed_ = 0, rx_ = 0, ry_ = 0, rollA_ = 0, tStop_ = 0;
};

}  // namespace p8
