// The level play controller driven through the real game scene on the headless loop: the
// countdown, lives and toasts, the star bar, the windows, the leave buttons with their store
// writes, the first run, and bad level data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

#include "platform/app.h"
#include "platform/audio.h"
#include "platform/mesh.h"
#include "platform/resources.h"
#include "platform/scenes.h"
#include "platform/sprite.h"
#include "platform/store.h"
#include "platform/ui_canvas.h"
#include "platform/ui_text.h"
#include "platform/ui_widgets.h"
#include "play/game_controller.h"
#include "play/global_variable.h"
#include "play/notfication_manager.h"
#include "play/stored_keys.h"
#include "scenes/game_scene.h"
#include "shell/sound_manager.h"

namespace p8 {
namespace {

namespace fs = std::filesystem;

struct LevelSpec {
  int lives = 5;
  int table = 0;
  float time = 120;
  int balls = 3;
};

class GameSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PlayerPrefs::open(Store::kMemoryPath);
    GlobalVariable::gameLevel = 0;
    GlobalVariable::reachedLevel = 0;
    GlobalVariable::gameIsWin = false;
    GameController::levelFileOverride.reset();
    AppOptions o;
    o.mode = RunMode::Headless;
    app = std::make_unique<App>(o);
    Resources::setDataDir(P8_SOURCE_DATA_DIR);
    AudioSystem::get();
    registerGameScene();
    dir = fs::temp_directory_path() / ("p8_game_" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override {
    app.reset();
    GameController::levelFileOverride.reset();
    PlayerPrefs::close();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  std::string writeLevel(const LevelSpec& s, const std::string& name = "level.json") {
    std::string balls = "[", nums = "[";
    for (int i = 0; i < s.balls; ++i) {
      balls += (i ? "," : "") + std::to_string(i);
      nums += (i ? "," : "") + std::to_string(i == s.balls - 1 ? 8 : (i < 7 ? i + 1 : i + 2));
    }
    char buf[512];
    std::snprintf(buf, sizeof buf,
                  R"({"remainingLives":%d,"tableMeshNumb":%d,"tableNumber":0,"Time":%g,)"
                  R"("totalBalls":%d,"hasTriangle":false,"ballPos":%s],"ballNumb":%s]})",
                  s.lives, s.table, static_cast<double>(s.time), s.balls, balls.c_str(),
                  nums.c_str());
    const fs::path p = dir / name;
    std::ofstream(p) << buf;
    return p.string();
  }

  // Opens the game scene on a level made from spec (the tutorial already played).
  GameController& play(const LevelSpec& s, int number = 4) {
    stored::markTutorialStarted();
    GlobalVariable::gameLevel = number;
    GameController::levelFileOverride = writeLevel(s);
    return open();
  }
  GameController& open() {
    SceneManager::loadScene("GameScene");
    app->runFrames(2);  // build, then start
    EXPECT_NE(GameController::instance, nullptr);
    return *GameController::instance;
  }
  // Game time runs at the project's time scale of 2.
  void runGame(double gameSeconds) { app->runSeconds(gameSeconds / Time::timeScale()); }
  void runReal(double seconds) { app->runSeconds(seconds); }

  static bool open(const GameController& gc, int w) { return gc.window[w]->activeSelf(); }

  // Toast clones under the toast parent, newest last.
  static std::vector<std::string> toasts(const GameController& gc) {
    std::vector<std::string> out;
    for (int i = 0; i < gc.parent->childCount(); ++i) {
      SceneObject* c = gc.parent->child(i) ? &gc.parent->child(i)->object() : nullptr;
      if (!c || !c->activeSelf()) continue;
      if (auto* t = c->getComponent<NotficationManager>(); t && t->Message)
        out.push_back(t->Message->text());
    }
    return out;
  }

  void registerMenuStandIn() {
    SceneManager::registerScene("MenuScene", [] { SceneObject::create("MenuStandIn"); });
  }

  std::unique_ptr<App> app;
  fs::path dir;
};

TEST_F(GameSceneTest, CountdownTicksEveryTwoGameSecondsAndWarnsAtTen) {
  struct Case {
    float time;
    bool ticks;
    bool warnAtFirstTick;
  };
  for (Case c : {Case{0, false, false}, Case{12, true, false},
                 Case{10, true, true}, Case{7.5f, true, true}}) {
    SCOPED_TRACE(c.time);
    GameController& gc = play({5, 0, c.time, 3});
    const std::string shown = gc.timerTxt->text();
    EXPECT_EQ(gc.timerIscounting, c.ticks);
    EXPECT_EQ(gc.timeIsRuningOut, c.warnAtFirstTick);
    runGame(1.9);
    EXPECT_EQ(gc.timerTxt->text(), shown) << "the display changes only when a tick ends";
    runGame(0.2);
    if (c.ticks) {
      EXPECT_FLOAT_EQ(gc.timeRemaining, c.time - 1);
      EXPECT_EQ(gc.timerTxt->text(), formatCountdown(c.time - 1));
    } else {
      EXPECT_EQ(gc.timerTxt->text(), shown);
      EXPECT_FALSE(gc.gameOver);
    }
  }
}

TEST_F(GameSceneTest, WarningStartsWithTheTickThatBeginsAtTenSeconds) {
  GameController& gc = play({5, 0, 12, 3});
  runGame(2.1);  // 11 left, the tick for 11 -> 10 has begun with 11 left
  EXPECT_FALSE(gc.timeIsRuningOut);
  runGame(2.0);  // 10 left: the next tick begins with 10 left
  EXPECT_FLOAT_EQ(gc.timeRemaining, 10);
  EXPECT_TRUE(gc.timeIsRuningOut);
  EXPECT_TRUE(SoundManager::instance->isPlaying(2));
}

TEST_F(GameSceneTest, TimeOutLosesTheLevel) {
  GameController& gc = play({5, 0, 2, 3});
  runGame(4.1);
  EXPECT_TRUE(gc.gameOver);
  EXPECT_TRUE(gc.pauseTime);
  EXPECT_EQ(gc.timerTxt->text(), "00:00");
  EXPECT_FALSE(SoundManager::instance->isPlaying(2));
  runReal(1.1);  // the lose window itself shows 1 s of real time after the loss
  EXPECT_EQ(gc.getActiveWindow(), "LoseWindow");
  runGame(10);
  EXPECT_FLOAT_EQ(gc.timeRemaining, 0) << "no tick after the end";
}

TEST_F(GameSceneTest, LevelOpensWithAZeroToastAndAPulsingLivesIcon) {
  GameController& gc = play({3, 0, 60, 3});
  EXPECT_EQ(toasts(gc), std::vector<std::string>{"0"});
  EXPECT_EQ(gc.remainingLivesTxt->text(), "3");
  float peak = 0;
  for (int i = 0; i < 30; ++i) {
    runGame(0.05);
    peak = std::max(peak, gc.remainingLivesIcon->localScale().x);
  }
  EXPECT_NEAR(peak, 3.f, 0.05f) << "grows to 3";
  runGame(0.5);
  EXPECT_NEAR(gc.remainingLivesIcon->localScale().x, 1.f, 1e-3f) << "and back to 1";
  runGame(2.0);
  EXPECT_TRUE(toasts(gc).empty()) << "a toast rises and is destroyed";
}

TEST_F(GameSceneTest, LivesGoBelowZero) {
  GameController& gc = play({1, 0, 60, 3});
  gc.setRaminingLives(-2);
  gc.setRaminingLives(-2);
  EXPECT_EQ(gc.remainingLives, -3);
  EXPECT_EQ(gc.remainingLivesTxt->text(), "-3");
  EXPECT_EQ(toasts(gc), (std::vector<std::string>{"0", "-2", "-2"}));
}

TEST_F(GameSceneTest, StarsFollowThe32BitFillSums) {
  struct Case {
    int balls;
    std::vector<int> starsAfterPot;
  };
  const Case cases[] = {
      {1, {3}},
      {4, {1, 1, 2, 3}},
      {5, {0, 1, 2, 2, 3}},
      {10, {0, 0, 1, 1, 1, 2, 2, 3, 3, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.balls);
    PlayerPrefs::deleteAll();
    GameController& gc = play({5, 0, 600, c.balls});
    EXPECT_FLOAT_EQ(gc.percentage, 1.f / c.balls);
    for (std::size_t i = 0; i < c.starsAfterPot.size(); ++i) {
      gc.setPotedBalls(1);
      gc.setFillStars();
      runReal(1.25);  // first check after 1.1 s, the others 0.1 s later
      EXPECT_EQ(gc.starsCount, c.starsAfterPot[i]) << "after pot " << i + 1;
      EXPECT_EQ(PlayerPrefs::getInt("PlayedLevel1", -1), gc.starsCount > 0 ? 1 : -1);
    }
    EXPECT_EQ(gc.ballsTxt->text(), std::to_string(c.balls) + "/" + std::to_string(c.balls));
    runReal(1.5);
    for (Image* slot : gc.Stars) EXPECT_EQ(slot->sprite(), gc.WinStar);
  }
}

TEST_F(GameSceneTest, NextStoresTheReachedLevelOnlyFromTheReachedLevel) {
  struct Case {
    const char* name;
    bool tutorial;
    int level, reached, storedBefore, storedAfter;
  };
  const Case cases[] = {
      {"reached level won", false, 4, 4, 4, 5},
      {"earlier level won", false, 3, 4, 4, 4},
      {"tutorial won", true, 0, 1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerPrefs::deleteAll();
    registerMenuStandIn();
    GlobalVariable::gameIsWin = false;
    PlayerPrefs::setInt("ReachLevel", c.storedBefore);
    GameController* gc = nullptr;
    if (c.tutorial) {
      GlobalVariable::gameLevel = c.level;
      GameController::levelFileOverride.reset();
      gc = &open();
      EXPECT_TRUE(gc->firstGameRun);
    } else {
      gc = &play({5, 0, 600, 3}, c.level);
    }
    GlobalVariable::reachedLevel = c.reached;
    gc->showWindow("WinWindow");
    gc->gameBtn("NextBtn");
    EXPECT_TRUE(GlobalVariable::gameIsWin);
    EXPECT_EQ(PlayerPrefs::getInt("ReachLevel", 1), c.storedAfter);
    runReal(3);
    EXPECT_EQ(SceneManager::activeSceneName(), "MenuScene");
    GameController::levelFileOverride.reset();
  }
}

TEST_F(GameSceneTest, HomeAndRestartCloseTheOpenWindowAndLoadTheirScene) {
  registerMenuStandIn();
  for (std::string btn : {"HomeBtn", "RestartBtn"}) {
    SCOPED_TRACE(btn);
    GameController& gc = play({5, 0, 600, 3});
    gc.showWindow("LoseWindow");
    runReal(1.2);
    ASSERT_EQ(gc.getActiveWindow(), "LoseWindow");
    EXPECT_TRUE(gc.gameOver);
    gc.gameBtn(btn);
    EXPECT_EQ(gc.getActiveWindow(), "Empty");
    EXPECT_FALSE(gc.gameOver) << "closing the lose window clears gameOver";
    const std::uint64_t before = gc.object().id();
    runReal(1.0);  // 0.5 s, then a 0.25 s fade to black
    if (btn == "HomeBtn") {
      EXPECT_EQ(SceneManager::activeSceneName(), "MenuScene");
      EXPECT_EQ(GameController::instance, nullptr);
    } else {
      EXPECT_EQ(SceneManager::activeSceneName(), "GameScene");
      ASSERT_NE(GameController::instance, nullptr);
      EXPECT_NE(GameController::instance->object().id(), before) << "a fresh scene";
      EXPECT_EQ(GameController::instance->levelNumber, 4);
    }
  }
}

TEST_F(GameSceneTest, UnknownWindowAndButtonNamesDoNothing) {
  GameController& gc = play({5, 0, 600, 3});
  gc.showWindow("Settings");
  gc.gameBtn("ShopBtn");
  runReal(2);
  EXPECT_EQ(gc.getActiveWindow(), "Empty");
  EXPECT_EQ(SceneManager::activeSceneName(), "GameScene");
  EXPECT_EQ(GameController::instance, &gc);
}

TEST_F(GameSceneTest, PauseWindowCopiesTheStoredVolumesAndStopsTheCountdown) {
  PlayerPrefs::setFloat("SoundVolume", 0.25f);
  PlayerPrefs::setFloat("MusicVolume", 0.75f);
  GameController& gc = play({5, 0, 600, 3});
  gc.showWindow("PauseWindow");
  EXPECT_FLOAT_EQ(gc.soundSlider->value(), 0.25f);
  EXPECT_FLOAT_EQ(gc.MusicSlider->value(), 0.75f);
  EXPECT_TRUE(gc.pauseTime && gc.gamePaused);
  runGame(1.0);
  EXPECT_NEAR(gc.popup[0]->transform().localScale().x, 1.f, 1e-3f);
  for (Transform* b : gc.pauseWindwBtn) EXPECT_NEAR(b->localScale().x, 1.f, 1e-3f);
  const float left = gc.timeRemaining;
  runGame(6);
  EXPECT_LE(gc.timeRemaining, left);
  EXPECT_GE(gc.timeRemaining, left - 1) << "only a tick already waiting completes";
  gc.soundSlider->setValue(0.5f);
  EXPECT_FLOAT_EQ(PlayerPrefs::getFloat("SoundVolume"), 0.5f);
  EXPECT_FLOAT_EQ(SoundManager::instance->AS[1]->volume(), 0.5f);
  gc.showWindow("PauseWindow");
  EXPECT_FALSE(gc.pauseTime || gc.gamePaused);
  EXPECT_TRUE(open(gc, 0)) << "stays until its closing animation ends";
  runGame(0.8);
  EXPECT_FALSE(open(gc, 0));
}

TEST_F(GameSceneTest, FirstRunPlaysTheTutorialTableAtFullVolume) {
  GlobalVariable::gameLevel = 0;
  GameController& gc = open();
  EXPECT_TRUE(gc.firstGameRun);
  EXPECT_EQ(PlayerPrefs::getInt("firstGameRun"), 1) << "written when the tutorial starts";
  EXPECT_FLOAT_EQ(PlayerPrefs::getFloat("SoundVolume"), 1.f);
  EXPECT_FLOAT_EQ(PlayerPrefs::getFloat("MusicVolume"), 1.f);
  for (std::size_t i = 0; i < gc.tableObject.size(); ++i)
    EXPECT_EQ(gc.tableObject[i]->activeSelf(), i == 9) << i;
  EXPECT_EQ(gc.tableSprite->sprite(), gc.tablesSprite[0]);
  EXPECT_EQ(gc.Level->text(), "0");
  ASSERT_NE(gc.White_Ball_Pos, nullptr);
  EXPECT_EQ(gc.White_Ball->transform().position(), gc.White_Ball_Pos->transform().position());
  EXPECT_EQ(gc.ballsPosition.size(), static_cast<std::size_t>(gc.totalBalls));
  for (SceneObject* m : gc.ballsPosition)
    EXPECT_FALSE(m->getComponent<MeshDrawer>()->enabled()) << "markers are never seen";
}

TEST_F(GameSceneTest, BadLevelFileEndsTheAttemptWithoutTouchingProgress) {
  PlayerPrefs::setInt("Score", 7);
  stored::markTutorialStarted();
  for (const char* text : {"{ not json", R"({"remainingLives":3})",
                           R"({"remainingLives":3,"tableMeshNumb":42,"tableNumber":0,"Time":60,
                               "totalBalls":1,"hasTriangle":false,"ballPos":[0],"ballNumb":[8]})",
                           R"({"remainingLives":3,"tableMeshNumb":0,"tableNumber":0,"Time":60,
                               "totalBalls":1,"hasTriangle":false,"ballPos":[99],"ballNumb":[8]})"}) {
    SCOPED_TRACE(text);
    const fs::path p = dir / "bad.json";
    std::ofstream(p) << text;
    GameController::levelFileOverride = p.string();
    GameController& gc = open();
    EXPECT_TRUE(gc.levelFailed);
    EXPECT_TRUE(gc.gameOver);
    runReal(1.2);
    EXPECT_EQ(gc.getActiveWindow(), "LoseWindow") << "no menu yet: the attempt ends there";
    EXPECT_FALSE(PlayerPrefs::hasKey("StartedCount"));
    EXPECT_EQ(PlayerPrefs::getInt("Score"), 7);
  }
  registerMenuStandIn();
  GameController::levelFileOverride = (dir / "missing.json").string();
  SceneManager::loadScene("GameScene");
  app->runFrames(3);
  EXPECT_EQ(SceneManager::activeSceneName(), "MenuScene");
  EXPECT_EQ(GameController::instance, nullptr);
}

TEST_F(GameSceneTest, StoredIndicesOutsideTheListsDrawEntryZero) {
  PlayerPrefs::setInt("Bg", 99);
  PlayerPrefs::setInt("Cue", -4);
  GameController& gc = play({5, 0, 600, 3});
  EXPECT_EQ(gc.Bg->sharedMaterial(), gc.BgMat[0]);
  EXPECT_EQ(gc.cueSprite->sprite(), gc.cues[0]);
  gc.showWindow("PauseWindow");
  EXPECT_EQ(gc.showBgImg->sprite(), gc.bgImgs[0]);
  EXPECT_EQ(PlayerPrefs::getInt("Bg"), 99) << "the stored value is left alone";
}

TEST_F(GameSceneTest, BackgroundWindowStoresTheChoiceAndRefreshesThePreview) {
  GameController& gc = play({5, 0, 600, 3});
  gc.showWindow("PauseWindow");
  gc.showWindow("ChangeBackground");
  EXPECT_EQ(gc.Selected->parent(), gc.bgs[0]);
  gc.setBg(3);
  EXPECT_EQ(PlayerPrefs::getInt("Bg"), 3);
  EXPECT_EQ(gc.Bg->sharedMaterial(), gc.BgMat[3]);
  EXPECT_EQ(gc.Selected->parent(), gc.bgs[3]);
  EXPECT_EQ(gc.showBgImg->sprite(), gc.bgImgs[0]) << "refreshed when the window closes";
  gc.showWindow("ChangeBackground");
  EXPECT_EQ(gc.showBgImg->sprite(), gc.bgImgs[3]);
  runGame(1);
  EXPECT_FALSE(open(gc, 3));
}

TEST_F(GameSceneTest, OneSoundServicePerRun) {
  play({5, 0, 600, 3});
  SoundManager* first = SoundManager::instance;
  ASSERT_NE(first, nullptr);
  SceneManager::loadScene("GameScene");
  app->runFrames(3);
  EXPECT_EQ(SoundManager::instance, first);
  int services = 0;
  for (auto& o : app->objects())
    if (!o->isDestroyed() && o->getComponent<SoundManager>()) ++services;
  EXPECT_EQ(services, 1);
  first->playMusic(0, true);
  EXPECT_TRUE(first->isPlaying(0));
  first->playMusic(5, false);
  EXPECT_FALSE(first->isPlaying(0));
  // A stray second service removes itself and leaves the first in charge.
  SceneObject& stray = SceneObject::create("Stray");
  stray.addComponent<SoundManager>();
  app->runFrames(1);
  EXPECT_EQ(SoundManager::instance, first);
  EXPECT_EQ(SceneObject::find("Stray"), nullptr);
}

}  // namespace
}  // namespace p8
