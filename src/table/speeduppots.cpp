/*
 * Entry stores the ball's velocity under its collider before multiplying it; stay and exit both
 * write the stored value back, and exit then drops the entry.
 */
#include "table/speeduppots.h"

#include "platform/physics.h"

namespace p8 {

namespace {
Rigidbody* objectBallBody(Collider& c) {
  return c.object().compareTag("Ball") ? c.attachedRigidbody() : nullptr;
}
}  // namespace

void speeduppots::onTriggerEnter(Collider& other) {
  if (Rigidbody* rb = objectBallBody(other)) {
    velocity = rb->velocity();
    inside_[&other] = velocity;
    rb->setVelocity(velocity * kBurst);
  }
}

void speeduppots::restore(Collider& other) const {
  if (Rigidbody* rb = objectBallBody(other)) {
    auto it = inside_.find(&other);
    // A collider without an entry gets `velocity`, which holds the value of whichever ball entered
    // last.
    rb->setVelocity(it != inside_.end() ? it->second : velocity);
  }
}

void speeduppots::onTriggerStay(Collider& other) { restore(other); }
void speeduppots::onTriggerExit(Collider& other) {
  restore(other);
  inside_.erase(&other);
}

}  // namespace p8
