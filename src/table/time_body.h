// The cue ball's position recorder: keeps the last `recordTime` seconds of its poses, and
// while the cue ball in hand touches a cushion walks it back along them one physics step at a
// time, held kinematic so the drag cannot push it further.
#pragma once

#include <deque>

#include "platform/object.h"
#include "table/point_in_time.h"

namespace p8 {

class Rigidbody;

class TimeBody : public Clonable<TimeBody> {
 public:
  bool isRewinding = false;
  float recordTime = 0.2f;
  std::deque<PointInTime> pointsInTime;  // newest first
  Rigidbody* rb = nullptr;

  // Poses kept beyond the newest: recordTime / step rounded to the nearest integer, halves to
  // even (0.2 s at 0.02 s gives 10, so the list holds at most 11).
  static int poseLimit(float recordTime, float step);

  void start() override;
  void update() override;
  void fixedUpdate() override;

 private:
  void StartRewind();
  void StopRewind();
  void Record();
  void Rewind();
};

}  // namespace p8
