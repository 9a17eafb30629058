/*
 * Adds a sine step to the height each frame, its phase advancing five radians per second.
 */
#include "table/flag.h"

#include <cmath>

#include "platform/time.h"

namespace p8 {

void Flag::update() {
  const float dt = Time::deltaTime();
  Vec3 p = transform().position();
  p.y += 0.009f * std::sin(runningTime + dt);
  transform().setPosition(p);
  runningTime += 5.f * dt;
}

}  // namespace p8
