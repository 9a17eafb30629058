// Aiming aids through the finger path on the real game scene: the tap that aims through a
// point or full at a ball, the fine-tune wheel's even turn per point, the lift-off protection
// on the table, on the wheel and on the power cue, the power readout, and a scripted player
// that sets any aim with a tap and the wheel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include "cue/fine_tune_strip.h"
#include "cue/shot_power_script.h"
#include "cue_fixture.h"
#include "platform/input.h"
#include "platform/sprite.h"
#include "platform/ui_text.h"
#include "shell/stored_keys.h"

namespace p8 {
namespace {

using test::wrapped;

class AimTest : public test::CueSceneFixture {
 protected:
  CueController& cue() { return *CueController::instance; }
  Camera& cam() { return *cue().cam; }
  Vec2 screenOf(Vec3 world) { return cam().worldToScreenPoint(world).xy(); }
  float angleTo(Vec3 p) {
    const Vec3 b = cue().transform().position();
    return std::atan2(p.y - b.y, p.x - b.x) * kRad2Deg;
  }

  // Down, `frames` frames held still, up: a tap when short.
  void tap(Vec2 at, int frames = 2) {
    Input::get().injectPointerDown(at);
    app->runFrames(frames);
    Input::get().injectPointerUp(at);
    app->runFrames(1);
  }

  // Presses at `at` and holds for the press frame and the first aiming frame.
  void press(Vec2 at) {
    Input::get().injectPointerDown(at);
    app->runFrames(3);
  }
  // Moves the held finger by `by` in `moves` equal steps, one a frame.
  Vec2 drag(Vec2 at, Vec2 by, int moves) {
    for (int i = 0; i < moves; ++i) {
      at = at + by / float(moves);
      Input::get().injectPointerMove(at);
      app->runFrames(1);
    }
    return at;
  }
  // Holds still long enough for the lift to take back nothing, then lifts.
  void holdAndLift(Vec2 at) {
    app->runFrames(8);
    Input::get().injectPointerUp(at);
    app->runFrames(1);
  }

  Vec2 wheelCentre() { return screenOf(cue().fineTune->transform().position()); }
};

// A tap aims the cue ball's path through the tapped point, and full at a ball the finger
// covers, wherever on the ball it lands; a touch that moves, a long press, a touch off the
// cloth and a tap while the cue ball is in hand aim nothing.
TEST_F(AimTest, TapAimsThroughThePointOrFullAtTheBall) {
  struct Case {
    const char* name;
    Vec2 offset;  // world units from ball 3, where the finger lands
    bool atBall;  // aimed at the ball's centre (else through the point)
  };
  const Case cases[] = {{"on the ball's centre", {0, 0}, true},
                        {"on the ball's edge", {0.15f, -0.1f}, true},
                        {"on the cloth beside it", {0, 1.2f}, false},
                        {"on the cloth behind the cue ball", {-7.f, 0.4f}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    readyToAim();
    const Vec3 B = ball("3")->transform().position();
    const Vec3 at{B.x + c.offset.x, B.y + c.offset.y, B.z};
    tap(screenOf(at));
    const float want = angleTo(c.atBall ? B : at);
    const float err = std::fabs(wrapped(cue().cueAngle() - want));
    std::printf("tap %s: %.5f deg off\n", c.name, static_cast<double>(err));
    EXPECT_LT(err, 0.05f);
    EXPECT_EQ(cue().state().ballCollideFirst, c.atBall) << "the guide follows the new aim";
  }
}

TEST_F(AimTest, TouchesThatAreNoTapAimNothingByTap) {
  readyToAim();
  const Vec3 B = ball("3")->transform().position();
  const Vec2 onBall = screenOf(B);
  const float tapAim = angleTo(B);
  auto notAimed = [&](const char* what) {
    EXPECT_GT(std::fabs(wrapped(cue().cueAngle() - tapAim)), 1.f) << what;
  };
  // Away from the ball first, so that a tap would turn the cue a long way.
  ASSERT_EQ(play(R"([{"do":"aim","degrees":120}])"), ScenarioRunner::kPassed);
  // Moved past the drag threshold and back: a drag, even one that ends where it began.
  Input::get().injectPointerDown(onBall);
  app->runFrames(1);
  Vec2 at = drag(onBall, {12, 0}, 1);
  drag(at, {-12, 0}, 1);
  Input::get().injectPointerUp(onBall);
  app->runFrames(1);
  notAimed("a touch that moved");
  tap(onBall, 30);
  notAimed("a long press");
  tap({onBall.x, 690});  // over the heads-up bar, off the cloth
  notAimed("a tap off the cloth");
  GameManager::Instance().hasCueInHand = true;
  tap(onBall);
  notAimed("a tap with the cue ball in hand");
  GameManager::Instance().hasCueInHand = false;
  tap(onBall);
  EXPECT_NEAR(wrapped(cue().cueAngle() - tapAim), 0.f, 0.05f) << "and a tap aims";
}

// The wheel turns the cue by its travel alone: 200 points give 200 x 0.05 degrees within 2 %,
// rolled fast or slow, up counter-clockwise and down clockwise; the table under it turns
// nothing, and nothing turns while a shot rolls.
TEST_F(AimTest, WheelTurnsByDistanceOnly) {
  struct Case {
    const char* name;
    float points;  // up positive
    int moves;
  };
  const Case cases[] = {{"fast, up", 200, 5},
                        {"slow, up", 200, 200},
                        {"fast, down", -200, 4},
                        {"slow, down", -200, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    readyToAim();
    const float before = cue().cueAngle();
    // From the wheel's lower (upper) part so that the whole roll stays on it.
    const Vec2 start = wheelCentre() + Vec2{0, -c.points * 0.5f};
    press(start);
    holdAndLift(drag(start, {0, c.points}, c.moves));
    const float turned = wrapped(cue().cueAngle() - before);
    const float want = c.points * FineTuneStrip::kDegreesPerPoint;
    std::printf("wheel %s: %.4f deg for %.0f points (%.3f %% off)\n", c.name,
                static_cast<double>(turned), static_cast<double>(c.points),
                static_cast<double>(100 * std::fabs(turned - want) / std::fabs(want)));
    EXPECT_NEAR(turned, want, 0.02f * std::fabs(want));
  }
  // During a shot the wheel turns nothing.
  readyToAim();
  ASSERT_EQ(
      play(R"([{"do":"aim","degrees":90},{"do":"pull","power":10},{"do":"wait","frames":3}])"),
      ScenarioRunner::kPassed);
  ASSERT_TRUE(cue().state().ballsInMovement);
  const float rolling = cue().cueAngle();
  press(wheelCentre());
  holdAndLift(drag(wheelCentre(), {0, 80}, 8));
  EXPECT_EQ(cue().cueAngle(), rolling);
}

TEST_F(AimTest, WheelStandsLeftOfTheTableWhenStoredSo) {
  readyToAim();
  const float right = cue().fineTune->transform().position().x;
  stored::setFineTuneLeft(true);
  readyToAim();
  const float left = cue().fineTune->transform().position().x;
  EXPECT_GT(right, 7.f);
  EXPECT_LT(left, -7.f);
  ShotPowerScript& ps = *ShotPowerScript::instance;
  EXPECT_GT(left, ps.cue->transform().position().x + 1.f) << "clear of the power track";
  const float before = cue().cueAngle();
  const Vec2 start = wheelCentre() - Vec2{0, 50};
  press(start);
  holdAndLift(drag(start, {0, 100}, 10));
  EXPECT_NEAR(wrapped(cue().cueAngle() - before), 5.f, 0.1f);
}

// The finger's last motion before it lifts (a 5-point jerk in the last 30 ms) turns nothing,
// on the table and on the wheel: the cue ends where it stood before the jerk. Without the
// protection the jerk does turn it while the finger is still down.
TEST_F(AimTest, JerkAsTheFingerLiftsLeavesTheAim) {
  for (bool wheel : {false, true}) {
    SCOPED_TRACE(wheel ? "on the wheel" : "on the table");
    const Vec2 s = readyToAim();
    Vec2 at = wheel ? wheelCentre() : Vec2{s.x - 100, s.y - 150};
    press(at);
    at = drag(at, wheel ? Vec2{0, 60} : Vec2{60, 0}, 12);
    app->runFrames(6);  // held still
    const float set = cue().cueAngle();
    at = drag(at, wheel ? Vec2{0, 5} : Vec2{5, 0}, 1);  // 17 ms before the lift
    const float jerked = cue().cueAngle();
    Input::get().injectPointerUp(at);
    app->runFrames(1);
    const float err = std::fabs(wrapped(cue().cueAngle() - set));
    std::printf("jerk %s: turned %.4f deg held, %.6f deg after the lift\n",
                wheel ? "on the wheel" : "on the table",
                static_cast<double>(std::fabs(wrapped(jerked - set))), static_cast<double>(err));
    EXPECT_GT(std::fabs(wrapped(jerked - set)), 0.05f) << "the jerk turns the cue while held";
    EXPECT_LT(err, 0.01f);
  }
}

// The power at release is the pull a moment before the lift: a jerk of the finger down the
// track as it lifts adds nothing, and a pull let go at once (before it was held) strikes
// nothing.
TEST_F(AimTest, PowerIsThePullBeforeTheLift) {
  readyToAim();
  ShotPowerScript& ps = *ShotPowerScript::instance;
  const float ppu = cam().pixelsPerUnit();
  const float full = std::fabs(ps.posEnd->transform().position().y - ps.initialPos.y) * ppu;
  const Vec2 rest = screenOf(ps.cue->transform().position());
  Input::get().injectPointerDown(rest);
  app->runFrames(1);
  Vec2 at = drag(rest, {0, -full * 30.5f / 50.f}, 3);
  app->runFrames(6);
  ASSERT_EQ(ps.powerOfPull(), 30);
  at = drag(at, {0, -40}, 1);
  ASSERT_GT(ps.powerOfPull(), 33) << "the jerk moved the power cue";
  Input::get().injectPointerUp(at);
  app->runFrames(1);
  EXPECT_EQ(cue().lastPower(), 30);
  EXPECT_TRUE(cue().strikePending() || cue().state().ballsInMovement);
}

// While the power cue is pulled its power shows beside the track, level with the cue's tip,
// and the indicator grows from dark grey to white at full power; the table cue slides back by
// half the pull and stops on its mark. The readout goes at the release.
TEST_F(AimTest, PullShowsItsPowerAndTheIndicatorReadsFullAtFullPower) {
  readyToAim();
  ShotPowerScript& ps = *ShotPowerScript::instance;
  ASSERT_TRUE(ps.readout && ps.shotColorIndicator && ps.cueMain && ps.cueMainMoveTo);
  const float ppu = cam().pixelsPerUnit();
  const float full = std::fabs(ps.posEnd->transform().position().y - ps.initialPos.y) * ppu;
  const Vec2 rest = screenOf(ps.cue->transform().position());
  EXPECT_FALSE(ps.readout->object().activeInHierarchy());
  EXPECT_NEAR(ps.shotColorIndicator->color().r, 80 / 255.f, 1e-3f);
  const Vec3 cueRest = ps.cueMain->transform().position();
  const float room = Vec3::distance(cueRest, ps.cueMainMoveTo->transform().position());
  for (int power : {7, 25, 50}) {
    SCOPED_TRACE("power " + std::to_string(power));
    Input::get().injectPointerDown(rest);
    app->runFrames(1);
    const float pull = power == 50 ? full * 1.05f : full * (float(power) + 0.5f) / 50.f;
    drag(rest, {0, -pull}, 2);
    app->runFrames(1);
    ASSERT_TRUE(ps.readout->object().activeInHierarchy());
    EXPECT_EQ(ps.readout->text(), std::to_string(power));
    const Vec2 r = screenOf(ps.cue->transform().position());
    const Vec2 shown = ps.readout->object().getComponent<RectTransform>()->anchoredPosition();
    EXPECT_GT(shown.x, r.x + 20) << "beside the track";
    EXPECT_NEAR(shown.y, screenOf(ps.cue->transform().position() + Vec3{0, 2.9f, 0}).y, 1.f)
        << "level with the tip";
    const float g = ps.shotColorIndicator->color().r;
    if (power == 50)
      EXPECT_FLOAT_EQ(g, 1.f);
    else
      EXPECT_LT(g, 1.f);
    const float slid = Vec3::distance(cueRest, ps.cueMain->transform().position());
    const float pulled = std::fabs(ps.cue->transform().position().y - ps.initialPos.y);
    EXPECT_NEAR(slid, std::min(pulled * 0.5f, room), 1e-3f);
    drag(rest - Vec2{0, pull}, {0, pull}, 1);  // back to rest: no strike
    holdAndLift(rest);
    EXPECT_FALSE(ps.readout->object().activeInHierarchy());
    ASSERT_FALSE(cue().strikePending());
    app->runFrames(20);  // the control takes a new pull half a second of game time on
  }
}

// A scripted player sets any aim within 0.1 degrees in at most three gestures: a tap on the
// cloth along the wanted line (or on a ball lying on it) that lands up to 4 points off, as a
// finger does, then the wheel, rolled by whole points, for what is left.
TEST_F(AimTest, TapAndWheelSetAnyAimInThreeGestures) {
  readyToAim();
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> any(0.f, 360.f), slip(-4.f, 4.f);
  const Vec3 b = cue().transform().position();
  float worst = 0;
  int most = 0;
  for (int k = 0; k < 12; ++k) {
    const float want = any(rng);
    SCOPED_TRACE("aim " + std::to_string(want));
    const Vec3 dir{std::cos(want * kDeg2Rad), std::sin(want * kDeg2Rad), 0};
    // Gesture 1: tap as far along the line as the cloth allows (at most 4 units), a finger's
    // width inside its edge.
    float reach = 0.5f;
    for (float d = 4.f; d > 0.5f; d -= 0.1f)
      if (cue().tapTarget(b + dir * (d + 0.2f))) {
        reach = d;
        break;
      }
    const Vec2 aimed = screenOf(b + dir * reach);
    tap({std::round(aimed.x + slip(rng)), std::round(aimed.y + slip(rng))});
    int gestures = 1;
    // Then the wheel, at most 300 points a roll, for what is left.
    for (; gestures < 3; ++gestures) {
      const float left = wrapped(want - cue().cueAngle());
      if (std::fabs(left) <= 0.1f) break;
      const float points =
          std::round(std::clamp(left / FineTuneStrip::kDegreesPerPoint, -300.f, 300.f));
      const Vec2 start = wheelCentre() - Vec2{0, points * 0.5f};
      press(start);
      holdAndLift(drag(start, {0, points}, 20));
    }
    const float err = std::fabs(wrapped(want - cue().cueAngle()));
    worst = std::max(worst, err);
    most = std::max(most, gestures);
    EXPECT_LE(err, 0.1f) << "tapped " << reach << " along, at " << aimed.x << "," << aimed.y;
  }
  std::printf("tap and wheel: worst %.4f deg off, at most %d gestures\n",
              static_cast<double>(worst), most);
  EXPECT_LE(most, 3);
}

}  // namespace
}  // namespace p8
