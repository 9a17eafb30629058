// A single ball through the whole engine (Bullet, substeps, the cloth): slide, roll, stop,
// spin decay, independence from the substep size, and the strike's impulse at an offset.
#include <gtest/gtest.h>

#include <cmath>

#include "cloth_figures.h"
#include "shots.h"

namespace p8 {
namespace {

using namespace p8::test;


ShotSpec struck(double speedMs) {
  ShotSpec s;
  s.balls = {{"cue", {0, 0}}};
  s.strikeByImpulse = true;
  s.impulse = {float(s.ballMass * m2w(speedMs)), 0, 0};
  s.maxTime = 60;
  s.trace = true;
  return s;
}

// Centre-struck: slides for 2 v0 / (7 μs g), then rolls at 5/7 v0 less μr g per second,
// then stops dead (both velocities exactly zero) after the predicted distance.
// Tolerances: 1e-4 s on the roll time, 1e-4 of v0 on speeds, 1e-4 of the distance.
TEST(Motion, CentreStrikeSlidesRollsAndStops) {
  for (double vMs : {0.5, 2.0, 6.0}) {
    const double v0 = m2w(vMs);
    ShotRunner run(struck(vMs));
    while (run.step()) {
    }
    ShotResult r = run.result();
    const double tSlide = 2 * v0 / (7 * muS * g);
    ASSERT_TRUE(r.balls[0].firstRollTime);
    EXPECT_NEAR(*r.balls[0].firstRollTime, tSlide, 1e-4);
    for (const TraceFrame& f : r.trace) {
      if (f.time < tSlide || f.vel[0].x == 0) continue;
      EXPECT_NEAR(f.vel[0].x, 5.0 / 7.0 * v0 - muR * g * (f.time - tSlide), 1e-4 * v0) << f.time;
      EXPECT_NEAR(f.spin[0].y, -f.vel[0].x / kR, 1e-3) << "rolling ties the spin to the speed";
    }
    const double tStop = tSlide + 5.0 / 7.0 * v0 / (muR * g);
    EXPECT_NEAR(r.simulatedTime, tStop, 0.021);
    EXPECT_EQ(run.sim().velocity(run.ball(0)), Vec3{});
    EXPECT_EQ(run.sim().angularVelocity(run.ball(0)), Vec3{});
    const double dist =
        v0 * tSlide - 0.5 * muS * g * tSlide * tSlide + std::pow(5.0 / 7.0 * v0, 2) / (2 * muR * g);
    EXPECT_NEAR(r.balls[0].finalPos.x, dist, 1e-4 * dist);
    EXPECT_NEAR(r.balls[0].distance, dist, 1e-4 * dist);
  }
}

// The result does not depend on how finely a step is cut: exact cloth integration, up to
// the float rounding of Bullet's positions. Tolerance 1e-5 of the distance.
TEST(Motion, SubstepSizeDoesNotChangeThePath) {
  ShotSpec coarse = struck(0.5), fine = struck(0.5);
  coarse.spin = fine.spin = {4, 9, 30};
  coarse.strikeByImpulse = fine.strikeByImpulse = false;
  coarse.velocity = fine.velocity = {m2w(0.5), m2w(0.2), 0};
  coarse.physics.maxTravelPerSubstep = 0.5f;
  fine.physics.maxTravelPerSubstep = 0.005f;
  ShotResult a = runShot(coarse), b = runShot(fine);
  EXPECT_GT(b.substeps, 3 * a.substeps);
  EXPECT_NEAR(a.balls[0].finalPos.x, b.balls[0].finalPos.x, 1e-5 * b.balls[0].distance);
  EXPECT_NEAR(a.balls[0].finalPos.y, b.balls[0].finalPos.y, 1e-5 * b.balls[0].distance);
}

// Side spin on a ball at rest runs down at 10.9 rad/s² and stops at zero for good.
TEST(Motion, SpinAboutTheTableNormalDecaysAndStops) {
  ShotSpec s;
  s.balls = {{"cue", {0, 0}}};
  s.spin = {0, 0, 20};
  s.maxTime = 5;
  s.trace = true;
  ShotRunner run(s);
  while (run.step()) {
  }
  ShotResult r = run.result();
  for (const TraceFrame& f : r.trace) {
    const double expected = std::max(0.0, 20 - kCloth.spinDecay * f.time);
    EXPECT_NEAR(f.spin[0].z, expected, 1e-4) << f.time;
  }
  EXPECT_NEAR(r.simulatedTime, 20 / kCloth.spinDecay, 0.021);
}

// An impulse J at an offset S from the centre gives Δv = J/m and Δω = (S × J) / (2/5 m R²):
// follow from a high hit, draw from a low one, side spin from a hit off to one side.
TEST(Motion, ImpulseAtAnOffsetGivesSpin) {
  const float m = 0.17f, j = 0.3f;
  struct Case {
    Vec3 offset;
  };
  for (Vec3 offset : {Vec3{0, 0, -0.1f}, Vec3{0, 0, 0.1f}, Vec3{0, 0.08f, 0}}) {
    ShotSpec s;
    s.balls = {{"cue", {0, 0}}};
    s.strikeByImpulse = true;
    s.impulse = {j, 0, 0};
    s.offset = offset;
    s.maxTime = 1;
    ShotRunner run(s);
    // The strike is applied by the first step; read it back through a zero-length look.
    run.step();
    const Vec3 J{j, 0, 0};
    const Vec3 expectedW = Vec3::cross(offset, J) / float(0.4 * m * kR * kR);
    // One step of cloth has acted: compare what the cloth cannot have changed much.
    const Vec3 w = run.sim().angularVelocity(run.ball(0));
    EXPECT_NEAR(w.z,
                expectedW.z - (expectedW.z > 0   ? 1
                               : expectedW.z < 0 ? -1
                                                 : 0) *
                                  kCloth.spinDecay * 0.02,
                1e-3);
    if (offset.z != 0) {
      // Follow (high hit, negative z towards the camera) or draw shows in the slip sign.
      const Vec3 v = run.sim().velocity(run.ball(0));
      const double slip = v.x + kR * w.y;
      EXPECT_EQ(slip < v.x, offset.z < 0) << offset.z;
    }
  }
}

}  // namespace
}  // namespace p8
