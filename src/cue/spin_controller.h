// The dragging of the spin dot: the dot follows the finger within a disc of radius 1.65, the
// small icon's dot mirrors it, and the mirrored offset becomes the strike-point offset.
#pragma once

#include "platform/math.h"
#include "platform/object.h"

namespace p8 {

class CueController;
class CueSpinController;

class SpinController : public Component {
 public:
  static constexpr float kDiscRadius = 1.65f;

  // --- scene references (set by the scene builder) ---
  SceneObject* circle1 = nullptr;  // follows the finger (world position)
  SceneObject* circle2 = nullptr;  // mirrors it (local position)
  CueSpinController* ii = nullptr;
  CueController* cueControllerScript = nullptr;  // takes the chosen offset
  bool mouseDown = false;
  bool firstTouchDone = false;
  bool fT = false;
  Vec3 initialPosStart, initialPos, initialPosCircle2, centerStart;

  void hideController();

  void start() override;
  void onPointerDown() override;
  void onPointerOver() override;
  void onPointerUp() override;
};

}  // namespace p8
