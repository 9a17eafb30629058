// The cue ball's path after contact on the real game scene: the drawn line against where the
// cue ball really goes when the shot is played through the finger path, at five cuts and three
// spins; when it is drawn and redrawn; and the two aiming settings of the pause window.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "cue/cue_ball_path.h"
#include "cue/fine_tune_strip.h"
#include "cue/shot_power_script.h"
#include "cue_fixture.h"
#include "platform/input.h"
#include "platform/line.h"
#include "shell/stored_keys.h"

namespace p8 {
namespace {

// Where a ball stands before every fixed step: the path the physics gave it.
class Trace : public Component {
 public:
  std::vector<Vec2> at;
  void fixedUpdate() override { at.push_back(transform().position().xy()); }
};

float lengthOf(const std::vector<Vec2>& path) {
  float l = 0;
  for (std::size_t i = 1; i < path.size(); ++i) l += (path[i] - path[i - 1]).length();
  return l;
}

// The point `length` along `path`; its end when it is shorter.
Vec2 pointAlong(const std::vector<Vec2>& path, float length) {
  for (std::size_t i = 1; i < path.size(); ++i) {
    const float piece = (path[i] - path[i - 1]).length();
    if (piece >= length && piece > 0)
      return path[i - 1] + (path[i] - path[i - 1]) * (length / piece);
    length -= piece;
  }
  return path.back();
}

float degreesOf(Vec2 v) { return std::atan2(v.y, v.x) * kRad2Deg; }

using test::wrapped;

class CuePathTest : public test::CueSceneFixture {
 protected:
  CueController& cue() { return *CueController::instance; }
  CueBallPath& path() {
    return *SceneObject::find("TargetLine")->findChild("CuePath")->getComponent<CueBallPath>();
  }
  Vec2 screenOf(Vec3 world) { return cue().cam->worldToScreenPoint(world).xy(); }

  // Object ball 3 straight ahead of the cue ball (6 units on), the table ready to aim.
  void openStraight() {
    open(15);
    ASSERT_EQ(play(R"([{"do":"wait","seconds":2,"clock":"real"}])"), ScenarioRunner::kPassed);
  }
  std::string aimAt(float degrees) {
    return R"({"do":"aim","degrees":)" + std::to_string(degrees) + R"(,"tolerance":0.001})";
  }

  // Presses the power cue and pulls it to `power`, held still: the release strikes that power.
  Vec2 pullTo(int power) {
    ShotPowerScript& ps = *ShotPowerScript::instance;
    const float full = std::fabs(ps.posEnd->transform().position().y - ps.initialPos.y) *
                       cue().cam->pixelsPerUnit();
    const Vec2 rest = screenOf(ps.cue->transform().position());
    Input::get().injectPointerDown(rest);
    app->runFrames(1);
    const Vec2 to = rest - Vec2{0, full * (float(power) + 0.5f) / 50.f};
    Input::get().injectPointerMove(to);
    app->runFrames(8);
    return to;
  }
};

// The drawn line leaves the ring where the cue ball really leaves it: the chord over the drawn
// length, against the real path's chord over the same length, within a degree at cuts of 0 to
// 60 degrees with draw, a centre strike and follow.
TEST_F(CuePathTest, DrawnPathIsWhereTheCueBallGoes) {
  stored::setGuideCuePath(true);
  constexpr int kPower = 12;
  const struct {
    const char* name;
    float up;
  } spins[] = {{"draw", -1.65f}, {"centre", 0}, {"follow", 1.65f}};
  std::printf("cut  spin    drawn deg  real deg  error deg  drawn length\n");
  for (float cut : {0.f, 15.f, 30.f, 45.f, 60.f}) {
    for (const auto& spin : spins) {
      SCOPED_TRACE(std::to_string(int(cut)) + " degrees, " + spin.name);
      openStraight();
      SceneObject* object = ball("3");
      ASSERT_NE(object, nullptr);
      const Vec3 c = cue().transform().position(), b = object->transform().position();
      // The cue's turn off the line of centres that cuts the ball `cut` degrees.
      const float d = (b.xy() - c.xy()).length();
      const float off = std::asin(2 * kBallRadius * std::sin(cut * kDeg2Rad) / d) * kRad2Deg;
      std::string steps = "[";
      if (spin.up != 0) steps += R"({"do":"spin","offset":[0,)" + std::to_string(spin.up) + "]},";
      steps += aimAt(degreesOf(b.xy() - c.xy()) + off) + "]";
      ASSERT_EQ(play(steps), ScenarioRunner::kPassed);
      const Vec2 to = pullTo(kPower);
      ASSERT_EQ(path().drawnPower(), kPower) << "drawn for the pull";
      const std::vector<Vec2> drawn = path().drawn();
      ASSERT_GE(drawn.size(), 2u);
      const Vec2 ring = cue().endPosition.xy();
      EXPECT_NEAR((drawn.front() - ring).length(), 0, 1e-5f) << "from the ring";
      const float length = lengthOf(drawn);
      auto& cueTrace = cue().object().addComponent<Trace>();
      auto& ballTrace = object->addComponent<Trace>();
      Input::get().injectPointerUp(to);
      app->runFrames(1);
      ASSERT_TRUE(cue().strikePending() || cue().state().ballsInMovement);
      app->runSeconds(1.5);
      // The cue ball's places from the first step at which the object ball moves.
      std::vector<Vec2> real{ring};
      for (std::size_t i = 0; i < ballTrace.at.size() && i < cueTrace.at.size(); ++i)
        if ((ballTrace.at[i] - ballTrace.at.front()).length() > 1e-4f)
          real.push_back(cueTrace.at[i]);
      ASSERT_GT(real.size(), 2u);
      const float drawnDeg = degreesOf(drawn.back() - ring);
      const float realDeg = degreesOf(pointAlong(real, length) - ring);
      const float err = wrapped(realDeg - drawnDeg);
      std::printf("%3d  %-6s  %9.2f  %8.2f  %9.3f  %.3f\n", int(cut), spin.name,
                  static_cast<double>(drawnDeg), static_cast<double>(realDeg),
                  static_cast<double>(err), static_cast<double>(length));
      EXPECT_LT(std::fabs(err), 1.f);
    }
  }
}

// Classic guides draw no path. Switched on in the pause window, the path shows once the
// guide meets a ball and is predicted again only when the aim, the spin or the power changes;
// an aim at a cushion and the classic setting hide it.
TEST_F(CuePathTest, ShownWithTheSettingAndPredictedOnlyOnChange) {
  openStraight();
  const Vec3 c = cue().transform().position(), b = ball("3")->transform().position();
  const float full = degreesOf(b.xy() - c.xy());
  ASSERT_EQ(play("[" + aimAt(full + 2) + "]"), ScenarioRunner::kPassed);
  app->runFrames(3);
  ASSERT_TRUE(cue().state().ballCollideFirst);
  EXPECT_TRUE(path().drawn().empty()) << "classic by default";
  EXPECT_EQ(path().predictions(), 0);
  LineDrawer& line = *path().line;
  EXPECT_FALSE(line.enabled());

  auto setGuide = [&](const char* choice) {
    tap(SceneObject::find("PauseBtn")->transform());
    runReal(2);
    tap(SceneObject::find(choice)->transform());
    tap(SceneObject::find("PauseWindow")->findChild("Popup/Btn1")->transform());
    runReal(1);
  };
  setGuide("GuideCuePath");
  EXPECT_TRUE(stored::guideCuePath());
  ASSERT_GE(path().drawn().size(), 2u);
  EXPECT_TRUE(line.enabled());
  EXPECT_EQ(path().drawnPower(), CueBallPath::kFirstPower) << "before the first pull";
  const int made = path().predictions();
  const std::vector<Vec2> first = path().drawn();
  app->runFrames(30);
  EXPECT_EQ(path().predictions(), made) << "nothing changed, nothing predicted";

  struct Change {
    const char* what;
    std::string steps;
  };
  for (const Change& ch : {Change{"aim", "[" + aimAt(full + 3) + "]"},
                           Change{"spin", R"([{"do":"spin","offset":[0,-1.65]}])"}}) {
    SCOPED_TRACE(ch.what);
    const int before = path().predictions();
    const std::vector<Vec2> was = path().drawn();
    ASSERT_EQ(play(ch.steps), ScenarioRunner::kPassed);
    app->runFrames(3);
    EXPECT_GT(path().predictions(), before);
    ASSERT_GE(path().drawn().size(), 2u);
    EXPECT_GT((path().drawn().back() - was.back()).length(), 0.01f);
  }
  const Vec2 to = pullTo(40);
  EXPECT_EQ(path().drawnPower(), 40) << "the pull is the power drawn for";
  Input::get().injectPointerMove(to + Vec2{0, 1000});  // back past rest: no strike
  app->runFrames(8);
  Input::get().injectPointerUp(to + Vec2{0, 1000});
  app->runFrames(2);

  ASSERT_EQ(play("[" + aimAt(full + 90) + "]"), ScenarioRunner::kPassed);
  app->runFrames(3);
  EXPECT_FALSE(cue().state().ballCollideFirst);
  EXPECT_TRUE(path().drawn().empty()) << "a cushion first: no path";
  EXPECT_FALSE(line.enabled());
  ASSERT_EQ(play("[" + aimAt(full + 2) + "]"), ScenarioRunner::kPassed);
  app->runFrames(3);
  EXPECT_FALSE(path().drawn().empty());
  setGuide("GuideClassic");
  EXPECT_FALSE(stored::guideCuePath());
  EXPECT_TRUE(path().drawn().empty());
  EXPECT_FALSE(line.enabled());
}

// The wheel's side set in the pause window moves the wheel at once, and it turns the cue where
// it now stands; the scripted finger's drags keep clear of it there.
TEST_F(CuePathTest, WheelSideChangesAtOnceFromThePauseWindow) {
  openStraight();
  SceneObject& wheel = *cue().fineTune;
  EXPECT_GT(wheel.transform().position().x, 7.f);
  tap(SceneObject::find("PauseBtn")->transform());
  runReal(2);
  tap(SceneObject::find("WheelLeft")->transform());
  app->runFrames(1);
  EXPECT_TRUE(stored::fineTuneLeft());
  EXPECT_LT(wheel.transform().position().x, -7.f);
  tap(SceneObject::find("PauseWindow")->findChild("Popup/Btn1")->transform());
  runReal(1);
  const float before = cue().cueAngle();
  const Vec2 start = screenOf(wheel.transform().position()) - Vec2{0, 50};
  Input::get().injectPointerDown(start);
  app->runFrames(3);
  for (int i = 1; i <= 10; ++i) {
    Input::get().injectPointerMove(start + Vec2{0, 10.f * float(i)});
    app->runFrames(1);
  }
  app->runFrames(8);
  Input::get().injectPointerUp(start + Vec2{0, 100});
  app->runFrames(1);
  EXPECT_NEAR(wrapped(cue().cueAngle() - before), 100 * FineTuneStrip::kDegreesPerPoint, 0.1f);
  // A scripted drag that starts at the left keeps its press off the wheel.
  const float aim = cue().cueAngle() + 20;
  ASSERT_EQ(play("[" + aimAt(aim) + "]"), ScenarioRunner::kPassed);
  EXPECT_NEAR(wrapped(cue().cueAngle() - aim), 0, 0.01f);
}

}  // namespace
}  // namespace p8
