// One recorded pose of a body: world position and rotation, fixed when it is made.
#pragma once

#include "platform/math.h"

namespace p8 {

class PointInTime {
 public:
  PointInTime(Vec3 position, Quat rotation) : position(position), rotation(rotation) {}
  const Vec3 position;
  const Quat rotation;
};

}  // namespace p8
