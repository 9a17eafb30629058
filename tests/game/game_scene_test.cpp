// The level play controller driven through the real game scene on the headless loop: the
// countdown, lives and toasts, the star bar, the windows, the leave buttons with their store
// writes, the first run, and bad level data. The project's time scale is 2, so game time runs
// twice as fast as real time and every wait shows which clock it uses.
#include "scenes/game_scene.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>

#include "../log_capture.h"
#include "../support/headless_scene.h"
#include "platform/ads.h"
#include "platform/app.h"
#include "platform/input.h"
#include "platform/mesh.h"
#include "platform/notice.h"
#include "platform/particles.h"
#include "platform/scenes.h"
#include "platform/sprite.h"
#include "platform/store.h"
#include "platform/ui_canvas.h"
#include "platform/ui_graphic.h"
#include "platform/ui_text.h"
#include "platform/ui_widgets.h"
#include "play/game_controller.h"
#include "play/game_manager.h"
#include "play/global_game_handler.h"
#include "play/global_variable.h"
#include "play/notfication_manager.h"
#include "play/notice_toasts.h"
#include "scenes/run_services.h"
#include "shell/sound_manager.h"
#include "shell/stored_keys.h"

namespace p8 {
namespace {

namespace fs = std::filesystem;

// Builds a level file from four values, opens the game scene on it, steps the headless loop by a
// stretch of game or real time and compares the controller's state, the widgets, the sounds and
// the stored preferences. Many checks come in pairs, one just before and one just after a moment,
// to pin down when something happens. The controller belongs to its scene, so a reference to it
// ends when another scene loads, while preferences, the level file override, the global flags and
// the notice queue can carry over and are reset where a test depends on them.
struct TestLevel {
  int lives = 5;
  int table = 0;
  float time = 120;
  int balls = 3;
};

// Adds level building and read-only looks at the controller to the shared fixture. open() without
// arguments starts the scene with whatever the globals and preferences hold; open(gc, w) instead
// asks whether window w is showing, where 0 is pause, 1 win, 2 lose and 3 the background picker.
class GameSceneTest : public test::GameSceneFixture {
 protected:
  // Balls on markers 0, 1, 2, ...: the solids from 1 up, skipping the 8, and the 8 last.
  static std::string levelOf(const TestLevel& s) {
    // Three balls give 1, 2, 8 and ten give 1 to 7, 9, 10, 8. A level of one ball holds just the
    // 8.
    std::vector<int> nums;
    for (int i = 0; i < s.balls; ++i)
      nums.push_back(i == s.balls - 1 ? 8 : (i < 7 ? i + 1 : i + 2));
    return levelJson(s.lives, s.table, s.time, nums);
  }
  // For tests that set the level file override themselves instead of going through play().
  std::string writeLevel(const TestLevel& s) { return writeFile(levelOf(s)); }

  // Opens the game scene on a level with these values (the tutorial already played).
  GameController& play(const TestLevel& s, int number = 4) { return openLevel(levelOf(s), number); }
  GameController& open() { return openGameScene(); }

  static bool open(const GameController& gc, int w) { return gc.windows.window[w]->activeSelf(); }

  // Toast clones under the toast parent, oldest first.
  static std::vector<NotficationManager*> toasts(const GameController& gc) {
    std::vector<NotficationManager*> out;
    for (int i = 0; i < gc.hud.parent->childCount(); ++i) {
      SceneObject& c = gc.hud.parent->child(i)->object();
      // Inactive children and those already marked destroyed are not on show, so they are left out
      // although the parent still lists them.
      if (!c.activeSelf() || c.isDestroyed()) continue;
      if (auto* t = c.getComponent<NotficationManager>()) out.push_back(t);
    }
    return out;
  }
  static std::vector<std::string> toastTexts(const GameController& gc) {
    std::vector<std::string> out;
    for (NotficationManager* t : toasts(gc)) out.push_back(t->Message->text());
    return out;
  }

  // Replaces the menu with a scene of one empty object, so a test can see that the game was left
  // without running the real menu. It has to be registered before the step that leaves.
  void registerMenuStandIn() {
    SceneManager::registerScene("MenuScene", [] { SceneObject::create("MenuStandIn"); });
  }
};

TEST_F(GameSceneTest, CountdownTicksEveryTwoGameSecondsAndWarnsAtTen) {
  // ticks tells whether the countdown runs at all; it does not for a time of zero or less. The
  // warning is already on at the start when the level begins with ten seconds or fewer.
  struct Case {
    float time;
    bool ticks;
    bool warnAtFirstTick;
  };
  for (Case c : {Case{0, false, false}, Case{-5, false, false}, Case{12, true, false},
                 Case{10, true, true}, Case{7.5f, true, true}}) {
    SCOPED_TRACE(c.time);
    GameController& gc = play({5, 0, c.time, 3});
    const std::string shown = gc.hud.timerTxt->text();
    EXPECT_EQ(gc.state.timerIscounting, c.ticks);
    EXPECT_EQ(gc.state.timeIsRuningOut, c.warnAtFirstTick);
    // A tick lasts 2 s of game time. Stopping at 1.9 and then at 2.1 brackets its end.
    runGame(1.9);
    EXPECT_EQ(gc.hud.timerTxt->text(), shown) << "the display changes only when a tick ends";
    runGame(0.2);
    if (c.ticks) {
      // A tick takes 1 off the time, which is one second per second of real time at the project's
      // time scale.
      EXPECT_FLOAT_EQ(gc.state.timeRemaining, c.time - 1);
      EXPECT_EQ(gc.hud.timerTxt->text(), formatCountdown(c.time - 1));
    } else {
      // Long enough for ten more ticks if the countdown were running. The stored time keeps its
      // value, so -5 stays -5 while the display reads 00:00.
      runGame(20);
      EXPECT_EQ(gc.hud.timerTxt->text(), "00:00");
      EXPECT_EQ(gc.state.timeRemaining, c.time);
      EXPECT_FALSE(gc.state.gameOver) << "a level without time cannot be lost by time";
      EXPECT_EQ(gc.getActiveWindow(), "Empty");
    }
  }
}

// The display shows the ticks still to come: a fraction of a second is one more tick, two digits
// of minutes hold at most 99:59, and a level that has run out shows 00:00.
TEST(CountdownText, ShowsWholeTicksUpTo9959) {
  // The time is rounded up to whole ticks, so 59.5 becomes 60 and shows 01:00, and 6000, which
  // would be 100:00, stops at 99:59. The huge, infinite and NaN values matter because converting a
  // float outside an integer's range is undefined in C++: 1.29e11 s is about 2.15e9 minutes, just
  // past the largest signed 32-bit number.
  const struct {
    float t;
    const char* shown;
  } cases[] = {{120, "02:00"},
               {65, "01:05"},
               {59.5f, "01:00"},
               {1.5f, "00:02"},
               {0.001f, "00:01"},
               {0, "00:00"},
               {-0.5f, "00:00"},
               {-61, "00:00"},
               {5999, "99:59"},
               {6000, "99:59"},
               {1.29e11f, "99:59"},
               {1e30f, "99:59"},
               {std::numeric_limits<float>::infinity(), "99:59"},
               {std::numeric_limits<float>::quiet_NaN(), "00:00"}};
  for (const auto& c : cases) EXPECT_EQ(formatCountdown(c.t), c.shown) << c.t;
}

TEST_F(GameSceneTest, LargeAndFractionalTimesShowWhatTheTicksCount) {
  // A float of 1e30 does not change when 1 is taken off, so that level keeps showing 99:59. From
  // 1.5 the first tick leaves 0.5, shown as one more tick, and the second ends the level.
  const struct {
    float time;
    const char* atStart;
    const char* afterOneTick;
    bool lostAfterTwo;
  } cases[] = {{1e30f, "99:59", "99:59", false},
               {1.5f, "00:02", "00:01", true},
               {0.001f, "00:01", "00:00", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.time);
    GameController& gc = play({5, 0, c.time, 3});
    EXPECT_EQ(gc.hud.timerTxt->text(), c.atStart);
    // Together with the wait below this makes 4.1 s of game time, just past the ends of the first
    // two ticks.
    runGame(2.1);
    EXPECT_EQ(gc.hud.timerTxt->text(), c.afterOneTick);
    runGame(2.0);
    EXPECT_EQ(gc.state.gameOver, c.lostAfterTwo);
    EXPECT_EQ(gc.hud.timerTxt->text(), c.lostAfterTwo ? "00:00" : "99:59");
  }
}

TEST_F(GameSceneTest, EachSceneStartReadsTheLevelFileOnce) {
  const fs::path p = dir / "bad.json";
  std::ofstream(p) << "{ not json";
  GameController::levelFileOverride = p.string();
  // Marks the first run as over, so that the scene starts an ordinary level and not the tutorial.
  stored::markTutorialStarted();
  testing::LogCapture log;
  open();
  // The log is captured before the scene opens and counts from there on, so the 2 after the
  // restart means one more read.
  EXPECT_EQ(log.count("is not valid JSON"), 1);
  open();  // a restart is a new scene start
  EXPECT_EQ(log.count("is not valid JSON"), 2);
}

TEST_F(GameSceneTest, WarningStartsWithTheTickThatBeginsAtTenSeconds) {
  GameController& gc = play({5, 0, 12, 3});
  runGame(2.1);  // 11 left, the tick for 11 -> 10 has begun with 11 left
  // The warning is decided when a tick begins, from the time left at that moment, so 11 does not
  // set it off.
  EXPECT_FALSE(gc.state.timeIsRuningOut);
  EXPECT_FALSE(SoundManager::instance->isPlaying(2));
  runGame(2.0);  // 10 left: the next tick begins with 10 left
  EXPECT_FLOAT_EQ(gc.state.timeRemaining, 10);
  EXPECT_TRUE(gc.state.timeIsRuningOut);
  EXPECT_TRUE(plays(2, 1));
  // The clock icon swells to 1.5 in a second and back, over and over: up, down, up again.
  std::vector<float> scales;
  // Time::time() runs on game time, so the 4.2 s cover the three one-second swings looked for
  // below with some to spare.
  const double t0 = Time::time();
  while (Time::time() - t0 < 4.2) {
    app->runFrames(1);
    scales.push_back(gc.hud.TimerIcon->localScale().x);
  }
  EXPECT_LE(*std::max_element(scales.begin(), scales.end()), 1.5f);
  // Each search goes on from where the one before stopped, which enforces the order up, down, up.
  // A search that fails returns the end, the later ones then find nothing, and the last check
  // catches it. The limits sit a little inside 1.5 and 1 because a frame need not fall exactly on
  // a turning point.
  auto it = std::find_if(scales.begin(), scales.end(), [](float x) { return x > 1.48f; });
  it = std::find_if(it, scales.end(), [](float x) { return x < 1.04f; });
  it = std::find_if(it, scales.end(), [](float x) { return x > 1.48f; });
  EXPECT_NE(it, scales.end());
}

TEST_F(GameSceneTest, TimeOutLosesTheLevel) {
  GameController& gc = play({5, 0, 2, 3});
  // A time of 2 needs two ticks, which end at 2 and 4 s of game time.
  runGame(4.1);
  EXPECT_TRUE(gc.state.gameOver);
  EXPECT_TRUE(gc.state.pauseTime);
  EXPECT_EQ(gc.hud.timerTxt->text(), "00:00");
  EXPECT_FALSE(SoundManager::instance->isPlaying(2)) << "the warning stops";
  EXPECT_TRUE(plays(3, 5)) << "the lose jingle";
  EXPECT_EQ(gc.getActiveWindow(), "Empty");
  runReal(1.0);  // the lose window itself shows 1 s of real time after the loss
  EXPECT_EQ(gc.getActiveWindow(), "LoseWindow");
  // Five ticks would fit in here; the time must stay at exactly 0.
  runGame(10);
  EXPECT_FLOAT_EQ(gc.state.timeRemaining, 0) << "no tick after the end";
}

TEST_F(GameSceneTest, LevelOpensWithAZeroToastAndAPulsingLivesIcon) {
  GameController& gc = play({3, 0, 60, 3});
  // A lives toast shows the change and not the total, so the level opens with "0" while the
  // counter beside the icon reads 3.
  EXPECT_EQ(toastTexts(gc), std::vector<std::string>{"0"});
  EXPECT_EQ(toasts(gc)[0]->icon->sprite(), gc.hud.messageObj->NotficationIcons[0]);
  EXPECT_EQ(gc.hud.remainingLivesTxt->text(), "3");
  float peak = 0;
  // Samples 1.5 s of game time in steps of 0.05. A step can miss the exact top, hence the
  // tolerance on the peak.
  for (int i = 0; i < 30; ++i) {
    runGame(0.05);
    peak = std::max(peak, gc.hud.remainingLivesIcon->localScale().x);
  }
  EXPECT_NEAR(peak, 3.f, 0.05f) << "grows to 3";
  runGame(0.5);
  EXPECT_NEAR(gc.hud.remainingLivesIcon->localScale().x, 1.f, 1e-3f) << "and back to 1";
  runGame(2.0);
  EXPECT_TRUE(toasts(gc).empty()) << "a toast rises and is destroyed";
}

// What the store had to tell the player comes as a toast of its own, once per kind, and never
// while a shot rolls or is judged: the table must have been quiet for a while first.
TEST_F(GameSceneTest, StoreNoticesWaitForAQuietTableAndShowOnce) {
  // The notice queue is not part of the scene, so notices left by earlier tests must go before the
  // scene opens.
  notices::reset();
  GameController& gc = play({3, 0, 120, 3});
  SceneObject* where = SceneObject::find("Notices");
  ASSERT_NE(where, nullptr);
  const NoticeToasts& shower = *where->getComponent<NoticeToasts>();
  // Works like toasts() but looks under the notice object, which has toasts of its own apart from
  // those of the lives counter.
  auto shownTexts = [&] {
    std::vector<std::string> out;
    for (int i = 0; i < where->transform().childCount(); ++i) {
      SceneObject& c = where->transform().child(i)->object();
      if (c.activeSelf() && !c.isDestroyed())
        out.push_back(c.getComponent<NotficationManager>()->Message->text());
    }
    return out;
  };
  // The flag stands in for a real shot, so the test decides when the shot begins and ends.
  GlobalGameHandler::isShoot = true;  // a shot under way
  notices::post(Notice::StoreBusy);
  runReal(6);
  EXPECT_EQ(shower.shown(), 0) << "not during the shot";
  GlobalGameHandler::isShoot = false;
  // The change of lives brings up its own toast, and the notice has to hold back until the table
  // has been quiet: it is still hidden after 1 s and shown by 2.5 s.
  gc.setRaminingLives(-1);  // the shot's result
  runReal(1);
  EXPECT_EQ(shower.shown(), 0) << "not on top of the shot's result";
  runReal(1.5);
  EXPECT_EQ(shower.shown(), 1);
  EXPECT_EQ(shownTexts(), std::vector<std::string>{std::string(notices::text(Notice::StoreBusy))});
  // StoreBusy has been shown already, so posting it again adds nothing; StoreSavedLater is new and
  // raises the count to 2.
  notices::post(Notice::StoreBusy);
  notices::post(Notice::StoreSavedLater);
  runReal(10);
  EXPECT_EQ(shower.shown(), 2) << "each kind once";
  EXPECT_TRUE(shownTexts().empty()) << "the toasts are gone";
}

// Closing the game while its changes cannot be saved (another program holds the file) tells
// the player before the window goes, even in the middle of a shot.
TEST_F(GameSceneTest, ChangesNotSavedAtExitAreToldBeforeTheWindowCloses) {
  notices::reset();
  const std::string file = (dir / "store.db").string();
  // The preferences move to a file on disk, so that a second connection can open the same database
  // and lock it.
  PlayerPrefs::open(file);
  play({3, 0, 120, 3});
  const NoticeToasts& shower = *SceneObject::find("Notices")->getComponent<NoticeToasts>();
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
  // BEGIN IMMEDIATE takes SQLite's write lock at once, without a write, and holds it until the
  // ROLLBACK below. Until then other connections can read the file but not write to it.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  // Gives the store a change to save; the lock keeps it from reaching the file.
  stored::setScore(5);
  GlobalGameHandler::isShoot = true;
  // The shot flag is set, which would hold an ordinary notice back. Saving at exit must fail here
  // and still bring up one toast.
  EXPECT_FALSE(finishSaving(*app));
  EXPECT_EQ(shower.shown(), 1);
  EXPECT_EQ(notices::peek(), Notice::StoreBusy) << "the rest waits for a quiet table";
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_TRUE(finishSaving(*app)) << "saved once the file is free";
  // The flag is static and would look like a running shot to whatever test comes next.
  GlobalGameHandler::isShoot = false;
}

TEST_F(GameSceneTest, LivesGoBelowZero) {
  GameController& gc = play({1, 0, 60, 3});
  // Starting from 1, two losses of 2 give -3: the count is not clamped at zero, and both changes
  // get a toast of their own.
  gc.setRaminingLives(-2);
  gc.setRaminingLives(-2);
  EXPECT_EQ(gc.state.remainingLives, -3);
  EXPECT_EQ(gc.hud.remainingLivesTxt->text(), "-3");
  EXPECT_EQ(toastTexts(gc), (std::vector<std::string>{"0", "-2", "-2"}));
}

TEST_F(GameSceneTest, StarsFollowThe32BitFillSums) {
  // starsAfterPot has one entry per ball: the total number of stars once that ball is potted and
  // the bar has been judged.
  struct Case {
    int balls;
    std::vector<int> starsAfterPot;
  };
  // The stars depend on strict comparisons of float sums. With five balls, one fifth is exactly
  // 0.2 and earns nothing, and four fifths are exactly 0.8 and stay at two stars. With ten balls,
  // eight additions of a tenth round to slightly more than 0.8, so the eighth pot does earn the
  // third star.
  const Case cases[] = {
      {1, {3}},
      {4, {1, 1, 2, 3}},
      {5, {0, 1, 2, 2, 3}},                  // four fifths add up to exactly 0.8: no third star yet
      {10, {0, 0, 1, 1, 1, 2, 2, 3, 3, 3}},  // two tenths are exactly 0.2
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.balls);
    // Removes the PlayedLevel1 key that the case before has written, since the check below expects
    // it to be absent until the first star.
    PlayerPrefs::deleteAll();
    GameController& gc = play({5, 0, 600, c.balls});
    EXPECT_EQ(gc.state.percentage(), 1.0f / static_cast<float>(c.balls));
    // Adds up in float, in the same order as the pots, so the expected sum carries the same
    // rounding errors as the bar.
    float sum = 0;
    int before = 0;
    for (std::size_t i = 0; i < c.starsAfterPot.size(); ++i) {
      SCOPED_TRACE(i + 1);
      // The potted ball is counted first, then the bar is told to grow by one share.
      gc.setPotedBalls(1);
      gc.setFillStars();
      sum += gc.state.percentage();
      runReal(1.05);
      EXPECT_EQ(gc.state.starsCount, before) << "the first check comes 1.1 s of real time later";
      // Ten tenths add up to slightly more than 1 in float, while the fill stops at 1.
      EXPECT_EQ(gc.hud.Fill->fillAmount(), std::min(sum, 1.f)) << "the bar ends on the sum";
      // 1.15 s after the pot the first star has been judged but not yet the others, so at most one
      // can be new. By 1.25 s a single pot may have brought up to three, as in the level of one
      // ball.
      runReal(0.1);
      EXPECT_LE(gc.state.starsCount, before + 1) << "stars 2 and 3 are judged 0.1 s later";
      runReal(0.1);
      EXPECT_EQ(gc.state.starsCount, c.starsAfterPot[i]);
      if (gc.state.starsCount > before) {
        EXPECT_GT(gc.hud.Cv->childCount(), 0) << "a star flies";
      }
      // The key appears with the first star and not with the first pot: with five balls the first
      // pot leaves it unset.
      EXPECT_EQ(PlayerPrefs::getInt("PlayedLevel1", -1), gc.state.starsCount > 0 ? 1 : -1);
      before = gc.state.starsCount;
    }
    EXPECT_FALSE(PlayerPrefs::hasKey("PlayedLevel2") || PlayerPrefs::hasKey("PlayedLevel3"));
    EXPECT_EQ(gc.hud.ballsTxt->text(), std::to_string(c.balls) + "/" + std::to_string(c.balls));
    // Gives the flying copies time to land; after that the slots must show the won star with no
    // copies left behind.
    runReal(1.5);
    EXPECT_EQ(gc.hud.Cv->childCount(), 0);
    for (Image* slot : gc.hud.Stars) {
      EXPECT_EQ(slot->sprite(), gc.hud.WinStar);
      EXPECT_EQ(slot->object().findChild("Star"), nullptr) << "the flying star is gone";
    }
  }
}

TEST_F(GameSceneTest, WinWindowEndsPlayAndBringsTheMusicBack) {
  GameController& gc = play({5, 0, 600, 3});
  const SoundManager& sm = *SoundManager::instance;
  ASSERT_TRUE(sm.isPlaying(0)) << "the game scene starts the music";
  gc.showWindow("WinWindow");
  EXPECT_TRUE(open(gc, 1));
  EXPECT_TRUE(gc.state.gameOver);
  EXPECT_FALSE(GameManager::Instance().offlineMode);
  EXPECT_FALSE(sm.isPlaying(0));
  EXPECT_FALSE(gc.powerControl->activeSelf() || gc.targetLines->activeSelf());
  EXPECT_TRUE(plays(1, 8)) << "the first confetti";
  // This wait and the next bracket the moment at 3 s when the clock is paused; the window itself
  // has been open from the start.
  runReal(2.9);
  EXPECT_FALSE(gc.state.pauseTime);
  runReal(0.2);
  EXPECT_TRUE(gc.state.pauseTime) << "3 s of real time after the window opened";
  // 3.8 s of real time since the window opened, or 7.6 s of game time, so the effects have reached
  // their end values.
  runReal(0.7);  // the effects take 6.4 s of game time
  for (ParticleSystem* s : gc.windows.winStars) EXPECT_TRUE(s->object().activeSelf());
  EXPECT_NEAR(gc.windows.winCup->alpha(), 1.f, 1e-3f);
  EXPECT_TRUE(gc.windows.cupGlow->object().activeSelf());
  for (Transform* b : gc.windows.winWindBtn) EXPECT_NEAR(b->localScale().x, 1.f, 1e-3f);
  // 5.8 s after the opening the music is still off; the next wait brings the total to 6.1 s.
  runReal(2.0);
  EXPECT_FALSE(sm.isPlaying(0));
  runReal(0.3);
  EXPECT_TRUE(sm.isPlaying(0)) << "music again 6 s of real time after the window opened";
}

// The interstitial that the result windows ask for covers the whole scene, its win and lose
// effects included; with the card gone the effects show over the result window again. Keys
// compare as the render system sorts: sorting layer, then order in the layer.
TEST_F(GameSceneTest, InterstitialCoversTheEffectsThatShowOverTheResultWindows) {
  GameController& gc = play({5, 0, 600, 3});
  HouseAds* house = app->system<AdService>().house();
  ASSERT_NE(house, nullptr);
  // Keeps the card open through the wait below, since without a display it would otherwise close
  // by itself.
  house->autoCloseHeadless = false;
  // A strict comparison: equal keys fail it both ways, so an effect may not share its place with
  // the card or with the windows.
  auto above = [](const DrawKey& a, const DrawKey& b) {
    return a.layer != b.layer ? a.layer > b.layer : a.order > b.order;
  };
  gc.showWindow("WinWindow");
  house->showInterstitial(nullptr);
  ASSERT_NE(house->card(), nullptr);
  runReal(2.5);  // the glow, the star bursts and the confetti are all on
  const DrawKey card = house->card()->getComponent<Canvas>()->drawKey();
  const DrawKey windows = Canvas::of(*gc.windows.window[1])->drawKey();
  // The lose effect is in the list although the win window is open, because the comparison needs
  // its draw key and not that it is playing.
  std::vector<ParticleSystem*> effects{gc.windows.cupGlow, gc.windows.loseParticle};
  effects.insert(effects.end(), gc.windows.winStars.begin(), gc.windows.winStars.end());
  effects.insert(effects.end(), gc.windows.winConfetti.begin(), gc.windows.winConfetti.end());
  for (ParticleSystem* e : effects) {
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(above(card, e->drawKey())) << e->object().name() << " drawn over the card";
    EXPECT_TRUE(above(e->drawKey(), windows)) << e->object().name() << " under the windows";
  }
  // Closing the automatic way is switched off above, so the card has to be taken down by hand.
  house->closeCard();
}

TEST_F(GameSceneTest, LoseWindowShowsASecondAfterTheLoss) {
  GameController& gc = play({5, 0, 600, 3});
  const SoundManager& sm = *SoundManager::instance;
  gc.showWindow("LoseWindow");
  EXPECT_TRUE(gc.state.gameOver);
  EXPECT_TRUE(plays(3, 5));
  EXPECT_TRUE(gc.windows.loseParticle->object().activeSelf());
  EXPECT_FALSE(sm.isPlaying(0));
  // The two waits bracket the second between the loss and its window. gameOver is set at once, but
  // pauseTime follows with the window.
  runReal(0.9);
  EXPECT_FALSE(open(gc, 2));
  EXPECT_FALSE(gc.state.pauseTime);
  runReal(0.2);
  EXPECT_TRUE(open(gc, 2));
  EXPECT_TRUE(gc.state.pauseTime);
  EXPECT_TRUE(plays(1, 2));
  // 2.1 s after the loss, so just over a second after the window came up.
  runReal(1.0);
  EXPECT_TRUE(sm.isPlaying(0)) << "music again 1 s after the window showed";
  runReal(1.5);  // cup, stars and buttons pop in a second apart
  EXPECT_NEAR(gc.windows.loseCup->localScale().x, 1.f, 1e-3f);
  for (Transform* s : gc.windows.loseWindStars) EXPECT_NEAR(s->localScale().x, 1.f, 1e-3f);
  for (Transform* b : gc.windows.loseWindBtn) EXPECT_NEAR(b->localScale().x, 1.f, 1e-3f);
}

TEST_F(GameSceneTest, NextStoresTheReachedLevelOnlyFromTheReachedLevel) {
  // reached is the furthest level as the running game knows it, storedBefore what the preferences
  // hold before the win, and storedAfter what Next must leave there.
  struct Case {
    const char* name;
    bool tutorial;
    int level, reached, storedBefore, storedAfter;
  };
  const Case cases[] = {
      {"reached level won", false, 4, 4, 4, 5},
      {"earlier level won", false, 3, 4, 4, 4},
      // The menu's last choice can be the reached level itself: the tutorial still unlocks
      // nothing.
      {"tutorial won", true, 1, 1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerPrefs::deleteAll();
    registerMenuStandIn();
    GlobalVariable::gameIsWin = false;
    // Set before the scene opens, so a value that changes later can be put down to the Next
    // button.
    PlayerPrefs::setInt("ReachLevel", c.storedBefore);
    GameController* gc = nullptr;
    if (c.tutorial) {
      // With level and reached both 1 the tutorial meets the same condition as a reached level
      // that was won, so the first-run state alone has to keep it from unlocking level 2.
      GlobalVariable::gameLevel = c.level;
      GameController::levelFileOverride.reset();
      gc = &open();
      ASSERT_TRUE(gc->state.firstGameRun);
    } else {
      gc = &play({5, 0, 600, 3}, c.level);
    }
    GlobalVariable::reachedLevel = c.reached;
    gc->showWindow("WinWindow");
    gc->gameBtn("NextBtn");
    EXPECT_TRUE(GlobalVariable::gameIsWin);
    // Checked straight after the button, before time moves on: the progress is written at the
    // press and not when the menu loads.
    EXPECT_EQ(PlayerPrefs::getInt("ReachLevel", 1), c.storedAfter);
    runReal(0.5);
    EXPECT_TRUE(open(*gc, 1)) << "Next does not close the win window";
    EXPECT_EQ(SceneManager::activeSceneName(), "GameScene") << "it fades out first";
    runReal(2.5);
    EXPECT_EQ(SceneManager::activeSceneName(), "MenuScene");
  }
}

TEST_F(GameSceneTest, HomeAndRestartCloseTheOpenWindowAndLoadTheirScene) {
  registerMenuStandIn();
  // Buttons 0 and 1 of the lose window are Home and Restart. The value 9 lies past the end and
  // picks the branch that calls the button by name.
  struct Case {
    std::size_t button;  // of the lose window; past the end: no window open, called by name
    const char* scene;
  };
  for (Case c : {Case{0, "MenuScene"}, Case{1, "GameScene"}, Case{9, "MenuScene"}}) {
    SCOPED_TRACE(c.button);
    GameController& gc = play({5, 0, 600, 3});
    if (c.button < 2) {
      gc.showWindow("LoseWindow");
      // The window takes 1 s to come up and its buttons need a little longer before a tap can
      // reach them.
      runReal(1.5);
      ASSERT_EQ(gc.getActiveWindow(), "LoseWindow");
      tap(*gc.windows.loseWindBtn[c.button]);
      EXPECT_EQ(gc.getActiveWindow(), "Empty");
      EXPECT_FALSE(gc.state.gameOver) << "closing the lose window clears gameOver";
    } else {
      gc.gameBtn("HomeBtn");
    }
    // The object's id tells the old scene from the new one even if the new controller should land
    // at the same address.
    const std::uint64_t before = gc.object().id();
    // The score changes after the attempt has begun, so a StartedCount of 12 can have come only
    // from the start of the new attempt.
    PlayerPrefs::setInt("Score", 12);  // coins paid during the attempt
    runReal(0.5);
    EXPECT_EQ(GameController::instance, &gc) << "0.5 s, then a fade to black";
    runReal(0.5);
    EXPECT_EQ(SceneManager::activeSceneName(), c.scene);
    if (std::string(c.scene) == "MenuScene") {
      EXPECT_EQ(GameController::instance, nullptr);
    } else {
      ASSERT_NE(GameController::instance, nullptr);
      EXPECT_NE(GameController::instance->object().id(), before) << "a fresh scene";
      EXPECT_EQ(GameController::instance->state.levelNumber, 4);
      EXPECT_EQ(PlayerPrefs::getInt("StartedCount"), 12) << "the new attempt counts from here";
    }
  }
}

TEST_F(GameSceneTest, UnknownWindowAndButtonNamesDoNothing) {
  GameController& gc = play({5, 0, 600, 3});
  gc.showWindow("Settings");
  gc.gameBtn("ShopBtn");
  // Longer than a real leave takes, which is done within a second, so a wrongly accepted name
  // would show by now.
  runReal(2);
  EXPECT_EQ(gc.getActiveWindow(), "Empty");
  EXPECT_EQ(SceneManager::activeSceneName(), "GameScene");
  EXPECT_EQ(GameController::instance, &gc);
}

TEST_F(GameSceneTest, PauseWindowCopiesTheStoredSettingsAndStopsTheCountdown) {
  // Stored before the scene opens and all different, so a slider or preview that is not filled
  // from the store stands out.
  PlayerPrefs::setFloat("SoundVolume", 0.25f);
  PlayerPrefs::setFloat("MusicVolume", 0.75f);
  PlayerPrefs::setInt("Bg", 2);
  GameController& gc = play({5, 0, 600, 3});
  runReal(2);  // the wipe and the fade are over
  tap(SceneObject::find("PauseBtn")->transform());
  ASSERT_TRUE(open(gc, 0));
  EXPECT_FLOAT_EQ(gc.windows.soundSlider->value(), 0.25f);
  EXPECT_FLOAT_EQ(gc.windows.MusicSlider->value(), 0.75f);
  EXPECT_EQ(gc.windows.showBgImg->sprite(), gc.windows.bgImgs[2]);
  EXPECT_TRUE(plays(1, 2));
  EXPECT_TRUE(gc.state.pauseTime && gc.state.gamePaused);
  runGame(1.0);
  EXPECT_NEAR(gc.windows.popup[0]->transform().localScale().x, 1.f, 1e-3f);
  EXPECT_NEAR(gc.windows.popup[0]->alpha(), 1.f, 0.05f);
  for (Transform* b : gc.windows.pauseWindwBtn) EXPECT_NEAR(b->localScale().x, 1.f, 1e-3f);
  EXPECT_NEAR(gc.windows.pauseWindowScroll->verticalNormalizedPosition(), 1.f, 1e-3f);
  const float left = gc.state.timeRemaining;
  // Three ticks' worth of game time. A tick that was already under way when the game paused may
  // still take its 1 off, but no new one may start.
  runGame(6);
  EXPECT_LE(gc.state.timeRemaining, left);
  EXPECT_GE(gc.state.timeRemaining, left - 1) << "only a tick already waiting completes";
  // Moving a slider has to write the preference and change the volume of the live sound sources at
  // once. Source 0 carries the music and sources 1 to 3 the effects.
  gc.windows.soundSlider->setValue(0.5f);
  gc.windows.MusicSlider->setValue(0.125f);
  EXPECT_FLOAT_EQ(PlayerPrefs::getFloat("SoundVolume"), 0.5f);
  EXPECT_FLOAT_EQ(PlayerPrefs::getFloat("MusicVolume"), 0.125f);
  for (int i = 1; i <= 3; ++i) EXPECT_FLOAT_EQ(SoundManager::instance->AS[i]->volume(), 0.5f);
  EXPECT_FLOAT_EQ(SoundManager::instance->AS[0]->volume(), 0.125f);
  tap(*gc.windows.pauseWindwBtn[1]);  // resume
  EXPECT_FALSE(gc.state.pauseTime || gc.state.gamePaused);
  EXPECT_TRUE(plays(1, 3));
  EXPECT_TRUE(open(gc, 0)) << "stays until its closing animation ends";
  runGame(0.8);
  EXPECT_FALSE(open(gc, 0));
  // 4.9 s of game time since the resume. The comparison with left - 1 is strict because a single
  // second could still come from the tick that was waiting during the pause.
  runGame(4.1);
  EXPECT_LT(gc.state.timeRemaining, left - 1) << "the countdown runs again";
}

// The back key (Escape on a desktop) steps back through the open windows as their buttons do.
TEST_F(GameSceneTest, BackKeyStepsBackThroughTheOpenWindows) {
  registerMenuStandIn();
  // The frame after the release lets the input see the key go up, so a second call counts as a new
  // press.
  auto back = [&] {
    Input::get().injectKeyDown(SDLK_ESCAPE);
    app->frame();
    Input::get().injectKeyUp(SDLK_ESCAPE);
    app->frame();
  };
  auto pauseOpen = [&](GameController& gc) {
    tap(SceneObject::find("PauseBtn")->transform());
    runGame(1.0);
    ASSERT_TRUE(open(gc, 0));
  };
  auto pickerOverPause = [&](GameController& gc) {
    pauseOpen(gc);
    gc.showWindow("ChangeBackground");
    runGame(1.0);
  };
  // window and paused are read after the presses have settled and scene a second after that, so a
  // case can tell closing a window from leaving the game.
  struct Case {
    const char* what;
    std::function<void(GameController&)> setUp;
    int presses;
    const char* window;  // open `settle` s of real time after each press
    bool paused;
    const char* scene;  // a second later
    double settle = 0.45;
    bool tutorial = false;  // a first run, with the tutorial (else a level set up to play)
  };
  const Case cases[] = {
      {"nothing open: pauses", [](GameController&) {}, 1, "PauseWindow", true, "GameScene"},
      {"pause window: resumes", pauseOpen, 1, "Empty", false, "GameScene"},
      {"picker over the pause window: closes the picker only", pickerOverPause, 1, "PauseWindow",
       true, "GameScene"},
      {"picker over the pause window, twice: back in play", pickerOverPause, 2, "Empty", false,
       "GameScene"},
      {"win window: stays for Next, Home or Restart",
       [&](GameController& gc) {
         // Past the 3 s at which the win window pauses the clock, which is why this case expects
         // paused.
         gc.showWindow("WinWindow");
         runReal(4);
       },
       1, "WinWindow", true, "GameScene"},
      {"lose window before its buttons show: nothing",
       [&](GameController& gc) {
         // The window shows at 1 s and its buttons follow; at 1.05 s there is no button yet for
         // the key to stand in for.
         gc.showWindow("LoseWindow");
         runReal(1.05);
         ASSERT_EQ(gc.getActiveWindow(), "LoseWindow");
       },
       1, "LoseWindow", true, "GameScene"},
      {"lose window with its buttons: Home",
       [&](GameController& gc) {
         // By 1.5 s the buttons are there, so the key acts as Home: the window closes at once, the
         // clock stays paused and the menu follows.
         gc.showWindow("LoseWindow");
         runReal(1.5);
       },
       1, "Empty", true, "MenuScene"},
      {"leaving through Home: the pause window does not open again",
       [&](GameController& gc) {
         // Home starts the leave at 0.5 s. The press comes at 0.38 s and the check, with the short
         // settle of 0.1, at about 0.48 s, still before the fade.
         pauseOpen(gc);
         tap(*gc.windows.pauseWindwBtn[0]);
         runReal(0.38);  // the pause window has closed; the fade out is yet to come
         ASSERT_EQ(gc.getActiveWindow(), "Empty");
       },
       1, "Empty", false, "MenuScene", 0.1},
      {"the tutorial's popup: nothing",
       [&](GameController& gc) {
         ASSERT_TRUE(gc.state.firstGameRun);
         runReal(2.2);
         ASSERT_TRUE(gc.state.gamePaused) << "the aiming popup is open";
       },
       1, "Empty", true, "GameScene", 0.45, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clearing the preferences also clears the mark of the first run, which the tutorial case
    // needs; play() sets up the other cases as already past it.
    PlayerPrefs::deleteAll();
    GameController::levelFileOverride.reset();
    GlobalVariable::gameLevel = 0;
    GameController& gc = c.tutorial ? open() : play({5, 0, 600, 3});
    runReal(2);  // the wipe and the fade are over
    c.setUp(gc);
    for (int i = 0; i < c.presses; ++i) {
      back();
      runReal(c.settle);
    }
    // Makes sure that no scene change has replaced the controller before the reference is used
    // again.
    ASSERT_EQ(GameController::instance, &gc);
    EXPECT_EQ(gc.getActiveWindow(), c.window);
    EXPECT_EQ(gc.state.gamePaused || gc.state.pauseTime, c.paused);
    runReal(1.0);
    EXPECT_EQ(SceneManager::activeSceneName(), c.scene);
  }
}

TEST_F(GameSceneTest, FirstRunPlaysTheTutorialTableAtFullVolume) {
  // The tutorial's own layout, and a definition on another layout: the table shows layout 9
  // and table sprite 0 either way, the balls stand on the definition's markers.
  for (bool ownFile : {false, true}) {
    SCOPED_TRACE(ownFile);
    // Also forgets the first run that the pass before has recorded, so both passes begin as a new
    // player.
    PlayerPrefs::deleteAll();  // no volume chosen yet (a chosen one: the menu scene's test)
    GlobalVariable::gameLevel = 0;
    // Table 3 in the file is there to differ from layout 9, so the checks below can tell which of
    // the two the code has used.
    if (ownFile) GameController::levelFileOverride = writeLevel({5, 3, 60, 4});
    GameController& gc = open();
    EXPECT_TRUE(gc.state.firstGameRun);
    EXPECT_EQ(PlayerPrefs::getInt("firstGameRun"), 1) << "written when the tutorial starts";
    EXPECT_FLOAT_EQ(PlayerPrefs::getFloat("SoundVolume"), 1.f);
    EXPECT_FLOAT_EQ(PlayerPrefs::getFloat("MusicVolume"), 1.f);
    for (std::size_t i = 0; i < gc.tableObject.size(); ++i)
      EXPECT_EQ(gc.tableObject[i]->activeSelf(), i == 9) << i;
    EXPECT_EQ(gc.tableSprite->sprite(), gc.tablesSprite[0]);
    EXPECT_EQ(gc.hud.Level->text(), "0");
    ASSERT_NE(gc.White_Ball_Pos, nullptr);
    // The cue ball's start spot comes from the visible tutorial table even when the other balls
    // take their markers from the definition's table.
    EXPECT_TRUE(gc.White_Ball_Pos->transform().isChildOf(gc.tableObject[9]->transform()));
    EXPECT_EQ(gc.White_Ball->transform().position(), gc.White_Ball_Pos->transform().position());
    ASSERT_EQ(gc.ballsPosition.size(), static_cast<std::size_t>(gc.state.totalBalls));
    // The markers are the children of a table's first child, here for the table the definition
    // names, which may itself be inactive.
    SceneObject* markers =
        gc.tableObject[static_cast<std::size_t>(gc.state.tableMeshNumb)]->child(0);
    EXPECT_EQ(gc.state.tableMeshNumb, ownFile ? 3 : 9);
    for (SceneObject* m : gc.ballsPosition) {
      EXPECT_EQ(m->parent(), markers);
      EXPECT_FALSE(m->getComponent<MeshDrawer>()->enabled()) << "markers are never seen";
    }
    GameController::levelFileOverride.reset();
  }
}

TEST_F(GameSceneTest, BadLevelFileGoesBackToTheMenuWithoutTouchingProgress) {
  registerMenuStandIn();
  PlayerPrefs::setInt("Score", 7);
  // In order: text that does not parse, an object with most fields missing, a layout index out of
  // range, a marker the layout does not have, and no file. All of them have to end the same way.
  for (const char* text : {"{ not json", R"({"remainingLives":3})",
                           R"({"remainingLives":3,"tableMeshNumb":42,"tableNumber":0,"Time":60,
                               "totalBalls":1,"hasTriangle":false,"ballPos":[0],"ballNumb":[8]})",
                           R"({"remainingLives":3,"tableMeshNumb":0,"tableNumber":0,"Time":60,
                               "totalBalls":1,"hasTriangle":false,"ballPos":[99],"ballNumb":[8]})",
                           ""}) {
    SCOPED_TRACE(text);
    const fs::path p = dir / "bad.json";
    std::error_code ec;
    // The error code overload does not throw, and a file that is not there yet, as on the first
    // pass, is no problem.
    fs::remove(p, ec);
    if (*text) std::ofstream(p) << text;  // "": no file at all
    GameController::levelFileOverride = p.string();
    SceneManager::loadScene("GameScene");
    // The first frame creates the scene and its controller, the second runs the set-up. Checking
    // in between proves that the game scene was really entered before it was left.
    app->runFrames(1);
    ASSERT_NE(GameController::instance, nullptr);
    app->runFrames(1);  // the set-up finds the level unusable and leaves at once
    EXPECT_EQ(SceneManager::activeSceneName(), "MenuScene");
    EXPECT_EQ(GameController::instance, nullptr);
    // Counted as started, so a bad first level cannot bring every Play back to it.
    EXPECT_EQ(PlayerPrefs::getInt("firstGameRun"), 1);
    EXPECT_EQ(PlayerPrefs::getInt("Score"), 7);
    EXPECT_FALSE(PlayerPrefs::hasKey("ReachLevel"));
  }
}

TEST_F(GameSceneTest, StoredIndicesOutsideTheListsDrawEntryZero) {
  // One index lies past the end and one below zero, so both bounds are tried.
  PlayerPrefs::setInt("Bg", 99);
  PlayerPrefs::setInt("Cue", -4);
  GameController& gc = play({5, 0, 600, 3});
  EXPECT_EQ(gc.Bg->sharedMaterial(), gc.BgMat[0]);
  EXPECT_EQ(gc.cueSprite->sprite(), gc.cues[0]);
  // The pause window's preview reads the same stored index and needs the same fall-back to entry
  // 0.
  gc.showWindow("PauseWindow");
  EXPECT_EQ(gc.windows.showBgImg->sprite(), gc.windows.bgImgs[0]);
  EXPECT_EQ(PlayerPrefs::getInt("Bg"), 99) << "the stored value is left alone";
}

TEST_F(GameSceneTest, BackgroundWindowStoresTheChoiceAndRefreshesThePreview) {
  GameController& gc = play({5, 0, 600, 3});
  gc.showWindow("PauseWindow");
  gc.showWindow("ChangeBackground");
  EXPECT_EQ(gc.windows.Selected->parent(), gc.windows.bgs[0]);
  // The choice reaches the store, the table and the selection mark at once; the preview in the
  // pause window underneath waits.
  gc.setBg(3);
  EXPECT_EQ(PlayerPrefs::getInt("Bg"), 3);
  EXPECT_EQ(gc.Bg->sharedMaterial(), gc.BgMat[3]);
  EXPECT_EQ(gc.windows.Selected->parent(), gc.windows.bgs[3]);
  EXPECT_EQ(gc.windows.showBgImg->sprite(), gc.windows.bgImgs[0])
      << "refreshed when the window closes";
  // Naming the window again while it is open closes it. The preview changes at once, while the
  // picker stays active until its closing animation is over.
  gc.showWindow("ChangeBackground");
  EXPECT_EQ(gc.windows.showBgImg->sprite(), gc.windows.bgImgs[3]);
  runGame(1);
  EXPECT_FALSE(open(gc, 3));
}

TEST_F(GameSceneTest, OneSoundServicePerRun) {
  play({5, 0, 600, 3});
  SoundManager* first = SoundManager::instance;
  ASSERT_NE(first, nullptr);
  // Loads the scene again without leaving through a button; the service must outlive the scene and
  // the new one must not bring a second.
  SceneManager::loadScene("GameScene");
  app->runFrames(3);
  EXPECT_EQ(SoundManager::instance, first);
  int services = 0;
  // Counts over the whole application and skips objects that are marked destroyed but still
  // listed.
  for (auto& o : app->objects())
    if (!o->isDestroyed() && o->getComponent<SoundManager>()) ++services;
  EXPECT_EQ(services, 1);
  // A stray second service removes itself and leaves the first in charge.
  SceneObject& stray = SceneObject::create("Stray");
  // One frame is enough for the extra service to find the first one in charge and remove its own
  // object.
  stray.addComponent<SoundManager>();
  app->runFrames(1);
  EXPECT_EQ(SoundManager::instance, first);
  EXPECT_EQ(SceneObject::find("Stray"), nullptr);
}

}  // namespace
}  // namespace p8
