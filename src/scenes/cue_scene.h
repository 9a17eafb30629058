// The cue-and-shot part of the game scene: the cue ball's controller, the power control, the
// spin panel, the fine-tune wheel and the first run's tutorial popup, wired onto the objects the
// game scene built.
#pragma once

#include <vector>

#include "platform/render.h"

namespace p8 {

class Camera;
class CueController;
class GameController;
class SceneObject;
class tutorialAn;

// Called by the game scene builder once the table, the cue ball, the cue, the guide, the
// power control and the interface canvas exist.
struct CueSceneParts {
  std::vector<SceneObject*> tablesPots;  // per layout: the pocket covers for the ball in hand
  SceneObject* ballHand = nullptr;       // the hand icon (inactive until a ball is in hand)
  SceneObject* wrongBall = nullptr;
  std::vector<Rect> clothAreas;  // per layout: the cloth in world x-y, where a tap aims
};
// What the rest of the scene is handed: the cue ball's controller, and the tutorial (null
// when the scene has no tutorial table).
struct CueScene {
  CueController* cue = nullptr;
  tutorialAn* tutorial = nullptr;
};
CueScene buildCueAndShot(GameController& gc, Camera& cam, SceneObject& canvas,
                         const CueSceneParts& parts);

}  // namespace p8
