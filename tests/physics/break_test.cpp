// Full racks broken at 12 m/s on the Classic table: nothing tunnels, overlaps or gains
// energy, every ball comes to a dead stop, and the same break gives the same result twice.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "shots.h"

namespace p8 {
namespace {

using namespace p8::test;

ShotSpec breakShot(const TableLayout& table, int variant) {
  auto j = Resources::loadJson("tables/layout00");
  ShotSpec s;
  s.table = table;
  const auto& m = (*j)["markers"];
  const auto& cue = (*j)["whiteBallPos"];
  // Variants move the cue ball up to 0.3 off the rack's axis and aim at the apex within ±1°.
  const float dy = 0.3f * std::sin(variant * 1.7f);
  s.balls.push_back({"cue", {cue[0].get<float>(), cue[1].get<float>() + dy}});
  for (int i = 0; i < 15; ++i)
    s.balls.push_back({std::to_string(i + 1), {m[i][0].get<float>(), m[i][1].get<float>()}});
  const Vec2 apex = s.balls[1].pos;
  const double aim = std::atan2(apex.y - s.balls[0].pos.y, apex.x - s.balls[0].pos.x) +
                     kDeg2Rad * std::sin(variant * 2.3);
  s.velocity = {m2w(12 * std::cos(aim)), m2w(12 * std::sin(aim)), 0};
  s.maxTime = 60;
  return s;
}

// 100 breaks. After every fixed step: no ball in play outside the cushions, no two balls
// overlapping by more than 1 mm, the kinetic energy never above 1.005 of the strike's; at the
// end every ball in play rests with both speeds below 1e-5.
TEST(Break, HundredBreaksNeverTunnelOverlapOrGainEnergy) {
  const TableLayout table = classicTable();
  const double overlapLimit = m2w(0.001);
  int pots = 0;
  double worstOverlap = 0, worstEnergy = 0;
  for (int variant = 0; variant < 100; ++variant) {
    ShotRunner run(breakShot(table, variant));
    double e0 = -1;
    while (run.step()) {
      const double e = run.kineticEnergy();
      if (e0 < 0) e0 = run.shotSpec().ballMass * 0.5 * run.shotSpec().velocity.sqrLength();
      worstEnergy = std::max(worstEnergy, e / e0);
      ASSERT_LE(e, 1.005 * e0) << "variant " << variant << " at " << run.sim().time();
      for (std::size_t i = 0; i < 16; ++i)
        for (std::size_t k = i + 1; k < 16; ++k) {
          if (!run.inPlay(i) || !run.inPlay(k)) continue;
          const double d =
              Vec3::distance(run.sim().position(run.ball(i)), run.sim().position(run.ball(k)));
          worstOverlap = std::max(worstOverlap, 2 * kR - d);
          ASSERT_GE(d, 2 * kR - overlapLimit)
              << "variant " << variant << " balls " << i << "," << k;
        }
    }
    ShotResult r = run.result();
    ASSERT_TRUE(r.escaped.empty()) << "variant " << variant << ": " << r.escaped.front();
    EXPECT_LT(r.simulatedTime, 60.0) << "variant " << variant << " still moving";
    for (std::size_t i = 0; i < 16; ++i) {
      if (!run.inPlay(i)) {
        ++pots;
        continue;
      }
      EXPECT_LT(run.sim().velocity(run.ball(i)).length(), 1e-5);
      EXPECT_LT(run.sim().angularVelocity(run.ball(i)).length(), 1e-5);
    }
  }
  EXPECT_GT(pots, 20) << "breaks should pot something now and then";
  RecordProperty("worst_overlap_mm", std::to_string(w2m(worstOverlap) * 1000));
  RecordProperty("worst_energy_ratio", std::to_string(worstEnergy));
}

// The same shot in two fresh worlds gives bit-identical final positions and the same events.
TEST(Break, SameShotInFreshWorldsIsBitIdentical) {
  const TableLayout table = classicTable();
  for (int variant : {0, 7}) {
    ShotResult a = runShot(breakShot(table, variant));
    ShotResult b = runShot(breakShot(table, variant));
    ASSERT_EQ(a.balls.size(), b.balls.size());
    for (std::size_t i = 0; i < a.balls.size(); ++i) {
      EXPECT_EQ(std::memcmp(&a.balls[i].finalPos, &b.balls[i].finalPos, sizeof(Vec2)), 0) << i;
      EXPECT_EQ(a.balls[i].pocket, b.balls[i].pocket);
    }
    ASSERT_EQ(a.events.size(), b.events.size());
    for (std::size_t i = 0; i < a.events.size(); ++i) {
      EXPECT_EQ(a.events[i].time, b.events[i].time);
      EXPECT_EQ(a.events[i].a, b.events[i].a);
      EXPECT_EQ(a.events[i].b, b.events[i].b);
    }
    EXPECT_EQ(a.substeps, b.substeps);
  }
}

}  // namespace
}  // namespace p8
