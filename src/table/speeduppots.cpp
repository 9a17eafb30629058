/*
 * Speeds up a tagged ball as it enters the trigger, then sets its velocity from the zone's record
 * on stay or exit.
 */
#include "table/speeduppots.h"

#include <cstdint>

#include "platform/physics.h"

namespace p8 {

namespace {
Rigidbody* objectBallBody(Collider& c) {
  return c.object().compareTag("Ball") ? c.attachedRigidbody() : nullptr;
}
// The address is identity only, unique just among living colliders.
std::uint64_t keyOf(const Collider& c) { return reinterpret_cast<std::uintptr_t>(&c); }
}  // namespace

void speeduppots::onTriggerEnter(Collider& other) {
  if (Rigidbody* rb = objectBallBody(other))
    rb->setVelocity(zone_.enter(keyOf(other), rb->velocity()));
}

void speeduppots::restore(Collider& other, bool leaving) {
  if (Rigidbody* rb = objectBallBody(other)) rb->setVelocity(zone_.restore(keyOf(other), leaving));
}

void speeduppots::onTriggerStay(Collider& other) { restore(other, false); }
// Covers a ball that the burst carries out before any stay call.
void speeduppots::onTriggerExit(Collider& other) { restore(other, true); }

}  // namespace p8
