// A pointer image in screen space: hides the system pointer while enabled and sits at the
// pointer's screen position every frame.
#pragma once

#include "platform/object.h"

namespace p8 {

class FollowMouse : public Component {
 public:
  void onEnable() override;
  void onDisable() override;
  void update() override;
};

}  // namespace p8
