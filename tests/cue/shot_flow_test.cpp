// The shot's flow through the finger path on the real game scene: when the power control takes
// a pull (from the last shot's judgement until the strike), that a shot is judged once, that a
// strike after a returned cue ball leaves along the cue, and that a pot after the cue ball went
// down pays nothing whatever the motion watch's phase.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "../support/headless_scene.h"
#include "cue/cue_controller.h"
#include "cue/shot_power_script.h"
#include "platform/camera.h"
#include "platform/input.h"
#include "platform/invoke.h"
#include "platform/physics.h"
#include "play/game_controller.h"
#include "play/game_manager.h"
#include "scenes/scenario_runner.h"
#include "shell/stored_keys.h"
#include "table/spawn_balls.h"

namespace p8 {
namespace {

class ShotFlowTest : public test::GameSceneFixture {
 protected:
  // Object balls by number on markers of the classic table; five lives.
  GameController& open(const std::vector<int>& numbers, const std::vector<int>& markers) {
    GameController& gc = openLevel(levelJson(5, 0, 600, numbers, markers), 1);
    EXPECT_NE(CueController::instance, nullptr);
    return gc;
  }

  // A finger on the power cue, pulled down for `power`, held and let go within nine frames
  // (before the motion watch's next look), with no wait for the game to allow it.
  void pullNow(int power) {
    ShotPowerScript& ps = *ShotPowerScript::instance;
    const Vec3 at = ps.cam->worldToScreenPoint(ps.cue->transform().position());
    const float full = std::fabs(ps.posEnd->transform().position().y - ps.initialPos.y);
    const float down = (float(power) + 0.5f) / 50.f * full * ps.cam->pixelsPerUnit();
    Input::get().injectPointerDown(at.xy());
    app->runFrames(1);
    Input::get().injectPointerMove({at.x, at.y - down});
    // Held still past the lift-off protection's 60 ms, so the release keeps the pull.
    app->runFrames(7);
    Input::get().injectPointerUp({at.x, at.y - down});
    app->runFrames(1);
  }

  // Frames until `done` holds (false at the limit).
  template <class Done>
  bool runUntil(Done done, int maxFrames = 3000) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      app->runFrames(1);
    }
    return done();
  }

  static Rigidbody& cueBody() { return *CueController::instance->getComponent<Rigidbody>(); }
  static Vec3 cueBall() { return CueController::instance->transform().position(); }
  // The last shot has ended and been judged.
  static bool judged() {
    return GameController::instance->state.canShoot &&
           !CueController::instance->state().ballsInMovement &&
           !isInvoking(*CueController::instance, "ShowAllControllers");
  }
  // The motion watch has seen the balls rest; the shot's judgement is still to come.
  static bool inTheWindow() {
    return GameController::instance->state.canShoot &&
           !CueController::instance->state().ballsInMovement &&
           isInvoking(*CueController::instance, "ShowAllControllers");
  }
};

constexpr const char* kMiss = R"([{"do":"wait","seconds":2,"clock":"real"},
  {"do":"aim","degrees":90},{"do":"pull","power":10},{"do":"until","shotEnded":true}])";

// A pull let go between the motion watch and the shot's judgement is not struck: the cue ball
// stays, the first shot is judged (a miss, one life) and so is the next one.
TEST_F(ShotFlowTest, APullBeforeTheShotIsJudgedIsNotTakenAndEveryShotIsJudged) {
  GameController& gc = open({3}, {0});
  ASSERT_EQ(play(R"([{"do":"wait","seconds":2,"clock":"real"},
    {"do":"aim","degrees":90},{"do":"pull","power":10}])"),
            ScenarioRunner::kPassed);
  ASSERT_TRUE(runUntil(inTheWindow));
  const Vec3 before = cueBall();
  pullNow(12);
  EXPECT_FALSE(CueController::instance->state().ballsInMovement);
  ASSERT_TRUE(runUntil(judged));
  app->runFrames(60);
  EXPECT_NEAR(cueBall().x, before.x, 1e-4f) << "no strike from the early pull";
  EXPECT_NEAR(cueBall().y, before.y, 1e-4f);
  EXPECT_EQ(gc.state.remainingLives, 4);
  ASSERT_EQ(play(R"([{"do":"pull","power":10},{"do":"until","shotEnded":true}])"),
            ScenarioRunner::kPassed);
  EXPECT_EQ(gc.state.remainingLives, 3) << "the next miss is judged too";
}

// A second pull a few frames after a strike does not strike the rolling cue ball again.
TEST_F(ShotFlowTest, ASecondPullWhileTheCueBallRollsStrikesNothing) {
  GameController& gc = open({3}, {0});
  ASSERT_EQ(play(R"([{"do":"wait","seconds":2,"clock":"real"},
    {"do":"aim","degrees":90},{"do":"pull","power":8}])"),
            ScenarioRunner::kPassed);
  ASSERT_TRUE(runUntil([] { return CueController::instance->state().ballsInMovement; }, 10));
  const float struck = 8 * CueController::kImpulsePerStep / cueBody().mass();
  // The motion watch looks every tenth frame: the pull comes before its next look.
  SpawnBalls::instnace->updateCount = 0;
  pullNow(40);
  float fastest = 0;
  for (int i = 0; i < 20; ++i) {
    fastest = std::max(fastest, cueBody().velocity().length());
    app->runFrames(1);
  }
  EXPECT_LE(fastest, struck * 1.01f) << "struck again while rolling";
  ASSERT_EQ(play(R"([{"do":"until","shotEnded":true}])"), ScenarioRunner::kPassed);
  EXPECT_EQ(gc.state.remainingLives, 4) << "one miss, judged once";
}

// After a scratch the cue ball comes back to its spot; the first strike the power control
// takes leaves along the cue and its guide, not from where the cue stood before.
TEST_F(ShotFlowTest, AStrikeAfterAReturnedCueBallGoesWhereTheCuePoints) {
  GameController& gc = open({3}, {0});
  ASSERT_EQ(play(R"([{"do":"wait","seconds":2,"clock":"real"},
    {"do":"aim","degrees":225},{"do":"pull","power":20}])"),
            ScenarioRunner::kPassed);
  ASSERT_TRUE(runUntil([&] { return gc.state.whiteBallIsPoted; }));
  ASSERT_TRUE(runUntil([] {
    return GameController::instance->state.canShoot &&
           !CueController::instance->state().ballsInMovement;
  }));
  // The earliest pull the game takes: tried every few frames from the watch's end on.
  ASSERT_TRUE(runUntil(
      [&] {
        if (CueController::instance->state().ballsInMovement) return true;
        pullNow(6);
        return false;
      },
      200));
  app->runFrames(1);
  const Vec3 v = cueBody().velocity();
  ASSERT_GT(v.length(), 1.f);
  float off = std::fabs(std::atan2(v.y, v.x) * kRad2Deg - CueController::instance->cueAngle());
  off = std::min(off, 360 - off);
  EXPECT_LT(off, 0.5f) << "left at " << std::atan2(v.y, v.x) * kRad2Deg << " with the cue at "
                       << CueController::instance->cueAngle();
  EXPECT_EQ(gc.state.remainingLives, 3) << "the scratch cost two lives, once";
}

// The cue ball goes down, then an object ball rolls into a pocket in the same shot: no coin,
// whichever frame of its ten the motion watch stands on when the shot ends.
TEST_F(ShotFlowTest, APotAfterTheCueBallWentDownPaysNothingInEveryWatchPhase) {
  for (int phase = 0; phase < 10; ++phase) {
    SCOPED_TRACE("watch phase " + std::to_string(phase));
    GameController& gc = open({3, 5}, {26, 0});
    const int coins = stored::score();
    ASSERT_EQ(play(R"([{"do":"wait","seconds":2,"clock":"real"},{"do":"aim","degrees":225}])"),
              ScenarioRunner::kPassed);
    SpawnBalls::instnace->updateCount = phase;
    ASSERT_EQ(play(R"([{"do":"pull","power":20}])"), ScenarioRunner::kPassed);
    ASSERT_TRUE(runUntil([] { return CueController::instance->state().ballsInMovement; }));
    // Ball 3 lies beside the bottom-left pocket: sent slowly rolling in at the strike, it drops
    // well after the cue ball.
    SceneObject* three = nullptr;
    for (const auto& b : GameManager::Instance().balls)
      if (b && b->name() == "3") three = b.get();
    ASSERT_NE(three, nullptr);
    const Vec3 p = three->transform().position();
    const Vec3 to = Vec3{-5.973f - p.x, -3.773f - p.y, 0};
    three->getComponent<Rigidbody>()->setVelocity(to * (1.5f / to.length()));
    bool cueFirst = false;
    ASSERT_TRUE(runUntil([&] {
      if (gc.state.whiteBallIsPoted && gc.state.potedBalls == 0) cueFirst = true;
      return gc.state.potedBalls == 1;
    }));
    EXPECT_TRUE(cueFirst);
    ASSERT_TRUE(runUntil(judged));
    app->runFrames(30);
    EXPECT_EQ(gc.state.potedBalls, 1);
    EXPECT_EQ(gc.state.remainingLives, 3) << "the scratch's two lives";
    EXPECT_EQ(stored::score(), coins);
  }
}

}  // namespace
}  // namespace p8
