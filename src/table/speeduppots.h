// A trigger volume that gives an object ball entering it a burst of fifteen times its speed,
// which lasts until the next physics step in the volume hands the ball its old speed back.
// Each ball gets back its own speed: two balls in the mouth at once (a break) must not swap.
#pragma once

#include <unordered_map>

#include "platform/object.h"

namespace p8 {

class speeduppots : public Clonable<speeduppots> {
 public:
  static constexpr float kBurst = 15.f;
  Vec3 velocity;  // the last entering ball's speed before the burst

  void onTriggerEnter(Collider& other) override;
  void onTriggerStay(Collider& other) override;
  void onTriggerExit(Collider& other) override;

 private:
  void restore(Collider& other) const;

  std::unordered_map<const Collider*, Vec3> inside_;  // each ball's speed before its burst
};

}  // namespace p8
