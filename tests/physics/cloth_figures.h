// The cloth model's figures the physics tests check against.
#pragma once

#include "platform/physics_cloth.h"

namespace p8::test {

inline const ClothModel kCloth;
inline const double g = kCloth.gravity;
inline const double muS = kCloth.slidingFriction, muR = kCloth.rollingResistance;

}  // namespace p8::test
