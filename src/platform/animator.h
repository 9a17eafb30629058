// Animation controllers with named triggers: a trigger moves the controller into the state
// bound to it, and entering a state plays that state's motion (a tween or any action the
// scene binds). Unknown triggers are logged and ignored.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/object.h"

namespace p8 {

class Animator : public Component {
 public:
  using Motion = std::function<void()>;
  // Binds trigger to a state named after it, which plays motion when entered.
  void addTrigger(std::string trigger, Motion motion);
  bool hasTrigger(std::string_view trigger) const;
  // Enters the trigger's state and plays its motion; a disabled or inactive controller
  // ignores triggers, as an engine animator does.
  void setTrigger(std::string_view trigger);
  // The state entered last ("Entry" before any trigger).
  const std::string& state() const { return state_; }

 private:
  std::unordered_map<std::string, Motion> triggers_;
  std::string state_ = "Entry";
};

}  // namespace p8
