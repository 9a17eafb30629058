// A drop shadow under a ball: a copy of the shadow template that follows the ball, pushed a
// little away from the table's centre as if lit from above it, and gone once the ball is
// potted.
#pragma once

#include "platform/object.h"

namespace p8 {

class BallController;

class FakeShadowController : public Clonable<FakeShadowController> {
 public:
  SceneObject* shadowTemplate = nullptr;  // scene-set, copied once
  Weak<SceneObject> shadow;               // the copy, at the top level of the scene
  SceneObject* table = nullptr;           // scene-set: the table, whose centre the light is over
  BallController* script = nullptr;

  // Where the shadow of a ball at `ball` goes over a table centred at `tableCentre`.
  static Vec3 shadowPosition(Vec3 ball, Vec3 tableCentre);

  void start() override;
  void update() override;
  void onDestroy() override;
};

}  // namespace p8
