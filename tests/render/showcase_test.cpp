// The Showcase scene end to end, headless: it builds, plays its break under the physics, and
// takes the pointer the way the game does - the interface first, then the ball under it.
#include <gtest/gtest.h>

#include "platform/app.h"
#include "platform/camera.h"
#include "platform/input.h"
#include "platform/render.h"
#include "platform/scenes.h"
#include "platform/ui.h"

namespace p8 {
void registerShowcaseScene();

namespace {

class Showcase : public ::testing::Test {
 protected:
  void SetUp() override {
    app_ = std::make_unique<App>();
    registerShowcaseScene();
    SceneManager::loadScene("Showcase");
    app_->frame();
    ASSERT_EQ(SceneManager::activeSceneName(), "Showcase");
  }
  Vec2 screenOf(const char* name) {
    SceneObject* o = SceneObject::find(name);
    EXPECT_NE(o, nullptr) << name;
    Vec3 s = Camera::main()->worldToScreenPoint(o ? o->transform().position() : Vec3{});
    return {s.x, s.y};
  }
  std::unique_ptr<App> app_;
};

TEST_F(Showcase, TheBreakScattersTheRack) {
  const Vec3 apex = SceneObject::find("1")->transform().position();
  app_->runFrames(240);  // the break comes about 1.6 s in
  const Vec3 now = SceneObject::find("1")->transform().position();
  EXPECT_GT((now - apex).length(), 0.3f);
}

TEST_F(Showcase, APressOnTheCueBallDragsItAndAButtonTakesItsPressFirst) {
  const Vec2 ball = screenOf("WhiteBall");
  EXPECT_EQ(Input::get().pick(ball), SceneObject::find("WhiteBall"))
      << "the physics ray cast picks it";
  Input::get().injectPointerDown(ball);
  app_->frame();
  for (int i = 1; i <= 20; ++i) {
    Input::get().injectPointerMove(ball + Vec2{float(i) * 4, float(i) * 3});
    app_->frame();
  }
  Input::get().injectPointerUp(ball + Vec2{80, 60});
  app_->frame();
  const Vec2 moved = screenOf("WhiteBall");
  EXPECT_GT((moved - ball).length(), 40.f) << "the ball followed the finger";

  // The pause button sits on the interface: it folds the settings card away, and the table
  // below gets nothing.
  auto* card = SceneObject::find("ShowcaseCanvas/SettingsCard");
  ASSERT_NE(card, nullptr);
  auto* group = card->getComponent<CanvasGroup>();
  ASSERT_NE(group, nullptr);
  const Vec2 pause{58, 720 - 56};
  Input::get().injectPointerDown(pause);
  app_->frame();
  EXPECT_EQ(Input::get().pressedObject(), nullptr);
  Input::get().injectPointerUp(pause);
  app_->runFrames(60);
  EXPECT_LT(group->alpha(), 0.05f);
}

TEST_F(Showcase, OffScreenFrameShowsTheTable) {
  app_->runFrames(30);
  ASSERT_TRUE(RenderSystem::get().renderToFile(testing::TempDir() + "showcase.png"));
  // The cloth's green at the table's centre (world (0, -0.8)), below the heads-up band.
  const Color c = RenderSystem::get().pixelAt({640, 360 - 0.8f * 50 - 60});
  EXPECT_GT(c.g, c.r + 0.15f);
  EXPECT_GT(c.g, c.b + 0.15f);
}

}  // namespace
}  // namespace p8
