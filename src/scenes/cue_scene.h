// The cue-and-shot part of the game scene: the cue ball's controller, the power control, the
// spin panel and the first run's tutorial popup, wired onto the objects the game scene built.
#pragma once

#include <vector>

namespace p8 {

class Camera;
class GameController;
class SceneObject;

// Called by the game scene builder once the table, the cue ball, the cue, the guide, the
// power control and the interface canvas exist. `tablesPots` holds each layout's pocket
// covers for the cue ball in hand.
void buildCueAndShot(GameController& gc, Camera& cam, SceneObject& canvas,
                     const std::vector<SceneObject*>& tablesPots);

}  // namespace p8
