// The spin panel: opens the enlarged cue-ball picture over a darkened screen, closes it back
// onto the small icon, and after every shot puts the dots in the centre and the spin to zero.
#pragma once

#include "platform/math.h"
#include "platform/object.h"

namespace p8 {

class BoxCollider;
class CueController;
class SpriteDrawer;

class CueSpinController : public Component {
 public:
  static CueSpinController* instance;
  static constexpr float kOpenSeconds = 0.25f;

  // --- scene references (set by the scene builder) ---
  CueController* cue = nullptr;  // told when the panel opens and closes, and of the reset
  SceneObject* cueSpinBallBig = nullptr;
  SceneObject* cueSpinBall = nullptr;
  SceneObject* cueSpinBallCercle = nullptr;   // dot on the enlarged ball
  SceneObject* cueSpinBallCercle2 = nullptr;  // dot on the small icon
  SpriteDrawer* BackgroundAlpha = nullptr;
  BoxCollider* BackgroundAlphaBoxColider = nullptr;

  // The closed layout, recorded 1 s of real time after the scene starts, or when the panel
  // first opens if that comes sooner.
  Vec3 movePos1, movePos2, scale1, scale2;
  bool closedLayoutKnown = false;

  void show();
  void hide();
  void resetPositions();
  void recordClosedLayout();

  void awake() override;
  void start() override;
  void onDestroy() override;
};

}  // namespace p8
