// The parts of the game scene, each built by a file of its own: the world (camera, background,
// tables, tray, balls, cue, guide, power control), the heads-up display and the four windows.
// Each part hands the level play controller the references it needs; buildGameScene puts them
// together and wires the cue's part on top.
#pragma once

#include <optional>
#include <vector>

#include "platform/math.h"
#include "platform/render.h"
#include "play/table_layout.h"
#include "scenes/cue_scene.h"

namespace p8 {

class Camera;
class GameController;
class NoticeToasts;
class SceneObject;

namespace gamescene {

// The scene's camera: orthographic, 11.2 units tall, centred on the origin.
inline constexpr float kOrthoSize = 5.6f;
inline constexpr float kPixelsPerUnit = kDesignHeight / (2 * kOrthoSize);
// Screen points (the design frame, origin bottom-left) to world units.
inline Vec2 screenToWorld(Vec2 s) {
  return {(s.x - kDesignWidth * 0.5f) / kPixelsPerUnit,
          (s.y - kDesignHeight * 0.5f) / kPixelsPerUnit};
}

// What the world part hands on to the cue's part.
struct World {
  Camera* cam = nullptr;
  // One per table object, in order; a layout that could not be read is empty.
  std::vector<std::optional<TableLayoutData>> layouts;
  std::vector<SceneObject*> tablesPots;  // per layout: the pocket covers for the ball in hand
  SceneObject* hand = nullptr;           // the ball-in-hand icon
  SceneObject* wrong = nullptr;          // the wrong-ball marker
  CueObjects cue;                        // what the cue's part puts its controls on
};

// game_world.cpp
World buildWorld(GameController& gc);
// game_hud.cpp: the bar along the top, the spin icon's slot, the toasts and the flying stars.
// Returns the toasts, whose quiet test the scene widens once the cue is built.
NoticeToasts& buildHud(GameController& gc, SceneObject& canvas);
// game_windows.cpp: the pause, win, lose and background windows.
void buildWindows(GameController& gc, SceneObject& canvas);

}  // namespace gamescene
}  // namespace p8
