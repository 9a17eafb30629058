// Shows what the platform had to tell the player (notice.h: progress not saved, saved late, a
// damaged store replaced) as the scene's own toast, one at a time, and only while `quiet` says
// nothing on screen needs the player's eye: never in the middle of a shot or its result.
#pragma once

#include <functional>

#include "platform/object.h"

namespace p8 {

class NotficationManager;
class Transform;

class NoticeToasts : public Clonable<NoticeToasts> {
 public:
  NotficationManager* messageObj = nullptr;  // the toast template, cloned per notice
  Transform* parent = nullptr;               // where the clones rise
  std::function<bool()> quiet;               // true when a toast may show; always when unset
  float rise = 0.5f;                         // units the toast rises
  float riseSeconds = 6.f;                   // game seconds it takes: time to read a sentence
  float gapSeconds = 4.f;                    // real time between two notices
  float settleSeconds = 2.f;                 // real time `quiet` must hold first

  // The notices the scene has shown, for tests and the state dump.
  int shown() const { return shown_; }

  void update() override;

 private:
  double lastShown_ = -1e9;
  double quietSince_ = -1;
  int shown_ = 0;
};

}  // namespace p8
