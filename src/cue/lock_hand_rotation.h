// Keeps its object unrotated in world space while its parent turns.
#pragma once

#include "platform/object.h"

namespace p8 {

class lockHandRotation : public Component {
 public:
  void update() override;
};

}  // namespace p8
