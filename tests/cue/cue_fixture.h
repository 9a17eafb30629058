// The game scene on the headless loop with one object ball, and the scenario runner's steps
// played through it: the ground of the cue and shot tests.
#pragma once

#include <cmath>
#include <string>

#include "../support/headless_scene.h"
#include "cue/cue_controller.h"
#include "platform/camera.h"
#include "play/game_manager.h"
#include "scenes/scenario_runner.h"

namespace p8::test {

// An angle difference in degrees, brought into (-180, 180].
inline float wrapped(float deg) {
  float d = std::fmod(deg, 360.f);
  if (d > 180.f) d -= 360.f;
  if (d <= -180.f) d += 360.f;
  return d;
}

class CueSceneFixture : public GameSceneFixture {
 protected:
  // One object ball (number 3) on marker `marker` of the classic table.
  void open(int marker) {
    openLevel(levelJson(5, 0, 300, {3}, {marker}), 1);
    ASSERT_NE(CueController::instance, nullptr);
  }

  // The table of `open(22)` two real seconds in, ready to aim: the cue ball's screen point.
  Vec2 readyToAim() {
    open(22);
    EXPECT_EQ(play(R"([{"do":"wait","seconds":2,"clock":"real"}])"), ScenarioRunner::kPassed);
    const CueController& cc = *CueController::instance;
    const Vec3 s = cc.cam->worldToScreenPoint(cc.transform().position());
    return {s.x, s.y};
  }

  static SceneObject* ball(const char* name) {
    for (const auto& b : GameManager::Instance().balls)
      if (b && b->name() == name) return b.get();
    return nullptr;
  }
};

}  // namespace p8::test
