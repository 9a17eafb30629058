// The bot's shot choice on the game's own table and physics: it pots what can be potted, keeps
// the eight ball for last, and reads its skill from the command line's words.
#include "scenes/shot_planner.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/resources.h"
#include "play/table_layout.h"

namespace p8 {
namespace {

ShotPlanner classicTable() {
  Resources::setDataDir(P8_SOURCE_DATA_DIR);
  auto layout = TableLayoutData::load(0);
  EXPECT_TRUE(layout.has_value());
  return ShotPlanner(physicsLayout(*layout));
}

TEST(ShotPlanner, PotsTheLastBallAndItsPlanHoldsOnThePhysics) {
  const ShotPlanner planner = classicTable();
  std::mt19937_64 rng(1);
  // The eight ball a little off the line to the top right corner: a gentle cut.
  const std::vector<ShotBall> balls{{"WhiteBall", {-3.0f, -0.8f}}, {"8", {3.5f, 1.0f}}};
  const PlannedShot plan = planner.plan(balls, BotSkill{}, rng);
  EXPECT_TRUE(plan.expectsPot);
  EXPECT_EQ(plan.ball, "8");
  EXPECT_GT(plan.simulated, 0);
  const auto o = planner.simulate(balls, plan.angleDeg, plan.power);
  EXPECT_TRUE(o.cleared);
  EXPECT_FALSE(o.scratch);
  // Far off the planned line the same ball misses: the plan is not a lucky default.
  const auto off = planner.simulate(balls, plan.angleDeg + 20, plan.power);
  EXPECT_FALSE(off.cleared);
}

TEST(ShotPlanner, NeverAimsAtTheEightBallWhileOthersAreUp) {
  const ShotPlanner planner = classicTable();
  std::mt19937_64 rng(2);
  // The eight ball sits straight in front of a corner; ball 1 needs a cut.
  const std::vector<ShotBall> balls{
      {"WhiteBall", {-3.0f, -0.8f}}, {"8", {-5.0f, -2.9f}}, {"1", {2.5f, 0.4f}}};
  const PlannedShot plan = planner.plan(balls, BotSkill{}, rng);
  EXPECT_NE(plan.ball, "8");
  const auto o = planner.simulate(balls, plan.angleDeg, plan.power);
  EXPECT_FALSE(o.eightEarly);
  // Knocking the eight ball in first (it lies near the line to the corner) scores worst.
  const float toEight = std::atan2(-2.9f + 0.8f, -5.0f + 3.0f) * kRad2Deg;
  const auto early = planner.simulate(balls, toEight, 20);
  EXPECT_TRUE(early.eightEarly);
  EXPECT_LT(early.score, o.score);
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
