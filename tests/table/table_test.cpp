// The rack, the balls and cue-ball placement driven through the real game scene on the
// headless loop: balls are struck with impulses and the physics does the rest. The project's
// time scale is 2, so game time runs twice as fast as real time.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "../support/headless_scene.h"
#include "cue/cue_controller.h"
#include "platform/app.h"
#include "platform/audio.h"
#include "platform/invoke.h"
#include "platform/mesh.h"
#include "platform/physics.h"
#include "platform/scenes.h"
#include "platform/services.h"
#include "platform/store.h"
#include "platform/time.h"
#include "play/game_controller.h"
#include "play/game_manager.h"
#include "play/global_game_handler.h"
#include "play/global_variable.h"
#include "scenes/game_automation.h"
#include "shell/stored_keys.h"
#include "table/ball_controller.h"
#include "table/fake_shadow_controller.h"
#include "table/spawn_balls.h"
#include "table/speeduppots.h"
#include "table/time_body.h"

namespace p8 {
namespace {

// Layout 0 ("Classic"): cloth 12 x 6 centred at (0, -0.8), the top-right corner pocket at
// (5.973, 2.173), the start spot at (-3, -0.8).
constexpr Vec3 kTopRightPocket{5.973f, 2.173f, 0};
const Vec3 kDiagonal = Vec3{1, 1, 0}.normalized();

class TableTest : public test::GameSceneFixture {
 protected:
  // Opens the game scene on layout 0 with these ball numbers on markers 0, 1, 2, ...
  GameController& play(const std::vector<int>& numbers, int lives = 5, int layout = 0) {
    stored::setSoundVolume(1.f);
    GameController& gc = openLevel(levelJson(lives, layout, 0, numbers), 4);
    EXPECT_NE(SpawnBalls::instnace, nullptr);
    return gc;
  }

  static SpawnBalls& rack() { return *SpawnBalls::instnace; }
  static SceneObject& ball(const std::string& name) {
    for (SceneObject* b : rack().balls)
      if (b && b->name() == name) return *b;
    ADD_FAILURE() << "no ball " << name;
    return *rack().balls[0];
  }
  static SceneObject& white() { return *rack().balls[0]; }
  static Rigidbody& body(SceneObject& b) { return *b.getComponent<Rigidbody>(); }
  static BallController& script(SceneObject& b) { return *b.getComponent<BallController>(); }
  static void place(SceneObject& b, Vec3 at) {
    body(b).setPosition(at);
    body(b).setVelocity({});
    body(b).setAngularVelocity({});
  }
  // A strike: one impulse through the ball's centre.
  static void strike(SceneObject& b, Vec3 dir, float speed) {
    body(b).addForce(dir * (body(b).mass() * speed), ForceMode::Impulse);
  }
  // The ball sits a little way out from the top-right corner pocket on its diagonal, the cue
  // ball behind it on the same line.
  void setUpPot(SceneObject& objectBall, float gap = 0.5f) {
    place(objectBall, kTopRightPocket - kDiagonal * 0.75f);
    place(white(), kTopRightPocket - kDiagonal * (0.75f + 0.38f + gap));
  }
  // Runs until the ball has dropped (its tag changes), at most `seconds` of game time.
  bool runUntilPotted(SceneObject& b, double seconds = 3) {
    for (double t = 0; t < seconds; t += 0.02) {
      if (!script(b).ballActive) return true;
      runGame(0.02);
    }
    return !script(b).ballActive;
  }
};

// ------------------------------------------------------------------------------ rack

TEST_F(TableTest, RackStandsOnItsMarkersNamedTaggedAndPaintedAsleep) {
  GameController& gc = play({1, 15, 8});
  SpawnBalls& r = rack();
  ASSERT_EQ(r.balls.size(), 4u);
  EXPECT_EQ(r.balls[0]->name(), "WhiteBall");
  EXPECT_EQ(r.balls[0]->tag(), "WhiteBall");
  const char* names[3] = {"1", "15", "8"};
  for (int k = 1; k <= 3; ++k) {
    SceneObject& b = *r.balls[static_cast<std::size_t>(k)];
    SCOPED_TRACE(names[k - 1]);
    EXPECT_EQ(b.name(), names[k - 1]);
    EXPECT_EQ(b.tag(), "Ball");
    EXPECT_EQ(b.layer(), kLayerObjectBall);
    const Vec3 m = gc.ballsPosition[static_cast<std::size_t>(k - 1)]->transform().position();
    EXPECT_NEAR(b.transform().position().x, m.x, 1e-4f);
    EXPECT_NEAR(b.transform().position().y, m.y, 1e-4f);
    EXPECT_TRUE(body(b).isSleeping());
    EXPECT_FLOAT_EQ(body(b).maxAngularVelocity(), SpawnBalls::kMaxAngularSpeed);
  }
  EXPECT_FLOAT_EQ(body(white()).maxAngularVelocity(), 150.f);
  // Number n shows texture n - 1: 1 the first, 15 the fifteenth.
  EXPECT_EQ(r.renderers[1]->material().getTexture("_MainTex"), r.texturesArray[0]);
  EXPECT_EQ(r.renderers[2]->material().getTexture("_MainTex"), r.texturesArray[14]);
  EXPECT_NE(r.renderers[1]->sharedMaterial(), r.renderers[2]->sharedMaterial());
  // The game-wide record: the same balls, the cue ball first.
  const auto& gb = GameManager::Instance().balls;
  ASSERT_EQ(gb.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(gb[i].get(), r.balls[i]);
  EXPECT_EQ(GameManager::Instance().whiteBall.get(), &white());
  EXPECT_EQ(Application::sleepTimeout(), -1) << "the screen stays awake";
  EXPECT_TRUE(r.allBallsAtRest()) << "an untouched rack is at rest at once";
}

TEST_F(TableTest, LevelWithoutBallsBuildsOnlyTheCueBall) {
  play({});
  ASSERT_EQ(rack().balls.size(), 1u);
  EXPECT_EQ(rack().balls[0], &white());
}

// ------------------------------------------------------------------------------ motion watch

// The watch's hooks replaced by counters, with a shot struck.
struct WatchProbe {
  bool dataSent = true;
  bool stopped = true;
  int ends = 0;
  int offline = 0;
  void install(SpawnBalls& r, Component& owner) {
    auto& h = r.cueHooks;
    h.owner = &owner;
    h.shotUnresolved = [this] { return dataSent; };
    h.opponentBallsStoped = [this] { return stopped; };
    h.endMotion = [this] {
      ++ends;
      dataSent = false;
    };
    h.cue = [] { return nullptr; };
    h.setTurnOffline = [this] { ++offline; };
  }
};

TEST_F(TableTest, WatchEndsTheShotOnceEveryBallInPlayRests) {
  GameController& gc = play({1, 2});
  WatchProbe probe;
  probe.install(rack(), *CueController::instance);
  // A struck ball keeps the shot open, and each test clears canShoot, until its behaviour
  // puts it to sleep.
  strike(ball("1"), {0, 1, 0}, 2.f);
  app->runFrames(30);
  EXPECT_EQ(probe.offline, 0);
  EXPECT_FALSE(gc.state.canShoot);
  for (int i = 0; i < 2000 && probe.offline == 0; ++i) app->runFrames(1);
  EXPECT_EQ(probe.offline, 1);
  EXPECT_EQ(probe.ends, 1);
  EXPECT_TRUE(gc.state.canShoot);
  EXPECT_TRUE(body(ball("1")).isSleeping());
  // Resolved: the watch sleeps until the next strike and canShoot keeps its value.
  gc.state.canShoot = false;
  app->runFrames(40);
  EXPECT_EQ(probe.offline, 1);
  EXPECT_FALSE(gc.state.canShoot);
}

TEST_F(TableTest, WatchSkipsBallsOutOfPlay) {
  play({1});
  WatchProbe probe;
  probe.install(rack(), *CueController::instance);
  // A potted ball still moving (falling, rolling in the tray) cannot hold up the shot.
  script(ball("1")).ballActive = false;
  body(ball("1")).setVelocity({1, 0, 0});
  app->runFrames(10);
  EXPECT_EQ(probe.offline, 1);
}

TEST_F(TableTest, SlowBallIsPutToSleepAtOnce) {
  play({1, 2});
  struct Case {
    Vec3 v, w;
    bool sleeps;
  };
  // Squared speed below 0.005 and angular speed below 0.25 sleep; either one above does not.
  const Case cases[] = {{{0.05f, 0, 0}, {0, 0, 0.1f}, true},
                        {{1.f, 0, 0}, {0, 0, 0}, false},
                        {{0, 0, 0}, {0, 0, 3.f}, false}};
  for (const Case& c : cases) {
    SceneObject& b = ball("1");
    body(b).setVelocity(c.v);
    body(b).setAngularVelocity(c.w);
    app->runFrames(1);
    EXPECT_EQ(body(b).isSleeping(), c.sleeps) << c.v.x << " " << c.w.z;
    body(b).sleep();
  }
}

// ------------------------------------------------------------------------------ pockets

// A coin count at the int limit stays there after a pot instead of wrapping to a negative one.
TEST_F(TableTest, APotAtTheCoinLimitKeepsTheLimit) {
  play({3, 8});
  PlayerPrefs::setInt(stored::kScore, std::numeric_limits<int>::max());
  SceneObject& b = ball("3");
  setUpPot(b);
  strike(white(), kDiagonal, 5.f);
  ASSERT_TRUE(runUntilPotted(b));
  runGame(0.35);
  EXPECT_EQ(stored::score(), std::numeric_limits<int>::max());
}

TEST_F(TableTest, StruckBallDropsPaysACoinAndRollsIntoTheTray) {
  GameController& gc = play({3, 8});
  SceneObject& b = ball("3");
  setUpPot(b);
  strike(white(), kDiagonal, 5.f);
  ASSERT_TRUE(runUntilPotted(b));
  EXPECT_EQ(b.tag(), "Untagged");
  EXPECT_EQ(b.layer(), BallController::kPottedLayer);
  EXPECT_TRUE(script(b).poted);
  EXPECT_EQ(gc.state.potedBalls, 1);
  EXPECT_TRUE(GlobalGameHandler::isballPocket);
  EXPECT_EQ(gc.potedBallsObj.size(), 1u);
  EXPECT_FLOAT_EQ(gc.state.timeBetweenPoted, 0.3f);
  EXPECT_FALSE(gc.state.gameOver);
  EXPECT_EQ(stored::score(), 0) << "the coin comes 0.3 s after the drop";
  EXPECT_TRUE(script(b).audioSources[BallController::kPocket]->isPlaying());

  runGame(0.35);
  EXPECT_EQ(stored::score(), 1);
  EXPECT_FALSE(b.getComponent<MeshDrawer>()->enabled()) << "hidden under the table";
  EXPECT_TRUE(body(b).isKinematic());

  // In the tray about 1.2 s after the drop.
  runGame(1.0);
  EXPECT_TRUE(b.transform().isChildOf(*gc.hud.ballpots));
  EXPECT_TRUE(b.getComponent<MeshDrawer>()->enabled());
  EXPECT_FALSE(body(b).isKinematic());
  EXPECT_FLOAT_EQ(gc.state.timeBetweenPoted, 0.f);

  // The dump says the same.
  const nlohmann::json s = gameStateJson();
  EXPECT_EQ(s["potedBalls"], 1);
  EXPECT_EQ(s["coins"], 1);
  EXPECT_EQ(s["store"]["Score"], 1);
  ASSERT_EQ(s["balls"].size(), 3u);
  const auto& d = s["balls"][1];
  EXPECT_EQ(d["name"], "3");
  EXPECT_EQ(d["potted"], true);
  EXPECT_EQ(d["inTray"], true);
  EXPECT_EQ(d["ballActive"], false);
  EXPECT_EQ(d["layer"], 13);
  EXPECT_EQ(s["balls"][2]["potted"], false);

  // It rolls down the tray and leaves the waiting list at the removal floor.
  runGame(4.0);
  EXPECT_TRUE(gc.potedBallsObj.empty());
  EXPECT_GT(b.transform().position().z, 4.f) << "behind the table, in the tray";
  EXPECT_LT(b.transform().position().z, 6.f) << "lying on the tray's floor";
}

TEST_F(TableTest, EightBallBeforeTheLastBallLosesAtOnce) {
  GameController& gc = play({8, 1});
  SceneObject& eight = ball("8");
  setUpPot(eight);
  strike(ball("1"), {0, -1, 0}, 3.f);  // still rolling when the eight drops
  strike(white(), kDiagonal, 5.f);
  ASSERT_TRUE(runUntilPotted(eight));
  EXPECT_TRUE(gc.state.EightBallPoted);
  EXPECT_TRUE(gc.state.gameOver);
  EXPECT_FALSE(rack().allBallsAtRest()) << "before the balls stop";
  EXPECT_FALSE(script(eight).audioSources[BallController::kPocket]->isPlaying());
  app->runSeconds(1.1);  // the lose window shows a second of real time later
  EXPECT_EQ(gc.getActiveWindow(), "LoseWindow");
  EXPECT_TRUE(eight.transform().isChildOf(*gc.hud.ballpots)) << "its sequence still completes";
}

TEST_F(TableTest, EightBallAsTheLastBallDoesNotLose) {
  GameController& gc = play({8});
  setUpPot(ball("8"));
  strike(white(), kDiagonal, 5.f);
  ASSERT_TRUE(runUntilPotted(ball("8")));
  EXPECT_FALSE(gc.state.gameOver);
  EXPECT_EQ(gc.getActiveWindow(), "Empty");
}

TEST_F(TableTest, CoinDependsOnWhetherTheCueBallWentDownFirst) {
  for (bool cueFirst : {true, false}) {
    SCOPED_TRACE(cueFirst ? "cue ball first" : "object ball first");
    GameController& gc = play({3, 8});
    SceneObject& b = ball("3");
    setUpPot(b);
    if (cueFirst) {
      // The cue ball drops into the bottom-left pocket, then the object ball is sent in
      // within 0.3 s.
      place(white(), Vec3{-5.973f, -3.773f, 0} + kDiagonal * 0.6f);
      strike(white(), -kDiagonal, 4.f);
      ASSERT_TRUE(runUntilPotted(white()));
      strike(b, kDiagonal, 4.f);
      ASSERT_TRUE(runUntilPotted(b));
    } else {
      strike(white(), kDiagonal, 5.f);
      ASSERT_TRUE(runUntilPotted(b));
      runGame(0.4);  // the coin step passes
      place(white(), Vec3{-5.973f, -3.773f, 0} + kDiagonal * 0.6f);
      strike(white(), -kDiagonal, 4.f);
      ASSERT_TRUE(runUntilPotted(white()));
    }
    runGame(1.0);
    EXPECT_TRUE(gc.state.whiteBallIsPoted);
    EXPECT_EQ(stored::score(), cueFirst ? 0 : 1);
    PlayerPrefs::store().deleteAll();
  }
}

TEST_F(TableTest, TwoBallsPottedInOneStepLandInTheTrayTogether) {
  GameController& gc = play({3, 5});
  SceneObject& a = ball("3");
  SceneObject& b = ball("5");
  // Both straight over the pocket mouths: they drop in the same physics step.
  place(a, kTopRightPocket - kDiagonal * 0.3f);
  place(b, Vec3{-5.973f, 2.173f, 0} + Vec3{1, -1, 0}.normalized() * 0.3f);
  app->runFrames(2);
  ASSERT_FALSE(script(a).ballActive);
  ASSERT_FALSE(script(b).ballActive);
  EXPECT_FLOAT_EQ(gc.state.timeBetweenPoted, 0.6f);
  EXPECT_EQ(gc.state.potedBalls, 2);
  runGame(1.2);  // 0.3 to hiding, 0.3 of the one-ball wait: neither is placed yet
  EXPECT_FALSE(a.transform().isChildOf(*gc.hud.ballpots));
  EXPECT_FALSE(b.transform().isChildOf(*gc.hud.ballpots));
  runGame(0.5);
  EXPECT_TRUE(a.transform().isChildOf(*gc.hud.ballpots));
  EXPECT_TRUE(b.transform().isChildOf(*gc.hud.ballpots));
  EXPECT_NEAR(gc.state.timeBetweenPoted, 0.f, 1e-6f);
  EXPECT_EQ(stored::score(), 2);
}

// The tray slides in for a pot and stays in view while the ball lies in it, whatever the
// previous shot's tray was doing: sliding away (3 s) or, once away, letting the gauge grow back
// in its place (0.5 s). It leaves, and the gauge comes back, at the next shot end.
TEST_F(TableTest, TrayComesInForAPotWhileThePreviousShotsTrayLeaves) {
  const Vec3 topLeftMouth = Vec3{-5.973f, 2.173f, 0} + Vec3{1, -1, 0}.normalized() * 0.3f;
  struct Case {
    const char* what;
    double potAfterShotEnd;  // game seconds
  };
  for (const Case c : {Case{"tray still sliding away", 0.3}, Case{"gauge growing back", 2.45},
                       Case{"all at rest", 5.0}}) {
    SCOPED_TRACE(c.what);
    GameController& gc = play({3, 5, 8});
    const float in = gc.hud.BallpotsPos->localPosition().x - 0.7f;
    const float away = gc.hud.BallpotsPos->localPosition().x + 8.f;
    auto shotEnd = [] { CueController::instance->ShowAllControllers(); };
    // A first pot: the tray comes in, the ball rolls down it and off the waiting list.
    place(ball("3"), kTopRightPocket - kDiagonal * 0.3f);
    runGame(4.0);
    ASSERT_TRUE(gc.potedBallsObj.empty());
    EXPECT_NEAR(gc.hud.ballpots->localPosition().x, in, 1e-3f);
    shotEnd();
    // The next pot: the ball drops straight over a pocket mouth at the chosen moment.
    runGame(c.potAfterShotEnd);
    place(ball("5"), topLeftMouth);
    runGame(4.0);
    EXPECT_TRUE(ball("5").transform().isChildOf(*gc.hud.ballpots));
    EXPECT_NEAR(gc.hud.ballpots->localPosition().x, in, 1e-3f) << "in view";
    EXPECT_NEAR(gc.hud.accuracy->localScale().y, 0.f, 1e-3f) << "no gauge over the tray";
    shotEnd();
    runGame(4.0);
    EXPECT_NEAR(gc.hud.ballpots->localPosition().x, away, 1e-3f);
    EXPECT_NEAR(gc.hud.accuracy->localScale().y, 4.f, 1e-3f);
  }
}

TEST_F(TableTest, PottedCueBallLeavesPlayAndComesBackOnAFreeSpot) {
  GameController& gc = play({3});
  // An object ball 0.2 left of the start spot: the free spot is 0.6 left of it.
  const Vec3 spot = gc.White_Ball_Pos->transform().position();
  place(ball("3"), spot + Vec3{-0.2f, 0, 0});
  place(white(), kTopRightPocket - kDiagonal * 0.6f);
  strike(white(), kDiagonal, 4.f);
  ASSERT_TRUE(runUntilPotted(white()));
  EXPECT_TRUE(gc.state.whiteBallIsPoted);
  EXPECT_EQ(white().tag(), "WhiteBall");
  EXPECT_EQ(gc.state.potedBalls, 0);
  runGame(1.1);
  EXPECT_FALSE(white().activeSelf()) << "out of play 1 s after the drop";
  const nlohmann::json out = gameStateJson();
  EXPECT_EQ(out["balls"][0]["potted"], true);
  EXPECT_EQ(out["balls"][0]["activeInScene"], false);

  CueController::instance->getNewWhiteBallPosition();
  EXPECT_TRUE(white().activeSelf());
  EXPECT_TRUE(script(white()).ballActive);
  EXPECT_TRUE(GameManager::Instance().hasCueInHand);
  EXPECT_NEAR(white().transform().position().x, spot.x - 0.6f, 1e-4f);
  EXPECT_NEAR(white().transform().position().y, spot.y, 1e-4f);
  EXPECT_EQ(body(white()).constraints(), kFreezePositionZ);
  SceneObject* hand = CueController::instance->ballHand;
  ASSERT_NE(hand, nullptr);
  EXPECT_TRUE(hand->activeSelf());
  EXPECT_NEAR(hand->transform().position().x, white().transform().position().x, 1e-4f);
  runGame(1.0);
  EXPECT_EQ(gameStateJson()["balls"][0]["potted"], false);
}

TEST_F(TableTest, CueBallPutBackBeforeItsHidingStaysInPlay) {
  GameController& gc = play({3});
  place(white(), kTopRightPocket - kDiagonal * 0.6f);
  strike(white(), kDiagonal, 4.f);
  ASSERT_TRUE(runUntilPotted(white()));
  EXPECT_TRUE(isInvoking(script(white()), "deactiveWhite"));
  CueController::instance->getNewWhiteBallPosition();
  runGame(1.5);
  EXPECT_TRUE(white().activeSelf());
  (void)gc;
}

// ------------------------------------------------------------------------------ volumes

TEST_F(TableTest, SpeedUpFlingsAnObjectBallIntoThePocketButNotTheCueBall) {
  // Layout 6 ("Small corners") has a speed-up in the mouth of each corner pocket; the top
  // right one is at (4.576, 1.499), the pocket at (5.023, 1.723).
  play({3}, 5, 6);
  // At most one physics step per frame, so the frame after the entry still shows the burst.
  Time::setTimeScale(1.f);
  const Vec3 mouth{4.576f, 1.499f, 0};
  const Vec3 in = (Vec3{5.023f, 1.723f, 0} - mouth).normalized();
  for (bool object : {true, false}) {
    SCOPED_TRACE(object ? "object ball" : "cue ball");
    SceneObject& b = object ? ball("3") : white();
    place(b, mouth - in * 0.9f);
    strike(b, in, 2.f);
    float fastest = 0;
    for (int i = 0; i < 120 && script(b).ballActive; ++i) {
      app->runFrames(1);
      if (script(b).ballActive) fastest = std::max(fastest, body(b).velocity().length());
    }
    if (object) {
      EXPECT_GT(fastest, 10.f) << "fifteen times its speed for a step";
      EXPECT_FALSE(script(b).ballActive) << "and down it goes";
    } else {
      EXPECT_LT(fastest, 2.01f);
    }
  }
}

TEST_F(TableTest, SpeedUpGivesEachBallBackItsOwnSpeed) {
  // Two balls in the same pocket mouth at once, as after a break: the first one in must not
  // leave with the second one's speed.
  play({3, 4}, 5, 6);
  speeduppots zone;
  SceneObject& a = ball("3");
  SceneObject& b = ball("4");
  Collider& ca = *a.getComponent<Collider>();
  Collider& cb = *b.getComponent<Collider>();
  body(a).setVelocity({1, 0, 0});
  body(b).setVelocity({0, -2, 0});
  zone.onTriggerEnter(ca);
  zone.onTriggerEnter(cb);
  EXPECT_NEAR(body(b).velocity().y, -30.f, 1e-4f) << "the burst";
  zone.onTriggerStay(ca);
  zone.onTriggerStay(cb);
  EXPECT_NEAR(body(a).velocity().x, 1.f, 1e-5f);
  EXPECT_NEAR(body(a).velocity().y, 0.f, 1e-5f);
  EXPECT_NEAR(body(b).velocity().y, -2.f, 1e-5f);
  zone.onTriggerExit(cb);
  body(a).setVelocity({0, 0, 0});
  zone.onTriggerExit(ca);
  EXPECT_NEAR(body(a).velocity().x, 1.f, 1e-5f) << "its own speed on the way out too";
}

TEST_F(TableTest, BallHideHidesAnObjectBallThatStaysOutsideTheRails) {
  GameController& gc = play({3});
  gc.ballHide->setActive(true);
  // The top strip of the volume: 5.7 above its centre at (0, -0.8).
  place(ball("3"), {0, 4.9f, 0});
  place(white(), {1, 4.9f, 0});
  runGame(0.9);
  EXPECT_TRUE(ball("3").activeSelf());
  runGame(0.3);
  EXPECT_FALSE(ball("3").activeSelf()) << "a second after it entered";
  EXPECT_TRUE(white().activeSelf()) << "the cue ball is not on the hidden layer";
}

// ------------------------------------------------------------------------------ sounds

TEST_F(TableTest, ContactVolumesFollowTheSpeedSum) {
  EXPECT_FLOAT_EQ(BallController::contactSpeed({-3, 4, 1}), 8.f);
  struct Case {
    float speed, volume;
  };
  for (const Case c : {Case{8, 1}, Case{4, 0.5f}, Case{1, 0.125f}})
    EXPECT_FLOAT_EQ(BallController::cushionVolume(c.speed), c.volume) << c.speed;
  EXPECT_FLOAT_EQ(BallController::clickVolume(3, 5), 0.3f);
  EXPECT_FLOAT_EQ(BallController::clickVolume(5, 0), 0.f);
}

TEST_F(TableTest, CushionHitSoundsAtItsSpeedUnlessEffectsAreOff) {
  for (float effects : {1.f, 0.f}) {
    SCOPED_TRACE(effects);
    play({1});
    stored::setSoundVolume(effects);
    // Straight down onto the bottom cushion (y = -3.8) from the middle of the table.
    SceneObject& b = ball("1");
    place(b, {1.5f, -3.0f, 0});
    strike(b, {0, -1, 0}, 4.f);
    AudioSource* thud = script(b).audioSources[BallController::kCushion];
    bool played = false;
    float volume = 0;
    for (int i = 0; i < 60 && !played; ++i) {
      app->runFrames(1);
      played = thud->isPlaying();
      volume = thud->volume();
    }
    EXPECT_EQ(played, effects > 0);
    if (effects > 0) {
      EXPECT_NEAR(volume, 0.125f * 3.4f, 0.15f) << "rebound speed sum";
    }
  }
}

TEST_F(TableTest, PottedCueBallClicksOnceAtVolumeSixTenths) {
  play({1, 2});
  BallController& w = script(white());
  w.ballActive = false;  // gone down, still on the table for this check
  AudioSource* click = w.audioSources[BallController::kClick];
  place(white(), {0, 0, 0});
  place(ball("1"), {0.6f, 0, 0});
  place(ball("2"), {-0.6f, 0, 0});
  strike(white(), {1, 0, 0}, 2.f);
  for (int i = 0; i < 30 && !w.ballInactivePlayedAudio; ++i) app->runFrames(1);
  EXPECT_TRUE(w.ballInactivePlayedAudio);
  EXPECT_TRUE(click->isPlaying());
  EXPECT_FLOAT_EQ(click->volume(), 0.6f);
  click->stop();
  place(white(), {0, 0, 0});
  strike(white(), {-1, 0, 0}, 2.f);
  for (int i = 0; i < 30; ++i) app->runFrames(1);
  EXPECT_FALSE(click->isPlaying()) << "never again in the scene";
}

// ------------------------------------------------------------------------------ placement

TEST(FreeSpot, WalksLeftUntilNoBallIsWithinOneDiameter) {
  const Vec3 p{-3, -0.8f, 0};
  struct Case {
    const char* what;
    std::vector<Vec3> balls;
    float x;
  };
  const Case cases[] = {
      {"free", {{0, 0, 0}, {-3, 1, 0}}, -3},
      {"a ball 0.2 left", {{-3.2f, -0.8f, 0}}, -3.6f},
      {"a ball exactly 0.38 away", {{-3.38f, -0.8f, 0}}, -3},
      {"a row along x", {{-3, -0.8f, 0}, {-3.38f, -0.8f, 0}, {-3.76f, -0.8f, 0}}, -4.2f},
      // The second ball is only met after the first has been passed: the scan restarts.
      {"a ball found on the second scan", {{-3.5f, -0.6f, 0}, {-3, -0.8f, 0}}, -3.9f},
  };
  for (const Case& c : cases) {
    const Vec3 r = CueController::freeSpot(p, c.balls);
    EXPECT_NEAR(r.x, c.x, 1e-4f) << c.what;
    EXPECT_EQ(r.y, p.y);
    EXPECT_EQ(r.z, p.z);
  }
}

// ------------------------------------------------------------------------------ cosmetics

TEST(FakeShadow, PushedFromTheTableCentreAndNudged) {
  const Vec3 c{0, -0.8f, 0};
  const Vec3 atCentre = FakeShadowController::shadowPosition(c, c);
  EXPECT_FLOAT_EQ(atCentre.x, -0.01f);
  EXPECT_FLOAT_EQ(atCentre.y, -0.81f);
  EXPECT_FLOAT_EQ(atCentre.z, 0.04f);
  const Vec3 corner{6, 2.2f, 0};
  const Vec3 n = (corner - c).normalized();
  const Vec3 s = FakeShadowController::shadowPosition(corner, c);
  EXPECT_NEAR(s.x, 6 + 0.04f * n.x - 0.01f, 1e-5f);
  EXPECT_NEAR(s.y, 2.2f + 0.04f * n.y - 0.01f, 1e-5f);
}

TEST_F(TableTest, ShadowFollowsItsBallAndGoesWithThePot) {
  play({3});
  SceneObject& b = ball("3");
  app->runFrames(1);  // the balls' own start
  auto* fs = b.getComponent<FakeShadowController>();
  ASSERT_NE(fs, nullptr);
  SceneObject* shadow = fs->shadow.get();
  ASSERT_NE(shadow, nullptr);
  app->runFrames(1);
  const Vec3 want = FakeShadowController::shadowPosition(
      b.transform().position(), SceneObject::find("Table")->transform().position());
  EXPECT_NEAR(shadow->transform().position().x, want.x, 1e-5f);
  setUpPot(b);
  strike(white(), kDiagonal, 5.f);
  ASSERT_TRUE(runUntilPotted(b));
  app->runFrames(1);
  EXPECT_FALSE(shadow->activeSelf());
  EXPECT_FALSE(fs->enabled());
}

TEST(TimeBodyLimit, RoundsHalvesToEven) {
  EXPECT_EQ(TimeBody::poseLimit(0.2f, 0.02f), 10);
  EXPECT_EQ(TimeBody::poseLimit(0.625f, 0.25f), 2);  // 2.5
  EXPECT_EQ(TimeBody::poseLimit(0.875f, 0.25f), 4);  // 3.5
  EXPECT_EQ(TimeBody::poseLimit(0.375f, 0.25f), 2);  // 1.5
  EXPECT_EQ(TimeBody::poseLimit(0.7f, 0.25f), 3);    // 2.8
}

TEST_F(TableTest, RecorderKeepsElevenPosesAndWalksBackAlongThem) {
  play({});
  auto* tb = white().getComponent<TimeBody>();
  ASSERT_NE(tb, nullptr);
  body(white()).setVelocity({3, 0, 0});
  runGame(0.3);  // 15 steps, still moving
  EXPECT_EQ(tb->pointsInTime.size(), 11u);
  const float before = white().transform().position().x;
  GlobalGameHandler::isBumper = true;
  app->runFrames(1);  // its steps still record; the frame hook starts the replay
  EXPECT_TRUE(body(white()).isKinematic());
  ASSERT_EQ(tb->pointsInTime.size(), 11u);
  const Vec3 oldest = tb->pointsInTime.back().position;
  // Walked back one pose per step to where it was 0.2 s ago, then released.
  float least = before;
  for (int i = 0; i < 8; ++i) {
    app->runFrames(1);
    least = std::min(least, white().transform().position().x);
  }
  EXPECT_NEAR(least, oldest.x, 1e-4f);
  EXPECT_LT(tb->pointsInTime.size(), 3u) << "the history is used up";
  EXPECT_LT(least, before - 0.3f);
  GlobalGameHandler::isBumper = false;
  app->runFrames(1);
  EXPECT_FALSE(body(white()).isKinematic());
}

// ------------------------------------------------------------------------------ pot count icon

TEST_F(TableTest, PotCountIconShakesWhileItGrowsToFive) {
  GameController& gc = play({3, 8});
  gc.setPotedBalls(1);
  float peak = 0;
  for (int i = 0; i < 40; ++i) {
    app->runFrames(1);
    peak = std::max(peak, gc.hud.BallsImg->localScale().x);
  }
  EXPECT_GT(peak, 4.5f) << "the grow reaches about 5 under the shake";
  runGame(1.5);
  EXPECT_NEAR(gc.hud.BallsImg->localScale().x, 1.f, 1e-3f);
}

}  // namespace
}  // namespace p8
