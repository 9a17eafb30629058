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
class LineDrawer;
class SceneObject;
class SpawnBalls;
class SpriteDrawer;
class tutorialAn;

// The objects the game scene's world made for the cue: the cue ball, the cue on the table with
// its aim mark, the guide with its lines and contact ring, the power control with its parts.
struct CueObjects {
  SceneObject* whiteBall = nullptr;
  SceneObject* cue = nullptr;
  SceneObject* posDetector = nullptr;    // on the cue's axis behind the ball
  SceneObject* guide = nullptr;          // "TargetLine"
  LineDrawer* aimLine = nullptr;         // cue ball to the first contact ("Line")
  LineDrawer* objectBallPath = nullptr;  // the struck ball's path ("Line3")
  SceneObject* ring = nullptr;           // the contact marker ("Circle")
  LineDrawer* cuePath = nullptr;         // the cue ball's path after the contact ("CuePath")
  SpawnBalls* rack = nullptr;            // the level's balls
  SceneObject* power = nullptr;          // the power control ("ShotPower")
  SceneObject* powerCue = nullptr;
  SceneObject* powerEnd = nullptr;       // the power cue's full-power mark
  SceneObject* cueMainMoveTo = nullptr;  // where the table cue slides while pulled
  SpriteDrawer* indicator = nullptr;
};

// Called by the game scene builder once the table, the cue ball, the cue, the guide, the
// power control and the interface canvas exist.
struct CueSceneParts {
  CueObjects objects;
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
