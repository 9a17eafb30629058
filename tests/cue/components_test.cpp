// The tutorial's timing and angle band, and the small components of the cue display, each on
// a few objects of its own on the headless loop.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "cue/call_pocket_button_controller.h"
#include "cue/cue_hide_set_color.h"
#include "cue/cue_spin_controller.h"
#include "cue/follow_mouse.h"
#include "cue/lock_hand_rotation.h"
#include "cue/tutorial_an.h"
#include "platform/app.h"
#include "platform/camera.h"
#include "platform/input.h"
#include "platform/sprite.h"
#include "platform/time.h"

namespace p8 {
namespace {

class CueComponentsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app.reset();
    AppOptions o;
    o.mode = RunMode::Headless;
    app = std::make_unique<App>(o);
  }
  void TearDown() override { app.reset(); }

  // A tutorial controller watching `cue`, with its window closed.
  tutorialAn& tutorial(SceneObject& cue) {
    SceneObject& w = SceneObject::create("TutWindow");
    w.setActive(false);
    SceneObject& host = SceneObject::create("Tutorial");
    auto& t = host.addComponent<tutorialAn>();
    t.cue = &cue;
    t.tutWindow = &w;
    t.TutHand = &SceneObject::create("TutHand");
    t.TutHand2 = &SceneObject::create("TutHand2");
    t.TutHand2->setActive(false);
    return t;
  }

  std::unique_ptr<App> app;
};

TEST_F(CueComponentsTest, AimingPopupOpensAfterTwoRealSecondsWhateverTheTimeScale) {
  for (float scale : {0.5f, 2.f}) {
    SCOPED_TRACE(scale);
    SetUp();
    Time::setTimeScale(scale);
    SceneObject& cue = SceneObject::create("Cue");
    tutorialAn& t = tutorial(cue);
    app->runSeconds(1.9);
    EXPECT_FALSE(t.tutWindow->activeSelf());
    app->runSeconds(0.2);
    EXPECT_TRUE(t.tutWindow->activeSelf());
    EXPECT_FALSE(t.TutHand2->activeSelf()) << "the first popup is the aiming one";
  }
}

// z of the cue's rotation quaternion is sin(angle / 2): the band 0.39..0.41 is 45.9 to 48.4
// degrees, both ends included.
TEST_F(CueComponentsTest, PowerPopupOpensOnceInsideTheAngleBand) {
  struct Case {
    float degrees;
    bool opens;
  };
  const float low = 2 * std::asin(0.39f) * kRad2Deg, high = 2 * std::asin(0.41f) * kRad2Deg;
  const Case cases[] = {{low - 0.05f, false},  {low + 0.01f, true},   {47.f, true},
                        {high - 0.001f, true}, {high + 0.05f, false}, {-47.f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.degrees);
    SetUp();
    SceneObject& cue = SceneObject::create("Cue");
    tutorialAn& t = tutorial(cue);
    app->runFrames(1);
    cue.transform().setEulerAngles({0, 0, c.degrees});
    app->runFrames(1);
    EXPECT_EQ(t.tutIsComplete, c.opens);
    EXPECT_EQ(t.tutWindow->activeSelf(), c.opens);
    if (!c.opens) continue;
    EXPECT_TRUE(t.TutHand2->activeSelf());
    EXPECT_FALSE(t.TutHand->activeSelf());
    // Closed and turned through the band again: no second popup.
    t.showTutWindow(1);
    app->runFrames(1);
    cue.transform().setEulerAngles({0, 0, 0});
    app->runFrames(1);
    cue.transform().setEulerAngles({0, 0, 47});
    app->runFrames(1);
    EXPECT_FALSE(t.tutWindow->activeSelf());
  }
}

// Opened in the level's first second and kept open past it, the spin panel still closes back
// onto the icon's resting place and size.
TEST_F(CueComponentsTest, SpinPanelOpenedEarlyClosesBackOntoTheIcon) {
  SceneObject& host = SceneObject::create("CueSpin");
  auto& c = host.addComponent<CueSpinController>();
  c.cueSpinBallBig = &SceneObject::create("cueSpinBallBig");
  c.cueSpinBall = &SceneObject::create("cueSpinBall");
  for (SceneObject* o : {c.cueSpinBallBig, c.cueSpinBall}) {
    o->transform().setPosition({-8, 4, -2});
    o->transform().setLocalScale({0.3f, 0.3f, 1});
  }
  app->runSeconds(0.1);
  c.show();
  app->runSeconds(1.5);
  c.hide();
  app->runSeconds(0.5);
  for (SceneObject* o : {c.cueSpinBallBig, c.cueSpinBall}) {
    SCOPED_TRACE(o->name());
    EXPECT_NEAR(o->transform().position().x, -8, 1e-4);
    EXPECT_NEAR(o->transform().position().y, 4, 1e-4);
    EXPECT_NEAR(o->transform().localScale().x, 0.3f, 1e-4);
  }
}

TEST_F(CueComponentsTest, SmallDisplayComponents) {
  // An object that keeps its world rotation while its parent turns.
  SceneObject& parent = SceneObject::create("Parent");
  parent.transform().setEulerAngles({0, 0, 30});
  SceneObject& hand = SceneObject::create("Hand", &parent);
  hand.addComponent<lockHandRotation>();
  // A sprite in the camera's background colour.
  SceneObject& camObj = SceneObject::create("Main Camera");
  camObj.setTag("MainCamera");
  camObj.addComponent<Camera>().setBackgroundColor({0.2f, 0.3f, 0.4f, 0.5f});
  SceneObject& hide = SceneObject::create("CueHide");
  auto& hideSprite = hide.addComponent<SpriteDrawer>(nullptr);
  hide.addComponent<CueHideSetColor>();
  // A pointer image in screen space.
  SceneObject& pointer = SceneObject::create("Pointer");
  pointer.transform().setPosition({0, 0, 3});
  pointer.addComponent<FollowMouse>();
  // Three pocket markers, one of them touched.
  std::vector<SpriteDrawer*> marks;
  for (int i = 0; i < 3; ++i) {
    SceneObject& m = SceneObject::create("Mark");
    m.setTag("callPocket");
    marks.push_back(&m.addComponent<SpriteDrawer>(nullptr));
  }
  SceneObject& called = SceneObject::create("Called");
  called.setActive(false);
  SceneObject& button = SceneObject::create("PocketButton");
  auto& pocket = button.addComponent<CallPocketButtonController>();
  pocket.calledPocket = &called;

  Input::get().injectPointerMove({100, 200}, false);
  app->runFrames(2);
  const Quat q = hand.transform().rotation();
  EXPECT_NEAR(std::fabs(q.w), 1.f, 1e-6f);
  const Color c = hideSprite.color();
  EXPECT_FLOAT_EQ(c.r, 0.2f);
  EXPECT_FLOAT_EQ(c.b, 0.4f);
  EXPECT_FLOAT_EQ(c.a, 1.f);
  EXPECT_FLOAT_EQ(pointer.transform().position().x, 100.f);
  EXPECT_FLOAT_EQ(pointer.transform().position().y, 200.f);
  EXPECT_FLOAT_EQ(pointer.transform().position().z, 3.f);

  ASSERT_EQ(pocket.callPockets.size(), 3u);
  pocket.onPointerDown();
  EXPECT_TRUE(called.activeSelf());
  for (SpriteDrawer* m : marks) {
    EXPECT_FALSE(m->object().activeSelf());
    EXPECT_FLOAT_EQ(m->color().a, 0.f);
  }
}

}  // namespace
}  // namespace p8
