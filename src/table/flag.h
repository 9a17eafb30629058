// The bob of the level map's flag: a small sway up and down along y every frame.
#pragma once

#include "platform/object.h"

namespace p8 {

class Flag : public Clonable<Flag> {
 public:
  float runningTime = 0;
  void update() override;
};

}  // namespace p8
