// The bot on the real game scene, headless: what its planner expects of a shot is what the
// game does (it plays on copies of the game's own world, by the game's rules), on a kick into
// a rack between posts, on a table with speed-up zones and on the classic table; its choice
// keeps the eight ball for last; and it reads its skill from the command line's words.
#include "scenes/shot_planner.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>

#include "../support/headless_scene.h"
#include "play/game_controller.h"
#include "play/global_variable.h"
#include "play/table_layout.h"
#include "scenes/bot_play.h"
#include "scenes/game_scene.h"
#include "scenes/level_bot.h"
#include "shell/stored_keys.h"

namespace p8 {
namespace {

// Plays `level` headless with the bot until `shots` shots have ended (or the level did); the
// bot's report.
nlohmann::json playLevel(int level, const BotSkill& skill, std::uint64_t seed, std::size_t shots) {
  BotPlay play;
  play.level = level;
  play.skill = skill;
  play.seed = seed;
  play.dataDir = P8_SOURCE_DATA_DIR;
  play.maxFrames = 60L * 60 * 20;
  play.stopWhen = [&](const LevelBot& bot) { return bot.report()["shotLog"].size() >= shots; };
  return playLevelWithBot(play).report;
}

// Every shot's balls stop where the planner's copy of the world said: a kick into the rack between
// the two posts (layout 5), a table with speed-up zones by its pockets, the classic table's
// break, and first shots that pot a ball early and play on long after (its leaving the world
// reorders what the solver meets), or scratch the cue ball.
TEST(BotOnGame, ThePlannersPredictionIsWhatTheGameDoes) {
  struct Case {
    int level;
    std::size_t shots;
    const char* what;
  };
  for (const Case& c : {Case{33, 4, "kick into the rack between two posts"},
                        Case{11, 4, "table with speed-up zones"}, Case{1, 4, "classic table"},
                        Case{15, 1, "a ball potted at the 15th step, then a long run"},
                        Case{60, 1, "a ball potted, the rack of 15 played on"},
                        Case{13, 1, "a ball and the cue ball potted"}}) {
    SCOPED_TRACE(c.what);
    const auto r = playLevel(c.level, *BotSkill::parse("strong"), 3, c.shots);
    const auto& log = r["shotLog"];
    ASSERT_GE(log.size(), 1u) << r.dump();
    // The first shot starts from the world as the level laid it, and the copy holds all of it
    // that a step reads: it plays the game's shot bit for bit, the cue ball's scratch too.
    // Later ones start from a world with a history (balls potted, the cue ball's layer
    // changed at every strike), which a copy made anew must not feel; the game's world may
    // still change a little between the check and the strike, float noise that a chain of
    // contacts can grow to a thousandth.
    EXPECT_EQ(log[0]["offPrediction"].get<double>(), 0.0) << log[0].dump();
    for (const auto& shot : log) {
      ASSERT_TRUE(shot.contains("offPrediction")) << shot.dump();
      EXPECT_LT(shot["offPrediction"].get<double>(), 1e-3) << shot.dump();
    }
  }
}

// On the classic table with the eight ball straight in front of a corner and ball 1 far from
// it, the planner takes ball 1 (it keeps the eight ball for last) on the game's own world,
// and knocking the eight ball in first is what it prices worst.
class BotOnGameScene : public test::GameSceneFixture {};

TEST_F(BotOnGameScene, NeverAimsAtTheEightBallWhileOthersAreUp) {
  const auto layout = TableLayoutData::load(0);
  ASSERT_TRUE(layout);
  // The marker nearest a corner for the eight, the one farthest from it for ball 1.
  const Vec2 corner = layout->pockets[0].center;
  std::size_t nearest = 0, farthest = 0;
  auto d = [&](std::size_t i) { return (layout->markers[i] - corner).length(); };
  for (std::size_t i = 1; i < layout->markers.size(); ++i) {
    if (d(i) < d(nearest)) nearest = i;
    if (d(i) > d(farthest)) farthest = i;
  }
  openLevel(levelJson(5, 0, 300, {8, 1}, {int(nearest), int(farthest)}), 1);
  app->runFrames(28);
  const PlanWorld world = planWorldOfGame();
  ASSERT_EQ(world.balls.size(), 3u);
  const ShotPlanner planner = plannerFor(*layout);
  std::mt19937_64 rng(2);
  const PlannedShot plan = planner.plan(world, BotSkill{}, rng);
  ASSERT_FALSE(plan.choices.empty());
  const ShotChoice& best = plan.choices.front();
  EXPECT_NE(best.ball, "8");
  Strike s;
  s.angleDeg = best.angleDeg;
  s.power = best.power;
  s.offset = planner.spinOffset(best.spin);
  const auto o = planner.simulate(world, s, 5, true);
  EXPECT_FALSE(o.eightEarly);
  Strike early;
  // The ghost ball behind the eight on its line to the corner.
  const Vec2 c = world.balls[0].pos, e = layout->markers[nearest];
  const Vec2 u = (corner - e) / (corner - e).length();
  const Vec2 ghost = e - u * (2 * layout->ballRadius);
  early.angleDeg = std::atan2(ghost.y - c.y, ghost.x - c.x) * kRad2Deg;
  early.power = 20;
  const auto bad = planner.simulate(world, early, 5, true);
  EXPECT_TRUE(bad.eightEarly);
  EXPECT_LT(bad.score, o.score);
}

// A candidate's play stops once every ball rolls free to its stop (or all are slow and clear
// of the pockets) and reads the leave from where they will rest: the same balls down, and
// every ball within a few hundredths of where the whole shot played on the full world leaves
// it. Shots round the cue ball in a scattered rack of seven on the classic table.
TEST_F(BotOnGameScene, AnEarlyStoppedCandidateEndsWhereTheWholeShotDoes) {
  const auto layout = TableLayoutData::load(0);
  ASSERT_TRUE(layout);
  openLevel(levelJson(9, 0, 300, {1, 2, 3, 8, 4, 5, 6}, {0, 3, 6, 9, 11, 13, 14}), 1);
  app->runFrames(28);
  const PlanWorld world = planWorldOfGame();
  ASSERT_EQ(world.balls.size(), 8u);
  const ShotPlanner planner = plannerFor(*layout);
  int stopped = 0;
  for (int k = 0; k < 12; ++k) {
    Strike s;
    s.angleDeg = float(k) * 30.f + 7.f;
    s.power = 8 + 3 * k;
    const auto cut = planner.simulate(world, s, 9, false);
    const auto whole = planner.simulate(world, s, 9, true);
    SCOPED_TRACE("angle " + std::to_string(s.angleDeg) + ", power " + std::to_string(s.power));
    ASSERT_EQ(cut.down, whole.down);
    stopped += cut.cut;
    for (std::size_t i = 0; i < whole.final.size(); ++i) {
      if (whole.down[i]) continue;
      EXPECT_LT((cut.final[i] - whole.final[i]).length(), 0.05f) << "ball " << i;
    }
  }
  EXPECT_GE(stopped, 6);
}

// The tutorial's popups pause play, the first before the bot's first shot: the bot closes
// each with its button as a player does, and wins the tutorial's level.
TEST(BotOnGame, ClosesTheTutorialsPopupsAndWinsItsLevel) {
  BotPlay play;
  play.levelFile = std::string(P8_SOURCE_DATA_DIR) + "/Levels/Tutorial.json";
  play.skill = *BotSkill::parse("strong");
  play.seed = 1;
  play.dataDir = P8_SOURCE_DATA_DIR;
  const auto r = playLevelWithBot(play).report;
  EXPECT_EQ(r["layout"], 9) << r.dump();
  EXPECT_EQ(r["result"], "won") << r.dump();
}

TEST(BotSkill, ParsesNamesAndNoiseAndRefusesTheRest) {
  struct Case {
    const char* text;
    bool ok;
    float aim, power;
  };
  for (const Case& c :
       {Case{"strong", true, 0, 0},
        Case{"average", true, BotSkill::kAverageAim, BotSkill::kAveragePower},
        Case{"1.5,20", true, 1.5f, 20}, Case{"", false, 0, 0}, Case{"weak", false, 0, 0},
        Case{"-1,5", false, 0, 0}, Case{"1,", false, 0, 0}, Case{"nan,1", false, 0, 0}}) {
    const auto s = BotSkill::parse(c.text);
    ASSERT_EQ(s.has_value(), c.ok) << c.text;
    if (!s) continue;
    EXPECT_FLOAT_EQ(s->aimNoiseDeg, c.aim) << c.text;
    EXPECT_FLOAT_EQ(s->powerNoisePct, c.power) << c.text;
  }
}

}  // namespace
}  // namespace p8
