// The cloth: how a ball in play slides, rolls and spins down on the table between contacts.
// Exact piecewise solution of the standard equations (docs/physics.md) over one substep, so
// the result does not depend on the substep length and state switches happen on time.
#pragma once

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

}  // namespace p8
