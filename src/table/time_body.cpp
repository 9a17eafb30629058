/*
 * Each update lets the global bumper flag pick the mode, and each physics step then either puts
 * the current pose at the front of the list or applies the front pose and removes it, so poses
 * come back newest first.
 */
#include "table/time_body.h"

#include <cmath>

#include "platform/physics.h"
#include "platform/time.h"
#include "play/global_game_handler.h"

namespace p8 {

int TimeBody::poseLimit(float recordTime, float step) {
  if (step <= 0) return 0;
  const double x = static_cast<double>(recordTime) / static_cast<double>(step);
  // Round half to even, whatever the floating-point environment says.
  const double lower = std::floor(x);
  const double frac = x - lower;
  double r = lower;
  // A quotient of 2.5 stays at 2, while 3.5 goes up to 4.
  if (frac > 0.5 || (frac == 0.5 && std::fmod(lower, 2.0) != 0.0)) r = lower + 1;
  return static_cast<int>(r);
}

void TimeBody::start() {
  pointsInTime.clear();
  rb = getComponent<Rigidbody>();
}

void TimeBody::update() {
  if (GlobalGameHandler::isBumper)
    StartRewind();
  else
    StopRewind();
}

void TimeBody::fixedUpdate() {
  if (isRewinding)
    Rewind();
  else
    Record();
}

void TimeBody::StartRewind() {
  isRewinding = true;
  if (rb) rb->setKinematic(true);
}

void TimeBody::StopRewind() {
  isRewinding = false;
  if (rb) rb->setKinematic(false);
}

void TimeBody::Record() {
  const auto limit = static_cast<std::size_t>(poseLimit(recordTime, Time::fixedDeltaTime()));
  // The test precedes the insert, so at a limit of 10 a list of 11 drops its oldest pose first.
  if (limit < pointsInTime.size()) pointsInTime.pop_back();
  pointsInTime.emplace_front(transform().position(), transform().rotation());
}

void TimeBody::Rewind() {
  if (pointsInTime.empty()) {
    StopRewind();
    return;
  }
  const PointInTime& p = pointsInTime.front();
  if (rb) {
    rb->setPosition(p.position);
    rb->setRotation(p.rotation);
  } else {
    transform().setPosition(p.position);
    transform().setRotation(p.rotation);
  }
  // Popped last, because `p` refers into the deque.
  pointsInTime.pop_front();
}

}  // namespace p8
