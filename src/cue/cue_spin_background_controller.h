// The spin panel's darkened background: its collider is switched on and off by the scene.
#pragma once

#include "platform/object.h"

namespace p8 {

class BoxCollider;

class CueSpinBackgroundController : public Component {
 public:
  BoxCollider* coll = nullptr;

  void enableCollider();
  void disableCollider();

  void awake() override;
};

}  // namespace p8
