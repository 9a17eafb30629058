// Tweens: end values, easing end points, chains, loops and killing with the target.
#include <gtest/gtest.h>

#include "platform/app.h"

namespace p8 {
namespace {

// Starts tweens on an object's transform, lets the app run frames or a span of seconds, and reads
// the transform back. A tween moves as the app's clock advances, so an expectation holds only
// after enough frames have run. The fixture uses time scale 1, which makes a tween's length equal
// to the seconds given to the app. The easing curves are checked on their own, without an app.
class Tweening : public ::testing::Test {
 protected:
  // Declared before obj: members are built in order, so the app exists when the object is created.
  App app{[] { AppOptions o; o.timeScale = 1.f; return o; }()};
  SceneObject& obj = SceneObject::create("obj");
};

TEST(Easing, EveryCurveStartsAtZeroAndEndsAtOne) {
  // This walk needs consecutive enum values with Linear first and InOutBounce last; a curve added
  // after that is not covered.
  for (int e = static_cast<int>(Ease::Linear); e <= static_cast<int>(Ease::InOutBounce); ++e) {
    EXPECT_FLOAT_EQ(evaluateEase(static_cast<Ease>(e), 0.f), 0.f) << e;
    EXPECT_FLOAT_EQ(evaluateEase(static_cast<Ease>(e), 1.f), 1.f) << e;
  }
  // Out-quad at 0.5 is 1 - 0.5 * 0.5 = 0.75, and in-quad is 0.5 * 0.5 = 0.25.
  EXPECT_FLOAT_EQ(evaluateEase(Ease::OutQuad, 0.5f), 0.75f);
  EXPECT_FLOAT_EQ(evaluateEase(Ease::InQuad, 0.5f), 0.25f);
  EXPECT_GT(evaluateEase(Ease::OutBack, 0.7f), 1.f);  // overshoots
  EXPECT_EQ(easeByName("OutBack"), Ease::OutBack);
  EXPECT_EQ(easeByName("easeInOutSine"), Ease::InOutSine);
  EXPECT_EQ(easeByName("in-expo"), Ease::InExpo);
  EXPECT_EQ(easeByName("whatever"), Ease::OutQuad);
}

TEST_F(Tweening, ReachesItsEndValueAndDefaultsToOutQuad) {
  auto& t = obj.transform();
  tween::moveTo(t, {4, 0, 0}, 1.f);
  app.runSeconds(0.5);
  EXPECT_NEAR(t.position().x, 4 * 0.75f, 0.15f);  // out-quad at half time
  app.runSeconds(0.6);
  EXPECT_FLOAT_EQ(t.position().x, 4.f);
}

TEST_F(Tweening, ThenChainsReadTheValueLeftBefore) {
  auto& t = obj.transform();
  std::vector<int> order;
  // A 0.2 s move, a 0.1 s delay and a 0.2 s scaling make 0.5 s, well inside the one second run.
  tween::localMoveX(t, 2.f, 0.2f).setEase(Ease::Linear).then([&] {
    order.push_back(1);
    tween::scaleTo(t, 3.f, 0.2f).setDelay(0.1f).then([&] { order.push_back(2); });
  });
  app.runSeconds(1);
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_FLOAT_EQ(t.localPosition().x, 2.f);
  EXPECT_FLOAT_EQ(t.localScale().y, 3.f);
}

TEST_F(Tweening, DelayHoldsTheStartValue) {
  auto& t = obj.transform();
  tween::localMoveY(t, 5.f, 0.5f).setDelay(0.5f);
  app.runSeconds(0.4);
  t.setLocalPosition({0, 1, 0});  // moved before the tween starts: it starts from here
  // At 0.75 s the tween is halfway: out-quad from 1 to 5 gives about 1 + 4 * 0.75 = 4.
  app.runSeconds(0.35);
  EXPECT_GT(t.localPosition().y, 1.f);
  EXPECT_LT(t.localPosition().y, 5.f);
  app.runSeconds(1);
  EXPECT_FLOAT_EQ(t.localPosition().y, 5.f);
}

TEST_F(Tweening, YoyoLoopsForeverWithoutCompleting) {
  auto& t = obj.transform();
  bool done = false;
  tween::localMoveX(t, 1.f, 0.5f).setEase(Ease::Linear).setLoops(-1, Loop::Yoyo).then([&] { done = true; });
  float maxX = 0, minAfter = 1;
  for (int i = 0; i < 120; ++i) {
    app.frame();
    maxX = std::max(maxX, t.localPosition().x);
    // The 120 frames hold four legs of 30; skipping the first 41 keeps the low values of the first
    // rise out of the minimum.
    if (i > 40) minAfter = std::min(minAfter, t.localPosition().x);
  }
  EXPECT_FALSE(done);
  EXPECT_GT(maxX, 0.95f);
  EXPECT_LT(minAfter, 0.05f);  // came back
}

TEST_F(Tweening, KilledWithItsTargetAndByHand) {
  auto& t = obj.transform();
  bool called = false;
  tween::moveTo(t, {1, 1, 0}, 1.f).then([&] { called = true; });
  app.frame();
  destroy(obj);
  app.runSeconds(2);
  EXPECT_FALSE(called);
  EXPECT_EQ(app.tweens().count(), 0u);

  auto& o2 = SceneObject::create("o2");
  bool c2 = false;
  Tween tw = tween::scaleTo(o2.transform(), 2.f, 1.f).then([&] { c2 = true; });
  tw.kill(true);  // complete: end value and callback
  EXPECT_FLOAT_EQ(o2.transform().localScale().x, 2.f);
  EXPECT_TRUE(c2);
  EXPECT_FALSE(tw.isActive());
}

TEST_F(Tweening, ShakesReturnHomeAndJumpsLand) {
  auto& t = obj.transform();
  t.setLocalPosition({1, 1, 0});
  float maxDev = 0;
  tween::shakePosition(t, 0.5f, {0.3f, 0.3f, 0}, 20);
  for (int i = 0; i < 40; ++i) {
    app.frame();
    maxDev = std::max(maxDev, (t.localPosition() - Vec3{1, 1, 0}).length());
  }
  EXPECT_GT(maxDev, 0.05f);
  // Each axis stays within 0.3, so the diagonal is at most 0.3 * sqrt(2), about 0.424; 1.42 rounds
  // the root up.
  EXPECT_LE(maxDev, 0.3f * 1.42f);
  EXPECT_EQ(t.localPosition(), (Vec3{1, 1, 0}));

  float peak = 0;
  tween::jump(t, {3, 1, 0}, 0.5f, 1, 0.5f);
  for (int i = 0; i < 40; ++i) {
    app.frame();
    peak = std::max(peak, t.position().y);
  }
  EXPECT_NEAR(peak, 1.5f, 0.05f);
  EXPECT_FLOAT_EQ(t.position().x, 3.f);
  EXPECT_FLOAT_EQ(t.position().y, 1.f);
}

TEST_F(Tweening, UnscaledTweensRunWhileGameTimeStands) {
  auto& t = obj.transform();
  Time::setTimeScale(0);
  tween::localMoveX(t, 1.f, 0.2f).setUnscaled();
  tween::localMoveY(t, 1.f, 0.2f);
  app.runSeconds(0.5);
  EXPECT_FLOAT_EQ(t.localPosition().x, 1.f);
  EXPECT_FLOAT_EQ(t.localPosition().y, 0.f);
}

}  // namespace
}  // namespace p8
