// Delayed calls of a component's operation by name, in game time:
//   invoke(*this, "deactiveWhite", 1.f);   cancelInvokes(*this);
// The name must be in the class's namedOps() table; an unknown name is logged and ignored.
// Pending calls are dropped when the component is destroyed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/object.h"

namespace p8 {

void invoke(Component& target, std::string_view operation, float delaySeconds);
// Calls every `interval` seconds after the first delay, until cancelled.
void invokeRepeating(Component& target, std::string_view operation, float delay, float interval);
void cancelInvokes(Component& target);
void cancelInvoke(Component& target, std::string_view operation);
bool isInvoking(const Component& target, std::string_view operation);

class Invoker {
 public:
  void add(Component& target, std::string_view op, float delay, float interval);
  void cancel(const Component& target, std::string_view op);  // empty op: every call
  bool pending(const Component& target, std::string_view op) const;
  // Runs every call due at the current game time, in the order they fall due.
  void runDue();
  void clear() { calls_.clear(); }
  std::size_t count() const { return calls_.size(); }

 private:
  struct Call {
    Weak<Component> target;
    const Component* raw;
    std::string op;
    double due;
    float interval;  // <= 0: once
    std::uint64_t seq;
  };
  std::vector<Call> calls_;
  std::uint64_t seq_ = 0;
};

}  // namespace p8
