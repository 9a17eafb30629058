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
    rb->setVelocity(velocity * kBurst);
  }
}

void speeduppots::restore(Collider& other) const {
  if (Rigidbody* rb = objectBallBody(other)) rb->setVelocity(velocity);
}

void speeduppots::onTriggerStay(Collider& other) { restore(other); }
void speeduppots::onTriggerExit(Collider& other) { restore(other); }

}  // namespace p8
