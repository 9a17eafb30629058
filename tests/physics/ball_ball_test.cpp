// Ball-on-ball contacts: restitution, momentum, the line of centres the guide line draws, and
// the classic cue-ball results (stun cut, follow and draw, the 30-degree rule).
#include <gtest/gtest.h>

#include <cmath>

#include "shots.h"

namespace p8 {
namespace {

using namespace p8::test;

constexpr double kE = 0.95;

ShotSpec twoBalls(Vec2 cue, Vec2 object, Vec3 velocity, Vec3 spin = {}) {
  ShotSpec s;
  s.balls = {{"cue", cue}, {"1", object}};
  s.velocity = velocity;
  s.spin = spin;
  s.maxTime = 30;
  return s;
}

// Head-on, at every speed from a slow touch to a break: the separation speed is 0.95 of the
// approach speed within 0.005, and momentum is kept within 1e-4 (relative).
TEST(BallBall, HeadOnRestitutionAndMomentumAtEverySpeed) {
  for (double v : {0.1, 0.3, 1.0, 3.0, 6.0, 12.0}) {
    ShotRunner run(twoBalls({0, 0}, {float(2 * kR + 0.05), 0}, {m2w(v), 0, 0}));
    auto ev = runUntilContact(run, run.ball(0), run.ball(1));
    ASSERT_TRUE(ev) << v;
    const Vec3 n = ev->normal;
    const Vec3 a0 = before(*ev, run.ball(0)), b0 = before(*ev, run.ball(1));
    const Vec3 a1 = after(*ev, run.ball(0)), b1 = after(*ev, run.ball(1));
    const double approach = Vec3::dot(a0 - b0, n), separation = Vec3::dot(a1 - b1, n);
    EXPECT_NEAR(-separation / approach, kE, 0.005) << v << " m/s";
    const Vec3 p0 = a0 + b0, p1 = a1 + b1;
    EXPECT_LE((p1 - p0).length() / p0.length(), 1e-4) << v << " m/s";
  }
}

// The object ball leaves along the line of centres at first touch, within 0.5°, for cut
// angles 0..80° and speeds 0.3..5 m/s. The line of centres is known from the set-up.
TEST(BallBall, ObjectBallFollowsTheLineOfCentres) {
  double worst = 0;
  for (double cut = 0; cut <= 80.01; cut += 10) {
    for (double v : {0.3, 1.0, 2.5, 5.0}) {
      const double c = cut * kDeg2Rad;
      const Vec2 cue{float(-0.2 - 2 * kR * std::cos(c)), float(-2 * kR * std::sin(c))};
      ShotRunner run(twoBalls(cue, {0, 0}, {m2w(v), 0, 0}));
      auto ev = runUntilContact(run, run.ball(0), run.ball(1));
      ASSERT_TRUE(ev) << cut << " " << v;
      const double err = std::fabs(degrees(after(*ev, run.ball(1))) - cut);
      worst = std::max(worst, err);
      EXPECT_LE(err, 0.5) << "cut " << cut << "°, " << v << " m/s";
    }
  }
  RecordProperty("worst_guide_error_deg", std::to_string(worst));
}

// A sliding cue ball without spin leaves at atan(2 tan θ / (1 − e)) from the object ball's
// path: 88.57° at a 45° cut with e = 0.95 (90° only if e were 1). Tolerance 0.5°.
TEST(BallBall, StunCutLeavesNearlyAtRightAngles) {
  for (double cut : {15.0, 30.0, 45.0, 60.0, 75.0}) {
    const double c = cut * kDeg2Rad;
    const Vec2 cue{float(-0.05 - 2 * kR * std::cos(c)), float(-2 * kR * std::sin(c))};
    ShotRunner run(twoBalls(cue, {0, 0}, {m2w(2.0), 0, 0}));
    auto ev = runUntilContact(run, run.ball(0), run.ball(1));
    ASSERT_TRUE(ev);
    const double between = degrees(after(*ev, run.ball(1))) - degrees(after(*ev, run.ball(0)));
    const double expected = std::atan(2 * std::tan(c) / (1 - kE)) * kRad2Deg;
    EXPECT_NEAR(between, expected, 0.5) << "cut " << cut;
    if (cut == 45.0) {
      EXPECT_NEAR(between, 88.57, 0.02);
    }
  }
}

// Full-ball hits: after the collision the cue ball slides until it rolls at
// v_f = (5/7)(1 − e)/2 · v − (2/7) R ω_y, from its speed v and spin ω_y at contact: a rolling
// ball follows at 0.3036 v, a stun shot almost stops, backspin draws it back. Rolling
// resistance is off so the final speed can be read at the end. Tolerance: 1% of v.
TEST(BallBall, FollowStunAndDrawAfterAFullBallHit) {
  struct Case {
    const char* name;
    double spinFactor;  // R ω_y / v: -1 rolling, 0 stun, +1 draw
  };
  for (Case k : {Case{"follow", -1.0}, Case{"stun", 0.0}, Case{"draw", 1.0}}) {
    const float v = m2w(2.0);
    ShotSpec s = twoBalls({0, 0}, {float(2 * kR + 0.01), 0}, {v, 0, 0},
                          {0, float(k.spinFactor * v / kR), 0});
    s.physics.cloth.rollingResistance = 0;
    s.maxTime = 3;
    ShotRunner run(s);
    auto ev = runUntilContact(run, run.ball(0), run.ball(1));
    ASSERT_TRUE(ev);
    const double vb = before(*ev, run.ball(0)).x, wb = spinBefore(*ev, run.ball(0)).y;
    const double expected = 5.0 / 7.0 * (1 - kE) / 2 * vb - 2.0 / 7.0 * kR * wb;
    while (run.step()) {
    }
    EXPECT_NEAR(run.sim().velocity(run.ball(0)).x, expected, 0.01 * vb) << k.name;
    if (k.spinFactor < 0) {
      EXPECT_NEAR(expected / vb, 0.3036, 1e-3);
    }
    if (k.spinFactor > 0) {
      EXPECT_LT(run.sim().velocity(run.ball(0)).x, -0.25 * vb);
    }
  }
}

// A rolling cue ball that cuts an object ball ends up deflected by
// atan2(sin θ, k cos θ) − θ with k = 2/7 + (5/14)(1 − e); between a quarter- and a
// three-quarter-ball hit that stays within 25..34° ("the 30° rule"). Tolerance 0.3°.
TEST(BallBall, RollingCueBallFollowsThe30DegreeRule) {
  const double kFollow = 2.0 / 7.0 + 5.0 / 14.0 * (1 - kE);
  for (double cut : {10.0, 15.0, 20.0, 30.0, 40.0, 45.0, 60.0}) {
    const double c = cut * kDeg2Rad;
    const float v = m2w(1.5);
    const Vec2 cue{float(-0.1 - 2 * kR * std::cos(c)), float(-2 * kR * std::sin(c))};
    ShotSpec s = twoBalls(cue, {0, 0}, {v, 0, 0}, {0, float(-v / kR), 0});
    s.physics.cloth.rollingResistance = 0;
    s.maxTime = 3;
    ShotRunner run(s);
    while (run.step()) {
    }
    const double deflection = -degrees(run.sim().velocity(run.ball(0)));
    const double expected = std::atan2(std::sin(c), kFollow * std::cos(c)) * kRad2Deg - cut;
    EXPECT_NEAR(deflection, expected, 0.3) << "cut " << cut;
    if (cut >= 15 && cut <= 45) {
      EXPECT_GE(deflection, 25.0) << cut;
      EXPECT_LE(deflection, 34.0) << cut;
    }
  }
}

// A row of touching balls hit end-on passes the hit along one pair at a time, as separate
// impacts: the last ball leaves with ((1 + e) / 2)³ of the cue ball's speed (within 1%),
// and the cue ball pressing on the stopped row afterwards does not stall the stepping.
TEST(BallBall, TouchingRowPassesTheHitAlong) {
  const float d = float(2 * kR);
  ShotSpec s;
  s.balls = {{"cue", {0, 0}}, {"a", {1, 0}}, {"b", {1 + d, 0}}, {"c", {1 + 2 * d, 0}}};
  const float v = m2w(1.5);
  s.velocity = {v, 0, 0};
  s.spin = {0, float(-v / kR), 0};  // rolling: it follows through and presses on
  s.physics.cloth.rollingResistance = 0;
  s.maxTime = 1;
  ShotRunner run(s);
  int steps = 0;
  while (run.step()) ++steps;
  EXPECT_LT(run.sim().totalSubsteps(), 40 * steps) << "pressing contacts cut the steps finely";
  const double vc = run.sim().velocity(run.ball(3)).x;
  // c slid off at ((1 + e) / 2)³ v and then rolled at 5/7 of that.
  EXPECT_NEAR(vc, 5.0 / 7.0 * std::pow((1 + kE) / 2, 3) * v, 0.01 * v);
  EXPECT_LT(run.sim().velocity(run.ball(1)).x, 0.4 * v);
}

}  // namespace
}  // namespace p8
