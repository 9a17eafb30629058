// The shot's rules on a bare physics world: no scene, no components. A few balls, a pocket and
// a speed-up zone laid out by hand, and the rules played on them as the game and the planner
// play them.
#include "play/shot_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/physics_config.h"
#include "platform/physics_sim.h"

namespace p8 {
namespace {

using namespace shot_rules;

constexpr float kR = kBallRadius;
constexpr float kMass = 0.0195f;
constexpr std::uint32_t kGuide = (1u << kLayerDefault) | (1u << kLayerObjectBall);

PhysicsConfig projectConfig() {
  PhysicsConfig c;
  c.layers = LayerMatrix::project();
  return c;
}

// A bare table: balls on the cloth, pockets and zones as triggers, no cushions.
struct Table {
  PhysicsSim sim{projectConfig()};
  ShotWorld world;

  Table() {
    world.sim = &sim;
    world.guideMask = kGuide;
    world.balls.push_back(ball({0, 0}, kLayerCueBall));
  }
  BodyId ball(Vec2 at, int layer) {
    BodyDesc d;
    d.kind = BodyKind::Dynamic;
    d.shapes = {ShapeDesc{}};
    d.shapes[0].radius = kR;
    d.position = {at.x, at.y, 0};
    d.mass = kMass;
    d.constraints = kFreezePositionZ;
    d.maxAngularVelocity = 150.f;
    d.layer = layer;
    d.material.name = kBallMaterial;
    return sim.add(d);
  }
  std::size_t objectBall(Vec2 at, bool eight = false) {
    world.balls.push_back(ball(at, kLayerObjectBall));
    if (eight) world.eight = world.balls.size() - 1;
    return world.balls.size() - 1;
  }
  BodyId trigger(Vec2 at, float radius, TriggerRole role) {
    BodyDesc d;
    d.kind = BodyKind::Static;
    d.trigger = true;
    d.shapes = {ShapeDesc{}};
    d.shapes[0].radius = radius;
    d.position = {at.x, at.y, 0};
    d.layer = kLayerPocket;
    const BodyId id = sim.add(d);
    if (world.triggers.size() < id.index) world.triggers.resize(id.index, TriggerRole::None);
    world.triggers[id.index - 1] = role;
    return id;
  }
  Vec2 at(std::size_t i) const { return sim.position(world.balls[i]).xy(); }
};

ShotRequest along(Vec2 d, int power, Vec3 offset = {}) {
  const float l = std::hypot(d.x, d.y);
  return {{d.x / l, d.y / l, 0}, power, offset};
}

void playOut(ShotRun& run) {
  while (run.step()) {
  }
}

TEST(ShotRules, StrikeGivesThePowersImpulseHeldToFullAndSpinFromTheOffset) {
  struct Case {
    int power;
    float speed;  // units/s the cue ball leaves at
  };
  const Case cases[] = {{0, 0.f},
                        {1, kImpulsePerStep / kMass},
                        {25, 25 * kImpulsePerStep / kMass},
                        {50, 50 * kImpulsePerStep / kMass},
                        {80, 50 * kImpulsePerStep / kMass},
                        {-3, 0.f}};
  for (const Case& c : cases) {
    Table t;
    t.sim.setVelocity(t.world.balls[0], {3, 3, 0});  // what it had is dropped
    strike(t.sim, t.world.balls[0], along({0, 1}, c.power));
    const Vec3 v = t.sim.velocity(t.world.balls[0]);
    EXPECT_NEAR(v.x, 0.f, 1e-5f) << c.power;
    EXPECT_NEAR(v.y, c.speed, 1e-3f) << c.power;
  }
  // Struck off its centre it leaves spinning, the offset's side deciding which way.
  Table up, down;
  strike(up.sim, up.world.balls[0], along({0, 1}, 20, {0, 0, -0.1f}));
  strike(down.sim, down.world.balls[0], along({0, 1}, 20, {0, 0, 0.1f}));
  const float wUp = up.sim.angularVelocity(up.world.balls[0]).x;
  const float wDown = down.sim.angularVelocity(down.world.balls[0]).x;
  EXPECT_NE(wUp, 0.f);
  EXPECT_LT(wUp * wDown, 0.f);
}

TEST(ShotRules, ReachesContactLooksOneStepAheadWithItsMargin) {
  const Vec3 start{0, 0, 0}, ring{0, 2, 0};
  struct Case {
    float at, speed;
    bool reaches;
  };
  // 2 to the ring, a radius of 0.19 and a step of 0.02 s at 1.25 of the travel.
  const Case cases[] = {{0, 10, false},   {1.6f, 10, true}, {1.5f, 10, false}, {1.82f, 0, true},
                        {1.7f, 0, false}, {1.2f, 25, true}, {1.2f, 24, false}};
  for (const Case& c : cases)
    EXPECT_EQ(reachesContact(start, ring, {0, c.at, 0}, {0, c.speed, 0}, 0.02f, kR), c.reaches)
        << c.at << " at " << c.speed;
}

TEST(ShotRules, FirstContactReleasesAheadOrSnapsBackOnlyForAStrikeAtABall) {
  FirstContact c;
  auto nothing = [](Vec3, Vec3, float) { return false; };
  auto solid = [](Vec3, Vec3, float) { return true; };
  // At a cushion: never aimed, nothing to do.
  EXPECT_FALSE(c.strike({0, 0, 0}, {0, 3, 0}, {0, 1, 0}, kR, false));
  EXPECT_EQ(c.beforeStep({0, 2.9f, 0}, {0, 10, 0}, 0.02f, solid), FirstContact::Act::None);
  // At a ball: aimed until the step that reaches the ring releases it.
  EXPECT_TRUE(c.strike({0, 0, 0}, {0, 3, 0}, {0, 1, 0}, kR, true));
  EXPECT_EQ(c.afterStrike({0, 0, 0}, {0, 20, 0}, 0.02f), FirstContact::Act::None);
  EXPECT_EQ(c.beforeStep({0, 1, 0}, {0, 20, 0}, 0.02f, nothing), FirstContact::Act::None);
  EXPECT_TRUE(c.aimed());
  EXPECT_EQ(c.beforeStep({0, 2.5f, 0}, {0, 20, 0}, 0.02f, solid), FirstContact::Act::Release);
  EXPECT_FALSE(c.aimed());
  EXPECT_EQ(c.beforeStep({0, 2.9f, 0}, {0, 20, 0}, 0.02f, solid), FirstContact::Act::None);
  // Carried past the ring in one step (a speed-up zone): the cast finds what it went through.
  c.strike({0, 0, 0}, {0, 3, 0}, {0, 1, 0}, kR, true);
  EXPECT_EQ(c.beforeStep({0, 1, 0}, {0, 2, 0}, 0.02f, solid), FirstContact::Act::Snap);
  EXPECT_FALSE(c.aimed());
  // A strike that stops short stays aimed until the shot's end.
  c.strike({0, 0, 0}, {0, 3, 0}, {0, 1, 0}, kR, true);
  c.end();
  EXPECT_EQ(c.beforeStep({0, 1, 0}, {0, 0, 0}, 0.02f, solid), FirstContact::Act::None);
}

TEST(ShotRules, SpeedUpZoneGivesEachBallBackItsOwnSpeed) {
  SpeedUpZone z;
  EXPECT_NEAR(z.enter(1, {1, 0, 0}).x, kSpeedUpBurst, 1e-5f);
  EXPECT_NEAR(z.enter(2, {0, -2, 0}).y, -2 * kSpeedUpBurst, 1e-5f);
  EXPECT_NEAR(z.restore(1, false).x, 1.f, 1e-6f);
  EXPECT_NEAR(z.restore(2, true).y, -2.f, 1e-6f);
  EXPECT_TRUE(z.holdsAny());
  EXPECT_NEAR(z.restore(1, true).x, 1.f, 1e-6f) << "its own speed on the way out too";
  EXPECT_FALSE(z.holdsAny());
  // One it never saw enter gets the last entering ball's speed.
  EXPECT_NEAR(z.restore(7, false).y, -2.f, 1e-6f);
}

TEST(ShotRules, RecordJudgesTheEightTheCoinsAndTheLivesOfAShot) {
  // Events in order: 'o' an object ball, '8' the eight ball, 'c' the cue ball.
  struct Case {
    int up;
    const char* events;
    const char* coins;  // per object-ball pot: 'y' pays, 'n' not
    bool eightEarly, cleared;
    bool miss;  // no ball went in a pocket
  };
  const Case cases[] = {
      {3, "", "", false, false, true},      // a miss
      {3, "o", "y", false, false, false},   // a pot
      {3, "oc", "y", false, false, false},  // a pot, then the cue ball down
      {3, "co", "n", false, false, false},  // the cue ball first: the pot pays nothing
      {3, "c", "", false, false, false},    // the cue ball alone costs its own, not a miss
      {3, "8", "y", true, false, false},    // the eight with two others up
      {2, "o8", "yy", false, true, false},  // the last ball, then the eight: cleared
      {2, "8o", "yy", true, false, false},  // the eight before the last ball
      {1, "8", "y", false, true, false},    // the eight alone, last
      {1, "c8", "n", false, true, false},   // cleared with the cue ball down before
  };
  for (const Case& c : cases) {
    ShotRecord r;
    r.start(c.up);
    std::string coins;
    for (const char* e = c.events; *e; ++e) {
      if (*e == 'c') {
        r.cueBall();
        continue;
      }
      coins += r.objectBall(*e == '8').paysCoin ? 'y' : 'n';
    }
    EXPECT_EQ(coins, c.coins) << c.events;
    EXPECT_EQ(r.eightEarly(), c.eightEarly) << c.events;
    EXPECT_EQ(r.cleared(), c.cleared) << c.events;
    EXPECT_EQ(!r.anyPocket(), c.miss) << c.events;
    EXPECT_EQ(r.cueDown(), std::string(c.events).find('c') != std::string::npos) << c.events;
  }
  // A new shot starts clean.
  ShotRecord r;
  r.start(2);
  r.cueBall();
  r.objectBall(true);
  r.start(1);
  EXPECT_FALSE(r.cueDown() || r.eightEarly() || r.eightDown() || r.anyPocket());
  EXPECT_TRUE(r.objectBall(false).paysCoin);
  EXPECT_EQ(resultAtShotEnd(0, true, true), LevelResult::Lost) << "no lives: lost, even cleared";
  EXPECT_EQ(resultAtShotEnd(1, true, true), LevelResult::Won);
  EXPECT_EQ(resultAtShotEnd(1, true, false), LevelResult::Playing);
  EXPECT_EQ(resultAtShotEnd(3, false, true), LevelResult::Playing);
}

TEST(ShotRules, ARunPotsTheBallItIsAimedAtAndStopsWhenEveryBallRests) {
  Table t;
  const std::size_t one = t.objectBall({0, 2});
  t.trigger({0, 4}, 0.3f, TriggerRole::Pocket);
  ShotRun run(t.world, along({0, 1}, 12));
  EXPECT_TRUE(run.contact().aimed()) << "the guide meets the ball first";
  int steps = 0;
  while (run.step()) ++steps;
  EXPECT_FALSE(run.contact().aimed());
  EXPECT_TRUE(run.down(one));
  EXPECT_FALSE(run.down(0));
  EXPECT_NEAR(run.at(one).x, 0.f, 0.05f);
  EXPECT_EQ(run.record().potted(), 1);
  EXPECT_FALSE(run.record().cleared()) << "no eight ball on this table";
  EXPECT_FALSE(run.moving(0));
  EXPECT_LT(run.time(), t.world.maxTime);
  EXPECT_GT(steps, 10);
  // A potted ball leaves play: held still under the table once hidden.
  EXPECT_EQ(t.sim.kind(t.world.balls[one]), BodyKind::Kinematic);
}

TEST(ShotRules, ARunWithThePocketedCueBallRecordsTheScratchAndRemovesIt) {
  Table t;
  t.trigger({0, 2}, 0.3f, TriggerRole::Pocket);
  ShotRun run(t.world, along({0, 1}, 15));
  EXPECT_FALSE(run.contact().aimed()) << "no ball on the line";
  playOut(run);
  EXPECT_TRUE(run.down(0));
  EXPECT_TRUE(run.record().cueDown());
  EXPECT_LT(run.time(), 0.5) << "a ball out of play holds the shot open no longer";
}

TEST(ShotRules, ASpeedUpZoneFlingsAnObjectBallButNotTheCueBall) {
  // The same roll with a zone on its line and without: an object ball sent through it ends
  // further on, the cue ball alone where it would have stopped anyway.
  auto rollsTo = [](bool objectBall, bool zone) {
    Table t;
    std::size_t moved = 0;
    if (objectBall) moved = t.objectBall({0, 0.5f});
    if (zone) t.trigger({0, 1.2f}, 0.2f, TriggerRole::SpeedUp);
    ShotRun run(t.world, along({0, 1}, 3));
    playOut(run);
    return run.at(moved).y;
  };
  EXPECT_EQ(rollsTo(false, true), rollsTo(false, false));
  EXPECT_GT(rollsTo(true, true), rollsTo(true, false) + 0.5f);
}

TEST(ShotRules, TheEightBallEarlyIsRecordedAtItsPot) {
  Table t;
  const std::size_t eight = t.objectBall({0, 2}, true);
  t.objectBall({3, -3});
  t.trigger({0, 4}, 0.3f, TriggerRole::Pocket);
  ShotRun run(t.world, along({0, 1}, 12));
  playOut(run);
  EXPECT_TRUE(run.down(eight));
  EXPECT_TRUE(run.record().eightEarly());
}

TEST(ShotRules, CueBallPathStartsAtTheContactAndEndsWhereTheBallRests) {
  // A half-ball cut: the object ball goes off to one side, the cue ball to the other.
  Table t;
  t.objectBall({kR, 2});
  const ShotRequest shot = along({0, 1}, 10);
  const std::vector<Vec2> path = cueBallPathAfterContact(t.world, shot);
  ASSERT_GT(path.size(), 3u);
  // The first place is the step of the contact: about at the ghost ball, a diameter short.
  EXPECT_NEAR(path.front().y, 2 - std::sqrt(3.f) * kR, 0.35f);
  EXPECT_LT(path.back().x, -0.2f) << "deflected away from the object ball's side";
  EXPECT_FALSE(t.sim.velocity(t.world.balls[0]).sqrLength() > kRestBound) << "at rest";
  // Nothing on the line: no contact, no path.
  Table empty;
  EXPECT_TRUE(cueBallPathAfterContact(empty.world, shot).empty());
}

TEST(ShotRules, CueBallPathTakesNoPlaceShortOfTheContactAndStopsAtItsLength) {
  // A slow full hit on a ball a little way off: the release onto the cue ball's own layer comes
  // a step before the physics meets the ball, and that step's place is still short of it.
  auto pathOf = [](float maxLength) {
    Table t;
    t.objectBall({0, 1.5f});
    return cueBallPathAfterContact(t.world, along({0, 1}, 4, {0, 0, 0.06f}), 500, maxLength);
  };
  const float ringY = 1.5f - 2 * kR;
  const std::vector<Vec2> whole = pathOf(std::numeric_limits<float>::infinity());
  ASSERT_GT(whole.size(), 3u);
  EXPECT_LT(whole.front().y, ringY + 0.01f) << "drawn back off the ball";
  EXPECT_GT(whole.front().y, ringY - 0.02f) << "no place short of the contact";
  const std::vector<Vec2> cut = pathOf(0.2f);
  ASSERT_LT(cut.size(), whole.size());
  float along = std::fabs(cut.front().y - ringY);
  for (std::size_t i = 1; i < cut.size(); ++i) along += (cut[i] - cut[i - 1]).length();
  EXPECT_GE(along, 0.2f);
  for (std::size_t i = 0; i < cut.size(); ++i) EXPECT_EQ(cut[i].y, whole[i].y);
}

TEST(ShotRules, APathPlayedOnACopyLeavesTheWorldAsItWasAndMatchesTheWorldsOwnShot) {
  // A cut with a pocket on the table: the copy names its bodies as the world does.
  Table t;
  t.objectBall({kR, 2});
  const BodyId pocket = t.trigger({-1.2f, 4.2f}, 0.4f, TriggerRole::Pocket);
  const ShotRequest shot = along({0, 1}, 12);
  PhysicsSim copy(projectConfig());
  ShotWorld onCopy = copyForShot(t.sim, copy, t.world.balls, 0, {pocket}, {});
  onCopy.guideMask = kGuide;
  const Vec2 before = t.at(0);
  const std::vector<Vec2> path = cueBallPathAfterContact(onCopy, shot);
  EXPECT_EQ(t.at(0).x, before.x);
  EXPECT_EQ(t.at(0).y, before.y);
  EXPECT_EQ(t.sim.time(), 0.0);
  const std::vector<Vec2> own = cueBallPathAfterContact(t.world, shot);
  ASSERT_FALSE(own.empty());
  ASSERT_EQ(path.size(), own.size());
  EXPECT_EQ(path.back().x, own.back().x);
  EXPECT_EQ(path.back().y, own.back().y);
}

}  // namespace
}  // namespace p8
