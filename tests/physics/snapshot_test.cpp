// A world put back to a snapshot: the bodies come back as they stood (one removed since under
// its old handle, one made since gone), the clock and the contacts start over, and the same
// break played from it again ends as it does in a world made anew.
#include <gtest/gtest.h>

#include <vector>

#include "shots.h"

namespace p8 {
namespace {

using namespace p8::test;

// A full rack on the Classic table, the cue ball still.
ShotSpec rack() {
  auto j = Resources::loadJson("tables/layout00");
  ShotSpec s;
  s.table = classicTable();
  const auto& m = (*j)["markers"];
  const auto& cue = (*j)["whiteBallPos"];
  s.balls.push_back({"cue", {cue[0].get<float>(), cue[1].get<float>()}});
  for (int i = 0; i < 15; ++i)
    s.balls.push_back({std::to_string(i + 1), {m[i][0].get<float>(), m[i][1].get<float>()}});
  s.maxTime = 60;
  return s;
}

// Breaks the rack at 8 m/s and plays `steps` fixed steps; where every ball ends.
std::vector<Vec3> breakRack(ShotRunner& run, int steps) {
  PhysicsSim& sim = run.sim();
  sim.setVelocity(run.ball(0), {m2w(8), m2w(0.1), 0});
  for (int i = 0; i < steps; ++i) sim.step(0.02f);
  std::vector<Vec3> out;
  for (std::size_t i = 0; i < run.shotSpec().balls.size(); ++i)
    out.push_back(sim.position(run.ball(i)));
  return out;
}

TEST(Snapshot, RestoreBringsTheWorldBackAndReplaysAsAFreshOne) {
  ShotRunner fresh(rack()), reused(rack());
  PhysicsSim& sim = reused.sim();
  const auto start = sim.snapshot();
  const BodyId five = reused.ball(5);
  const Vec3 fiveAt = sim.position(five);
  sim.sleep(reused.ball(9));
  const auto asleep = sim.snapshot();

  // A first run that removes a ball and adds a body on the way.
  sim.setVelocity(reused.ball(0), {m2w(8), 0, 0});
  for (int i = 0; i < 20; ++i) sim.step(0.02f);
  sim.remove(five);
  BodyDesc post;
  post.shapes.push_back({});
  const BodyId added = sim.add(post);
  for (int i = 0; i < 20; ++i) sim.step(0.02f);
  ASSERT_FALSE(sim.alive(five));

  sim.restore(*asleep);
  EXPECT_EQ(sim.time(), 0.0);
  EXPECT_TRUE(sim.alive(five));
  EXPECT_FALSE(sim.alive(added));
  EXPECT_EQ(sim.position(five), fiveAt);
  EXPECT_TRUE(sim.sleeping(reused.ball(9)));
  EXPECT_EQ(sim.velocity(reused.ball(0)), Vec3{});
  EXPECT_TRUE(sim.events().empty());

  sim.restore(*start);
  EXPECT_FALSE(sim.sleeping(reused.ball(9)));
  const std::vector<Vec3> again = breakRack(reused, 200);
  const std::vector<Vec3> anew = breakRack(fresh, 200);
  for (std::size_t i = 0; i < anew.size(); ++i)
    EXPECT_LT(Vec3::distance(again[i], anew[i]), 1e-3f) << "ball " << i;
}

}  // namespace
}  // namespace p8
