// The cue and the shot through the real game scene on the headless loop, driven by the
// scenario runner's finger path: the guide's object-ball line against the path the physics
// gives for five cut angles, the first-contact snap onto the ring, and the aiming drag's senses,
// its speed from the first frame, and presses after the pointer jumped; the power cue's pull
// along its track.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "cue/cue_controller.h"
#include "cue/shot_power_script.h"
#include "cue_fixture.h"
#include "platform/app.h"
#include "platform/camera.h"
#include "platform/input.h"
#include "platform/line.h"
#include "platform/physics.h"
#include "platform/physics_config.h"
#include "platform/scenes.h"
#include "platform/sprite.h"
#include "play/game_controller.h"
#include "play/game_manager.h"
#include "play/table_layout.h"
#include "scenes/scenario_runner.h"
#include "scenes/shot_planner.h"

namespace p8 {
namespace {

constexpr float kR = 0.19f;

// On the cue ball: where its centre was at its first contact with a ball, and how fast it
// came in.
class ContactProbe : public Component {
 public:
  void onCollisionEnter(const Collision& c) override {
    CueController* cc = CueController::instance;
    if (!cc || snapped || !c.rigidbody) return;
    snapped = true;
    at = c.point + c.normal * kR;
    ring = cc->contact().ring();
    speed = c.relativeVelocity.length();
  }
  bool snapped = false;
  Vec3 at, ring;
  float speed = 0;
};

using ShotTest = test::CueSceneFixture;

// The aim for a cut of `cut` degrees on ball B from the cue ball at C: the line of centres at
// contact makes that angle with the aim.
float aimForCut(Vec3 C, Vec3 B, float cut) {
  const float d = std::hypot(B.x - C.x, B.y - C.y);
  const float base = std::atan2(B.y - C.y, B.x - C.x);
  const float alpha = std::asin(2 * kR * std::sin(cut * kDeg2Rad) / d);
  return (base + alpha) * kRad2Deg;
}

float angleBetween(Vec3 a, Vec3 b) {
  const float c = (a.x * b.x + a.y * b.y) / (std::hypot(a.x, a.y) * std::hypot(b.x, b.y));
  return std::acos(std::clamp(c, -1.f, 1.f)) * kRad2Deg;
}

TEST_F(ShotTest, ObjectBallLeavesAlongTheGuidesLineForFiveCuts) {
  for (float cut : {0.f, 20.f, 40.f, 60.f, 80.f}) {
    SCOPED_TRACE("cut " + std::to_string(cut));
    open(22);  // (1.977, -1.029): five units from the start spot, room all round
    SceneObject* b = ball("3");
    ASSERT_NE(b, nullptr);
    CueController& cc = *CueController::instance;
    const Vec3 B0 = b->transform().position();
    const float aim = aimForCut(cc.transform().position(), B0, cut);
    char steps[256];
    std::snprintf(steps, sizeof steps,
                  R"([{"do":"wait","seconds":2,"clock":"real"},{"do":"aim","degrees":%.5f,)"
                  R"("tolerance":0.001}])",
                  static_cast<double>(aim));
    ASSERT_EQ(play(steps), ScenarioRunner::kPassed);
    ASSERT_TRUE(cc.state().ballCollideFirst);
    ASSERT_NE(cc.lineRenderer3, nullptr);
    const Vec3 guide = cc.lineRenderer3->getPosition(1) - cc.lineRenderer3->getPosition(0);
    // The guide's own cut: between the aim and its line of centres.
    const Vec3 aimDir{std::cos(aim * kDeg2Rad), std::sin(aim * kDeg2Rad), 0};
    EXPECT_NEAR(angleBetween(aimDir, guide), cut, 0.05f);

    auto& probe = cc.object().addComponent<ContactProbe>();
    ASSERT_EQ(play(R"([{"do":"pull","power":12}])"), ScenarioRunner::kPassed);
    // Follow the object ball for its first unit of travel (no cushion within reach).
    Vec3 B1 = B0;
    for (int i = 0; i < 2000 && std::hypot(B1.x - B0.x, B1.y - B0.y) < 1.f; ++i) {
      app->frame();
      B1 = b->transform().position();
    }
    ASSERT_GE(std::hypot(B1.x - B0.x, B1.y - B0.y), 1.f);
    const float err = angleBetween(B1 - B0, guide);
    std::printf("cut %4.0f deg: object ball off the guide's line by %.4f deg\n",
                static_cast<double>(cut), static_cast<double>(err));
    EXPECT_LT(err, 0.5f);
    // The first contact happened exactly where the ring stood.
    ASSERT_TRUE(probe.snapped);
    EXPECT_NEAR(probe.at.x, probe.ring.x, 1e-3f);
    EXPECT_NEAR(probe.at.y, probe.ring.y, 1e-3f);
  }
}

// The game's shot ends where the table's physics alone puts it (what the level bot plans
// on): the aimed cue ball must meet the ball with the speed and spin it has there, not those
// of a ball a step further on that was placed back on the contact point.
TEST_F(ShotTest, AimedShotEndsWhereThePhysicsAlonePutsIt) {
  auto data = TableLayoutData::load(0);
  ASSERT_TRUE(data);
  const ShotPlanner planner(physicsLayout(*data), {});
  for (int power : {6, 14, 24}) {
    SCOPED_TRACE("power " + std::to_string(power));
    open(22);
    SceneObject* b = ball("3");
    ASSERT_NE(b, nullptr);
    CueController& cc = *CueController::instance;
    const Vec3 C0 = cc.transform().position(), B0 = b->transform().position();
    const float aim = aimForCut(C0, B0, -30.f);
    const ShotResult want =
        planner.run(planner.shotFor({{"WhiteBall", C0.xy()}, {"3", B0.xy()}}, aim, power));
    auto& probe = cc.object().addComponent<ContactProbe>();
    char steps[320];
    std::snprintf(steps, sizeof steps,
                  R"([{"do":"wait","seconds":2,"clock":"real"},{"do":"aim","degrees":%.5f,)"
                  R"("tolerance":0.001},{"do":"pull","power":%d},)"
                  R"({"do":"until","shotEnded":true,"timeout":60}])",
                  static_cast<double>(aim), power);
    ASSERT_EQ(play(steps), ScenarioRunner::kPassed);
    ASSERT_TRUE(probe.snapped);
    EXPECT_NEAR(probe.at.x, probe.ring.x, 1e-3f);
    EXPECT_NEAR(probe.at.y, probe.ring.y, 1e-3f);
    ASSERT_EQ(want.balls.size(), 2u);
    const Vec2 c = cc.transform().position().xy(), o = b->transform().position().xy();
    const Vec2 wc = want.balls[0].finalPos, wo = want.balls[1].finalPos;
    const float dc = std::hypot(c.x - wc.x, c.y - wc.y), dobj = std::hypot(o.x - wo.x, o.y - wo.y);
    std::printf("power %2d: cue ball %.4f, object ball %.4f from the physics alone\n", power,
                static_cast<double>(dc), static_cast<double>(dobj));
    ASSERT_TRUE(want.escaped.empty() && !want.balls[0].pocket && !want.balls[1].pocket)
        << "a shot that leaves both balls up";
    EXPECT_LT(dc, 0.02f);
    EXPECT_LT(dobj, 0.02f);
  }
}

TEST_F(ShotTest, ShotAtACushionLeavesTheCueBallOnItsLayerAndTheCheckIdle) {
  open(22);
  CueController& cc = *CueController::instance;
  auto& probe = cc.object().addComponent<ContactProbe>();
  ASSERT_EQ(play(R"([{"do":"wait","seconds":2,"clock":"real"},{"do":"aim","degrees":90},
                     {"do":"pull","power":8},{"do":"wait","frames":3}])"),
            ScenarioRunner::kPassed);
  EXPECT_FALSE(cc.state().ballCollideFirst);
  EXPECT_TRUE(cc.state().ballsInMovement);
  EXPECT_EQ(cc.object().layer(), kLayerCueBall);
  EXPECT_FALSE(probe.snapped);
  ASSERT_NE(cc.lineRenderer3, nullptr);
  EXPECT_FALSE(cc.lineRenderer3->enabled());
}

// Reads the cue ball's speed in the fixed step of the strike, right after the impulse.
class StrikeProbe : public Component {
 public:
  int executionOrder() const override { return 50; }
  void fixedUpdate() override {
    CueController* cc = CueController::instance;
    if (!cc || speed > 0 || !cc->state().ballsInMovement) return;
    if (auto* rb = cc->getComponent<Rigidbody>()) speed = rb->velocity().length();
  }
  float speed = 0;
};

// Power 50 is a break: 1.55 of impulse on a ball of 0.0195 leaves at 79.5 units/s (12 m/s at
// 6.649 units per metre); the speed is proportional to the power.
TEST_F(ShotTest, FullPowerBreaksAtTwelveMetresPerSecond) {
  for (int power : {50, 25, 1}) {
    SCOPED_TRACE(power);
    open(22);
    auto& probe = CueController::instance->object().addComponent<StrikeProbe>();
    char steps[160];
    std::snprintf(steps, sizeof steps,
                  R"([{"do":"wait","seconds":2,"clock":"real"},{"do":"aim","degrees":90},)"
                  R"({"do":"pull","power":%d},{"do":"wait","frames":2}])",
                  power);
    ASSERT_EQ(play(steps), ScenarioRunner::kPassed);
    const float expected = float(power) * CueController::kImpulsePerStep / 0.0195f;
    EXPECT_NEAR(probe.speed, expected, expected * 0.01f);
    std::printf("power %2d: the cue ball leaves at %.1f units/s (%.2f m/s)\n", power,
                static_cast<double>(probe.speed), static_cast<double>(probe.speed / 6.649f));
  }
}

// A soft strike at a far ball stops short of it: the cue ball would stay on the aimed layer,
// which passes through balls, so the shot's end puts it back on the layer of normal play.
TEST_F(ShotTest, CueBallStoppingShortOfTheAimedBallReturnsToNormalPlay) {
  open(22);
  CueController& cc = *CueController::instance;
  GameController& gc = *GameController::instance;
  ASSERT_EQ(play(R"([{"do":"wait","seconds":2,"clock":"real"},{"do":"aim","towards":"3"},
                     {"do":"pull","power":1},{"do":"wait","frames":3}])"),
            ScenarioRunner::kPassed);
  EXPECT_EQ(cc.object().layer(), kLayerCueBallAimed);
  ASSERT_EQ(play(R"([{"do":"until","shotEnded":true,"timeout":60}])"), ScenarioRunner::kPassed);
  EXPECT_EQ(cc.object().layer(), kLayerCueBall);
  EXPECT_EQ(gc.state.remainingLives, 4) << "a shot that pots nothing costs one life";
  SceneObject* b = ball("3");
  ASSERT_NE(b, nullptr);
  EXPECT_GT(Vec3::distance(b->transform().position(), cc.transform().position()), 1.f);
}

// The signed turn from `before` to `after`, in degrees of under half a circle.
float turnBetween(float before, float after) { return std::remainder(after - before, 360.f); }

// A drag circling the ball turns the cue with it: the same horizontal drag turns it one way
// below the ball and the other way above it; vertical drags right and left of it likewise.
TEST_F(ShotTest, DragsOnOppositeSidesOfTheBallTurnTheCueOppositeWays) {
  struct Case {
    const char* name;
    Vec2 offset;  // from the cue ball, screen points
    Vec2 move;    // per frame
    int sense;    // +1 counter-clockwise
  };
  const Case cases[] = {{"below, rightwards", {0, -150}, {6, 0}, +1},
                        {"above, rightwards", {0, 150}, {6, 0}, -1},
                        {"right, upwards", {200, 0}, {0, 6}, +1},
                        {"left, upwards", {-200, 0}, {0, 6}, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Vec2 s = readyToAim();
    CueController& cc = *CueController::instance;
    Vec2 at{s.x + c.offset.x, s.y + c.offset.y};
    const float before = cc.cueAngle();
    Input::get().injectPointerDown(at);
    app->runFrames(3);
    EXPECT_FLOAT_EQ(cc.cueAngle(), before) << "the press and the first aiming frame turn nothing";
    for (int i = 0; i < 10; ++i) {
      at = {at.x + c.move.x, at.y + c.move.y};
      Input::get().injectPointerMove(at);
      app->runFrames(1);
    }
    Input::get().injectPointerUp(at);
    app->runFrames(1);
    const float turned = turnBetween(before, cc.cueAngle());
    EXPECT_GT(turned * float(c.sense), 0.1f) << turned;
  }
}

// A drag's speed is its own motion from the frame it starts: a slow drag below the ball, one
// point a frame from the frame after the press, turns the cue as much in its first turning
// frame as further on (a fine aim does not start with a jump), for a finger and the mouse.
TEST_F(ShotTest, SlowDragTurnsTheCueEvenlyFromItsFirstMove) {
  for (bool touch : {true, false}) {
    SCOPED_TRACE(touch ? "finger" : "mouse");
    const Vec2 s = readyToAim();
    CueController& cc = *CueController::instance;
    Vec2 at{s.x, s.y - 150};
    Input::get().injectPointerDown(at, touch);
    app->runFrames(1);
    std::vector<float> turns;  // of the frames that turn the cue
    for (int i = 0; i < 10; ++i) {
      const float before = cc.cueAngle();
      at.x += 1;
      Input::get().injectPointerMove(at, touch);
      app->runFrames(1);
      if (const float t = turnBetween(before, cc.cueAngle()); t != 0) turns.push_back(t);
    }
    Input::get().injectPointerUp(at, touch);
    app->runFrames(1);
    ASSERT_GE(turns.size(), 8u) << "only the first aiming frame turns nothing";
    ASSERT_GT(turns.back(), 0.f);
    for (std::size_t i = 0; i < turns.size(); ++i)
      EXPECT_NEAR(turns[i], turns.back(), 0.05f * turns.back()) << "turning frame " << i;
  }
}

// A press after the pointer jumped to a new place turns nothing, whichever frames the
// release, the jump and the press fall in: a mouse moved and pressed straight after a drag
// ended elsewhere, or after a pause; and a drag released while play is paused has ended.
TEST_F(ShotTest, PressAfterAJumpTurnsNothing) {
  struct Case {
    const char* name;
    bool touch;
    int framesAfterUp, framesAfterJump;  // frames run between the events (0: the same frame)
    bool pausedRelease = false;          // released on the pause window, closed before the jump
  };
  const Case cases[] = {{"mouse: release, jump and press at once", false, 0, 0},
                        {"mouse: jump and press at once, after the release", false, 2, 0},
                        {"mouse: release and jump at once, press after", false, 0, 2},
                        {"mouse: each apart", false, 2, 2},
                        {"mouse: released while paused", false, 2, 2, true},
                        {"finger: lifted and put down elsewhere at once", true, 0, 0},
                        {"finger: lifted, put down elsewhere later", true, 2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Vec2 s = readyToAim();
    CueController& cc = *CueController::instance;
    // A drag below the ball, then the next press far above it and to the right.
    Vec2 at{s.x - 200, s.y - 150};
    Input& in = Input::get();
    in.injectPointerDown(at, c.touch);
    app->runFrames(3);
    for (int i = 0; i < 5; ++i) {
      at.x += 6;
      in.injectPointerMove(at, c.touch);
      app->runFrames(1);
    }
    app->runFrames(6);  // held still: the lift takes nothing back
    const float before = cc.cueAngle();
    const Vec2 next{s.x + 300, s.y + 200};
    GameController& gc = *GameController::instance;
    if (c.pausedRelease) gc.showWindow("PauseWindow");  // opens it
    in.injectPointerUp(at, c.touch);
    app->runFrames(c.framesAfterUp);
    if (c.pausedRelease) gc.showWindow("PauseWindow");  // closes it
    if (!c.touch) in.injectPointerMove(next, false);
    app->runFrames(c.framesAfterJump);
    in.injectPointerDown(next, c.touch);
    app->runFrames(6);
    EXPECT_FLOAT_EQ(cc.cueAngle(), before);
    in.injectPointerUp(next, c.touch);
    app->runFrames(1);
  }
}

// What a drawer shows in the table plane: its extent, within its clip window when it has one.
Bounds drawnPart(const SpriteDrawer& d) {
  const Bounds b = d.bounds();
  if (!d.clip()) return b;
  const Vec3 lo = Vec3::max(b.min(), d.clip()->min()), hi = Vec3::min(b.max(), d.clip()->max());
  return Bounds::fromMinMax(lo, Vec3::max(lo, hi));
}

// The power cue's pull spans its whole track: the power grows evenly with the pull down the
// track's frame and reaches full power only near its foot; at no pull does the cue show
// outside the frame.
TEST_F(ShotTest, PowerCuePullSpansItsTrackAndShowsOnlyInsideIt) {
  open(22);
  ASSERT_EQ(play(R"([{"do":"wait","seconds":2,"clock":"real"}])"), ScenarioRunner::kPassed);
  ShotPowerScript& ps = *ShotPowerScript::instance;
  SceneObject* track = SceneObject::find("Track");
  ASSERT_TRUE(track && ps.cue && ps.cam);
  const Bounds frame = track->getComponent<SpriteDrawer>()->bounds();
  const SpriteDrawer& cue = *ps.cue->getComponent<SpriteDrawer>();
  auto inFrame = [&](const char* when) {
    const Bounds b = drawnPart(cue);
    EXPECT_GE(b.min().y, frame.min().y - 1e-4f) << when;
    EXPECT_LE(b.max().y, frame.max().y + 1e-4f) << when;
    EXPECT_GE(b.min().x, frame.min().x - 1e-4f) << when;
    EXPECT_LE(b.max().x, frame.max().x + 1e-4f) << when;
  };
  inFrame("at rest");
  const float height = frame.size().y;
  const float ppu = ps.cam->pixelsPerUnit();
  std::vector<std::pair<float, int>> powers;  // pull as a share of the frame's height, power
  for (float share : {0.2f, 0.4f, 0.8f, 0.9f, 0.95f, 1.f, 1.3f}) {
    const Vec3 at = ps.cam->worldToScreenPoint(ps.cue->transform().position());
    Input::get().injectPointerDown(at.xy());
    app->runFrames(1);
    Input::get().injectPointerMove({at.x, at.y - share * height * ppu});
    app->runFrames(2);
    powers.push_back({share, ps.powerOfPull()});
    inFrame(("at a pull of " + std::to_string(share)).c_str());
    // Back to rest before letting go: no strike.
    Input::get().injectPointerMove(at.xy());
    app->runFrames(1);
    Input::get().injectPointerUp(at.xy());
    app->runFrames(1);
    ASSERT_FALSE(CueController::instance->strikePending());
  }
  const float per = float(powers[2].second) / powers[2].first;  // power per share at 0.8
  for (const auto& [share, power] : powers) {
    SCOPED_TRACE("pull " + std::to_string(share) + " of the frame, power " + std::to_string(power));
    if (share < 0.9f)
      EXPECT_NEAR(float(power), per * share, 1.f) << "evenly";
    else if (share < 0.95f)
      EXPECT_LT(power, 50);
    else
      EXPECT_EQ(power, 50);
  }
}

// The power is the finger's travel along the track, also while the camera shakes (a lost
// life shakes it): a pull aimed at a power gives that power.
TEST_F(ShotTest, PullWhileTheCameraShakesGivesThePowerOfTheFingersTravel) {
  for (int power : {5, 16, 33, 49}) {
    SCOPED_TRACE("power " + std::to_string(power));
    open(22);
    ASSERT_EQ(play(R"([{"do":"wait","seconds":2,"clock":"real"},{"do":"aim","degrees":90}])"),
              ScenarioRunner::kPassed);
    CueController& cc = *CueController::instance;
    cc.cam->shake(1.f, {0.3f, 0.3f, 0.3f}, 10, 90.f);
    app->runFrames(5);
    ASSERT_EQ(play(R"([{"do":"pull","power":)" + std::to_string(power) + "}]"),
              ScenarioRunner::kPassed);
    EXPECT_EQ(cc.lastPower(), power);
  }
}

}  // namespace
}  // namespace p8
