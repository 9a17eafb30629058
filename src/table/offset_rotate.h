// A control whose texture scrolls under the finger: while it is dragged its material's main
// texture moves with the pointer's height and its ratchet sound restarts every frame.
#pragma once

#include "platform/object.h"

namespace p8 {

class Drawer;

class offsetRotate : public Clonable<offsetRotate> {
 public:
  Drawer* rend = nullptr;

  void start() override;
  void onPointerDrag() override;
  void onPointerUp() override;
};

}  // namespace p8
