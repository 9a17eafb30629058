// A pocket marker the player can touch: shows its own "called" mark and hides every other.
#pragma once

#include <vector>

#include "platform/object.h"

namespace p8 {

class CallPocketButtonController : public Component {
 public:
  SceneObject* calledPocket = nullptr;
  std::vector<SceneObject*> callPockets;

  void start() override;
  void onPointerDown() override;
};

}  // namespace p8
