// The small cue-ball icon's touch target: opens the spin panel when no shot is in progress.
#pragma once

#include "platform/object.h"

namespace p8 {

class CueController;
class CueSpinController;

class CueSpinShow : public Component {
 public:
  // --- scene references (set by the scene builder) ---
  CueSpinController* ii = nullptr;
  CueController* cueControllerScript = nullptr;

  void onPointerDown() override;
};

}  // namespace p8
