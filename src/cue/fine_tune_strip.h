// The fine-tune wheel beside the table: a ridged wheel the player rolls with a finger to turn
// the cue by small, even steps. The turn counts the finger's travel along the wheel only (no
// speed factor): one screen point turns the cue kDegreesPerPoint, either way. It turns only
// while the cue may be aimed, and its collider stands in front of the table, so a touch on
// the wheel never reaches the table under it.
#pragma once

#include <vector>

#include "platform/math.h"
#include "platform/object.h"

namespace p8 {

class BoxCollider;
class CueController;
class SpriteDrawer;

class FineTuneStrip : public Component {
 public:
  // Degrees the cue turns per screen point of travel along the wheel: a 200-point roll
  // (a long thumb stroke) turns 10 degrees, and a 2-point nudge 0.1.
  static constexpr float kDegreesPerPoint = 0.05f;

  // --- scene references (set by the scene builder) ---
  CueController* cue = nullptr;
  std::vector<SpriteDrawer*> ridges;  // drawn across the wheel, laid out every frame
  float faceHeight = 0;               // world units of the wheel's visible face
  float ridgeWidth = 0;               // world units across
  float pointsPerUnit = 0;            // the camera's screen points per world unit
  // Where the wheel stands right and left of the table: its centre's world x and the ridges'
  // width. The stored side ("FineTuneLeft") picks one, read every frame, so a change in the
  // settings moves the wheel at once.
  struct Side {
    float x = 0;
    float width = 0;
  };
  Side right, left;
  SpriteDrawer* well = nullptr;  // the dark well behind the ridges, sized with them
  BoxCollider* box = nullptr;    // the touch box, sized with them
  bool onLeft() const { return onLeft_; }

  // Screen points the wheel has rolled since the scene began (up is positive).
  float rolled() const { return rolled_; }
  bool held() const { return held_; }

  void start() override;
  void update() override;
  void onPointerDown() override;
  void onPointerDrag() override;
  void onPointerUp() override;

 private:
  void layoutRidges();
  void place(bool onLeft);
  bool onLeft_ = false;
  bool placed_ = false;
  float rolled_ = 0;
  float lastY_ = 0;
  bool held_ = false;
};

}  // namespace p8
