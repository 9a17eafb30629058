// A trigger volume that hides what strays into it: one second of game time after a collider
// enters, its object is made inactive if it sits on the hidden layer (10, the object balls).
#pragma once

#include "platform/object.h"
#include "platform/routine.h"

namespace p8 {

class ballhide : public Clonable<ballhide> {
 public:
  static constexpr int kHiddenLayer = 10;
  static constexpr float kDelay = 1.f;

  void onTriggerEnter(Collider& other) override;

 private:
  Routine hideLater(Weak<SceneObject> target);
};

}  // namespace p8
