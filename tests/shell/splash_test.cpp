// The timed splash on the headless loop: its waits and tweens in game time, the menu no sooner
// than the full bar and later when the load is slow, "Win" = 0 on every start, and the
// splash's two entry points.
#include <gtest/gtest.h>

#include "platform/animator.h"
#include "platform/services.h"
#include "platform/ui_graphic.h"
#include "platform/ui_text.h"
#include "scenes/splash_scene.h"
#include "shell/loading_main_menu.h"
#include "shell/splash_manager.h"
#include "shell_fixture.h"

namespace p8 {
namespace {

class SplashTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    registerSplashScene();
    SceneManager::registerScene("MenuScene", [] { SceneObject::create("MenuStandIn"); });
    SceneManager::registerScene("GameScene", [] { SceneObject::create("GameStandIn"); });
  }
  SplashManager& openSplash() {
    SceneManager::loadScene("SplashScene");
    app->frame();  // built at the end of this frame; it starts in the next
    auto* o = SceneObject::find("SplashManager");
    EXPECT_NE(o, nullptr);
    return *o->getComponent<SplashManager>();
  }
};

TEST_F(SplashTest, MenuComesAfterTheFullBarAndNoSooner) {
  openSplash();
  const Change c = runUntilScene("MenuScene");
  ASSERT_EQ(c.to, "MenuScene");
  // 1 + 1.3 + 8 + 0.5 + 0.1 s of game time; the menu is activated within the next frames.
  EXPECT_GE(c.game, 10.9);
  EXPECT_LT(c.game, 10.9 + 4 * 2 * kFrame);
  EXPECT_NEAR(c.real, 10.9 / 2, 4 * kFrame) << "about 5.5 s of real time at time scale 2";
  EXPECT_EQ(Application::targetFrameRate(), 60);
}

TEST_F(SplashTest, SlowLoadKeepsTheCoveredSplashUntilItIsReady) {
  // Preparing takes about 20 s of game time (600 frames) instead of a few frames.
  app->scenes().asyncProgressPerFrame = 0.9f / 600;
  SplashManager& s = openSplash();
  const Change c = runUntilScene("MenuScene", 60);
  ASSERT_EQ(c.to, "MenuScene");
  EXPECT_GT(c.game, 19.5);
  EXPECT_LT(c.game, 20.5);
  (void)s;
}

TEST_F(SplashTest, PictureBarAndCaptionFollowGameTime) {
  SplashManager& s = openSplash();
  Image& fade = *s.Fade;
  Image& fill = *s.Fill;
  Text& caption = *s.loadingTxt;
  const float startFill = fill.fillAmount();
  ASSERT_LT(startFill, 1.f);
  runGame(0.9);
  EXPECT_FLOAT_EQ(fade.alpha(), 1.f) << "covered for the first second";
  EXPECT_FLOAT_EQ(caption.alpha(), 1.f);
  runGame(1.3);  // 2.2 s
  EXPECT_FLOAT_EQ(fill.fillAmount(), startFill) << "the bar waits until 2.3 s";
  runGame(1.0);  // 3.2 s: the reveal is over
  EXPECT_FLOAT_EQ(fade.alpha(), 0.f);
  // The caption blinks, 2 s a cycle, while the bar fills.
  float low = 1, high = 0;
  for (int i = 0; i < 50; ++i) {
    runGame(0.1);
    low = std::min(low, caption.alpha());
    high = std::max(high, caption.alpha());
  }
  EXPECT_LT(low, 0.1f);
  EXPECT_GT(high, 0.9f);
  EXPECT_GT(fill.fillAmount(), startFill);
  EXPECT_LT(fill.fillAmount(), 1.f);
  runGame(10.35 - 8.2);  // the bar is full at 10.3 s, the cover is coming back
  EXPECT_FLOAT_EQ(fill.fillAmount(), 1.f);
  EXPECT_GT(fade.alpha(), 0.f);
  EXPECT_LT(fade.alpha(), 1.f);
  EXPECT_EQ(SceneManager::activeSceneName(), "SplashScene");
}

TEST_F(SplashTest, StoresWinZeroOnEveryStart) {
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start);
    PlayerPrefs::setInt("Win", 5);
    openSplash();
    runGame(10.7);
    EXPECT_EQ(PlayerPrefs::getInt("Win"), 5) << "written when the cover is back";
    runGame(0.2);
    EXPECT_TRUE(PlayerPrefs::hasKey("Win"));
    EXPECT_EQ(PlayerPrefs::getInt("Win", -1), 0);
    ASSERT_EQ(runUntilScene("MenuScene").to, "MenuScene");
  }
}

TEST_F(SplashTest, EntryPointsFadeTheCoverAndLoadTheGame) {
  SplashManager& s = openSplash();
  runGame(3.5);
  ASSERT_NE(loadingMainMenu::Instance, nullptr);
  ASSERT_FLOAT_EQ(s.Fade->alpha(), 0.f);
  loadingMainMenu::Instance->fadeAnim();
  EXPECT_EQ(loadingMainMenu::Instance->Fade_anim->state(), "fadein");
  runGame(SplashManager::kCover + 0.1);
  EXPECT_FLOAT_EQ(s.Fade->alpha(), 1.f);
  invoke(*loadingMainMenu::Instance, "LoadingGamePlay", 0.f);
  EXPECT_EQ(runUntilScene("GameScene", 1).to, "GameScene");
  EXPECT_EQ(loadingMainMenu::Instance, nullptr);
}

}  // namespace
}  // namespace p8
