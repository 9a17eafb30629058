// A trigger volume that gives an object ball entering it a burst of fifteen times its speed,
// which lasts until the next physics step in the volume hands the ball its old speed back.
// Each ball gets back its own speed: two balls in the mouth at once (a break) must not swap.
#pragma once

#include "platform/object.h"
#include "play/shot_rules.h"

namespace p8 {

class speeduppots : public Clonable<speeduppots> {
 public:
  static constexpr float kBurst = shot_rules::kSpeedUpBurst;

  void onTriggerEnter(Collider& other) override;
  void onTriggerStay(Collider& other) override;
  void onTriggerExit(Collider& other) override;

 private:
  void restore(Collider& other, bool leaving);

  shot_rules::SpeedUpZone zone_;  // each ball's speed before its burst, by its collider
};

}  // namespace p8
