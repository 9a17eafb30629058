// Every scene change of the game through the real scenes on the headless loop, each timed on
// both clocks against its waits (real time) and covers (game time, at time scale 2); Restart
// in the tutorial plays the tutorial again; the win and lose windows ask for an interstitial;
// and a run from the splash to a level and back home changes scenes in order.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "menu/menu_manager.h"
#include "menu/play_window.h"
#include "platform/ads.h"
#include "platform/ui_graphic.h"
#include "scenes/run_services.h"
#include "shell/ad_manager.h"
#include "shell/sound_manager.h"
#include "shell/stored_keys.h"
#include "shell_fixture.h"

namespace p8 {
namespace {

class SceneFlowTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    registerGameScenes();
    createRunServices();
    app->frame();
  }

  MenuManager& openMenu() {
    SceneManager::loadScene("MenuScene");
    app->frame();
    app->frame();
    EXPECT_NE(MenuManager::instance, nullptr);
    runReal(3);  // the opening animation and the reveal
    return *MenuManager::instance;
  }
  GameController& openLevel(int level) {
    stored::markTutorialStarted();
    GlobalVariable::gameLevel = level;
    GlobalVariable::reachedLevel = stored::reachLevel();
    SceneManager::loadScene("GameScene");
    app->frame();
    app->frame();
    EXPECT_NE(GameController::instance, nullptr);
    runReal(2);
    return *GameController::instance;
  }
  GameController& openTutorial() {
    SceneManager::loadScene("GameScene");
    app->frame();
    app->frame();
    EXPECT_NE(GameController::instance, nullptr);
    EXPECT_TRUE(GameController::instance->state.firstGameRun);
    runReal(2);
    return *GameController::instance;
  }

  // Checks a measured change against the sequence's real-time waits and game-time tweens, to
  // the frame: a tween started by a deferred action takes its first step in that same frame,
  // so it can end up to one frame early, and a wait and a tween can each end a frame late.
  static void expectTiming(const char* row, const Change& c, double realWaits, double gameTweens) {
    const double expected = realWaits + gameTweens / 2;
    std::printf("scene change %-34s -> %-10s at %.3f s real (%.3f s game); sequence %.3f s real\n",
                row, c.to.c_str(), c.real, c.game, expected);
    EXPECT_GE(c.real, expected - kFrame - 1e-6) << row;
    EXPECT_LE(c.real, expected + 4 * kFrame) << row;
  }
};

TEST_F(SceneFlowTest, MenuRowsLoadTheGameSceneAfterTheirWaitsAndCovers) {
  {
    SCOPED_TRACE("Play on a first run");
    MenuManager& mm = openMenu();
    ASSERT_TRUE(stored::isFirstRun());
    mm.menuBtn("PLayBtn");
    const Change c = runUntilScene("GameScene");
    expectTiming("PLayBtn, first run", c, 0.3, 0);
    ASSERT_NE(GameController::instance, nullptr);
    app->frame();
    EXPECT_TRUE(GameController::instance->state.firstGameRun) << "the tutorial";
    EXPECT_FALSE(GameController::instance->state.levelFailed);
  }
  {
    SCOPED_TRACE("start button of the play window");
    MenuManager& mm = openMenu();
    ASSERT_FALSE(stored::isFirstRun());
    ASSERT_NE(mm.playWindow, nullptr);
    mm.playWindow->show(1, 1);
    runReal(1.5);
    mm.playWindow->hide(true);
    const Change c = runUntilScene("GameScene");
    expectTiming("play window start (hide(true))", c, 0, 0.5 + 0.7 + 0.25);
    app->frame();
    ASSERT_NE(GameController::instance, nullptr);
    EXPECT_EQ(GameController::instance->state.levelNumber, 1);
    EXPECT_EQ(GlobalVariable::gameLevel, 1);
  }
  {
    SCOPED_TRACE("StartGameBtn");
    GlobalVariable::gameLevel = 2;
    MenuManager& mm = openMenu();
    Image* cover = mm.fade;
    ASSERT_NE(cover, nullptr);
    mm.menuBtn("StartGameBtn");
    runReal(0.79);
    EXPECT_FLOAT_EQ(cover->alpha(), 0.f) << "nothing visible for 0.8 s";
    const Change c = runUntilScene("GameScene");
    expectTiming("StartGameBtn", c, 0.8 - 0.79, 0.25);
    app->frame();
    ASSERT_NE(GameController::instance, nullptr);
    EXPECT_EQ(GameController::instance->state.levelNumber, 2);
  }
}

TEST_F(SceneFlowTest, GameRowsLeaveAfterTheOpenWindowClosesAndTheCoverFades) {
  struct Row {
    const char* name;
    const char* window;  // open before the button
    const char* button;
    bool tutorial;
    const char* to;
    double realWaits, gameTweens;
  };
  const Row rows[] = {
      {"HomeBtn", "LoseWindow", "HomeBtn", false, "MenuScene", 0.5, 0.25},
      {"RestartBtn", "LoseWindow", "RestartBtn", false, "GameScene", 0.5, 0.25},
      {"NextBtn after a won level", "WinWindow", "NextBtn", false, "MenuScene", 0, 0.25 + 1.5},
      {"NextBtn after the tutorial", "WinWindow", "NextBtn", true, "MenuScene", 0.5, 0.25},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    PlayerPrefs::deleteAll();
    GlobalVariable::gameIsWin = false;
    GameController& gc = r.tutorial ? openTutorial() : openLevel(3);
    gc.showWindow(r.window);
    runReal(1.2);
    gc.gameBtn(r.button);
    const Change c = runUntilScene(r.to);
    expectTiming(r.name, c, r.realWaits, r.gameTweens);
    EXPECT_EQ(GlobalVariable::gameIsWin, std::string(r.button) == "NextBtn");
    if (std::string(r.to) == "GameScene") {
      app->frame();
      ASSERT_NE(GameController::instance, nullptr);
      EXPECT_EQ(GameController::instance->state.levelNumber, 3) << "the same level again";
    }
  }
}

TEST_F(SceneFlowTest, RestartInTheTutorialPlaysTheTutorialAgain) {
  GameController& first = openTutorial();
  ASSERT_FALSE(stored::isFirstRun()) << "the tutorial counts as started";
  first.showWindow("LoseWindow");
  runReal(1.2);
  first.gameBtn("RestartBtn");
  ASSERT_EQ(runUntilScene("GameScene").to, "GameScene");
  app->frame();
  GameController* again = GameController::instance;
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(again->state.firstGameRun);
  EXPECT_FALSE(again->state.levelFailed);
  ASSERT_TRUE(again->levelData.has_value());
  EXPECT_TRUE(again->tableObject[9]->activeSelf()) << "the tutorial's table";
  runReal(2);
  EXPECT_EQ(SceneManager::activeSceneName(), "GameScene");
  EXPECT_EQ(again->getActiveWindow(), "Empty") << "no LEVEL FAILED";
  // A Restart of a numbered level after it stays a numbered level.
  EXPECT_FALSE(GlobalVariable::replayTutorial);
}

TEST_F(SceneFlowTest, WinAndLoseWindowsAskForAnInterstitial) {
  HouseAds* house = app->system<AdService>().house();
  ASSERT_NE(house, nullptr);
  ASSERT_NE(AdManager::instance, nullptr);
  GameController& gc = openLevel(2);
  EXPECT_EQ(house->shownCount(), 0);
  gc.showWindow("LoseWindow");
  EXPECT_EQ(house->shownCount(), 1);
  app->frame();
  app->frame();
  EXPECT_EQ(house->card(), nullptr) << "headless: closed by itself";
  gc.gameBtn("RestartBtn");
  ASSERT_EQ(runUntilScene("GameScene").to, "GameScene");
  runReal(2);
  GameController::instance->showWindow("WinWindow");
  EXPECT_EQ(house->shownCount(), 2) << "the second request of the run shows too";
  EXPECT_EQ(Time::timeScale(), 2.f);
}

// The game scene opened first, with no service made before it: it makes the sound service in
// the same frame as its own controller, whose set-up runs first.
class FirstSceneTest : public ShellTest {};

TEST_F(FirstSceneTest, FreshStoreVolumesReachTheFirstStartSound) {
  registerGameScenes();
  ASSERT_EQ(SoundManager::instance, nullptr);
  SceneManager::loadScene("GameScene");
  app->frame();
  app->frame();
  ASSERT_NE(GameController::instance, nullptr);
  EXPECT_FLOAT_EQ(stored::soundVolume(), 1.f);
  auto* start = GameController::instance->getComponent<AudioSource>();
  ASSERT_NE(start, nullptr);
  EXPECT_FLOAT_EQ(start->volume(), 1.f);
}

TEST_F(SceneFlowTest, RunFromTheSplashToALevelAndBackHomeChangesScenesInOrder) {
  std::vector<std::string> order;
  app->scenes().onLoaded.push_back([&order](const std::string& s) { order.push_back(s); });
  SceneManager::loadScene("SplashScene");
  ASSERT_EQ(runUntilScene("MenuScene").to, "MenuScene");
  runReal(3);
  ASSERT_NE(MenuManager::instance, nullptr);
  MenuManager::instance->menuBtn("PLayBtn");
  ASSERT_EQ(runUntilScene("GameScene").to, "GameScene");
  runReal(2);
  ASSERT_NE(GameController::instance, nullptr);
  GameController::instance->gameBtn("HomeBtn");
  ASSERT_EQ(runUntilScene("MenuScene").to, "MenuScene");
  EXPECT_EQ(order,
            (std::vector<std::string>{"SplashScene", "MenuScene", "GameScene", "MenuScene"}));
  // The services outlived every scene: one of each.
  for (const char* name : {"SoundManager", "AdManager", "ScreenCapt", "ScreenEffects"}) {
    int n = 0;
    for (auto& o : app->objects())
      if (!o->isDestroyed() && o->name() == name) ++n;
    EXPECT_EQ(n, 1) << name;
  }
}

}  // namespace
}  // namespace p8
