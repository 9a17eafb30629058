// The cloth model alone: slide, roll and spin against the closed-form results of docs/physics.md.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "cloth_figures.h"
#include "platform/physics_cloth.h"

namespace p8 {
namespace {

using namespace p8::test;

const double R = kBallRadius;
const double kSpin = kCloth.spinDecay;  // 10.9 rad/s²

double speed(const ClothMotion& m) { return std::hypot(m.v.x, m.v.y); }
double energy(const ClothMotion& m) {
  // Per unit mass: v²/2 + (2/5) R² ω² / 2.
  const double w2 = m.w.x * m.w.x + m.w.y * m.w.y + m.w.z * m.w.z;
  return 0.5 * (m.v.x * m.v.x + m.v.y * m.v.y) + 0.2 * R * R * w2;
}

// Steps a motion in pieces of h until t; reports the first roll time.
ClothMotion run(ClothMotion m, double t, double h, double* rollAt = nullptr,
                double* dist = nullptr) {
  double now = 0;
  while (now < t - 1e-12) {
    const double step = std::min(h, t - now);
    ClothAdvance a = advanceOnCloth(m, R, step, kCloth, 1e9);
    if (rollAt && *rollAt < 0 && a.rollAt >= 0) *rollAt = now + a.rollAt;
    if (dist) *dist += std::hypot(a.dx, a.dy);
    m = a.end;
    now += step;
  }
  return m;
}

// A centre-struck ball (no spin) slides for 2v/(7 μs g), leaves rolling at 5/7 of its speed,
// then rolls to a stop; exact whatever the step. Tolerance: 1e-9 relative (double rounding).
TEST(Cloth, CentreStrikeSlidesThenRollsAtFiveSevenths) {
  for (double v0 : {0.5, 5.0, 80.0}) {
    for (double h : {1e-4, 0.007, 0.02, 0.5}) {
      double rollAt = -1, dist = 0;
      ClothMotion m{{v0, 0, 0}, {0, 0, 0}};
      const double tSlide = 2 * v0 / (7 * muS * g);
      ClothMotion atRoll = run(m, tSlide + 1e-9, h, &rollAt, nullptr);
      EXPECT_NEAR(rollAt, tSlide, 1e-9 * tSlide + 1e-12) << v0 << " " << h;
      EXPECT_NEAR(speed(atRoll), 5.0 / 7.0 * v0, 1e-6 * v0);
      EXPECT_EQ(clothState(atRoll, R), ClothState::Rolling);
      const double tRoll = (5.0 / 7.0 * v0) / (muR * g);
      ClothMotion end = run(m, tSlide + tRoll + 1.0, h, nullptr, &dist);
      EXPECT_EQ(end.v.x, 0.0);
      EXPECT_EQ(end.w.y, 0.0);
      const double expected = v0 * tSlide - 0.5 * muS * g * tSlide * tSlide +
                              std::pow(5.0 / 7.0 * v0, 2) / (2 * muR * g);
      EXPECT_NEAR(dist, expected, 1e-9 * expected) << v0 << " " << h;
    }
  }
}

// The slip keeps its direction while it shrinks (so a curved shot curves as a parabola), and
// energy only ever goes down. Tolerance: 1e-12 on the direction cosines.
TEST(Cloth, SlipShrinksAlongAFixedDirectionAndEnergyNeverRises) {
  ClothMotion m{{6, -2, 0}, {30, 45, 12}};  // sideways slip with follow and side spin
  double ux0 = m.v.x + R * m.w.y, uy0 = m.v.y - R * m.w.x;
  const double u0 = std::hypot(ux0, uy0);
  double e = energy(m);
  for (int i = 0; i < 400; ++i) {
    ClothAdvance a = advanceOnCloth(m, R, 0.003, kCloth, 1e9);
    m = a.end;
    const double ux = m.v.x + R * m.w.y, uy = m.v.y - R * m.w.x, u = std::hypot(ux, uy);
    if (a.endState == ClothState::Sliding) {
      EXPECT_NEAR((ux * ux0 + uy * uy0) / (u * u0), 1.0, 1e-12);
    }
    EXPECT_LE(energy(m), e + 1e-12);
    e = energy(m);
  }
  EXPECT_EQ(clothState(m, R), ClothState::Rolling);  // the slip is gone, the ball rolls on
}

// Spin about z falls at 10.9 rad/s² in every state, stops at zero and never reverses.
TEST(Cloth, SideSpinDecaysToZeroAndStays) {
  ClothMotion m{{0, 0, 0}, {0, 0, 20}};
  m = run(m, 1.0, 0.02);
  EXPECT_NEAR(m.w.z, 20 - kSpin, 1e-9);
  m = run(m, 20 / kSpin - 1.0 - 1e-6, 0.013);
  EXPECT_GT(m.w.z, 0);
  m = run(m, 0.5, 0.02);
  EXPECT_EQ(m.w.z, 0.0);
  ClothMotion rolling{{3, 0, 0}, {0, -3 / R, -7}};
  rolling = run(rolling, 0.2, 0.01);
  EXPECT_NEAR(rolling.w.z, -7 + kSpin * 0.2, 1e-9);
  EXPECT_NEAR(speed(rolling), 3 - muR * g * 0.2, 1e-9);
}

// The angular cap holds; a capped rolling ball slides until it is slow enough to roll.
TEST(Cloth, AngularCapTurnsFastRollingIntoSliding) {
  const double cap = 150;
  ClothMotion m{{60, 0, 0}, {0, -60 / R, 0}};  // rolling at 60 units/s needs 316 rad/s
  ClothAdvance a = advanceOnCloth(m, R, 0.01, kCloth, cap);
  const double w = std::sqrt(a.end.w.x * a.end.w.x + a.end.w.y * a.end.w.y + a.end.w.z * a.end.w.z);
  EXPECT_NEAR(w, cap, 1e-9);
  EXPECT_EQ(a.endState, ClothState::Sliding);
  m = a.end;
  for (int i = 0; i < 1000 && clothState(m, R) != ClothState::Rolling; ++i)
    m = advanceOnCloth(m, R, 0.01, kCloth, cap).end;
  EXPECT_LE(speed(m), cap * R + 1e-6);
}

// The impact scan's displacements must put a ball exactly where the substep's advance does,
// or an impact found on the path is missed or early in the simulation: the same bits for
// sliding that ends inside the time or after it, pure rolling up to and past the stop, draw
// and follow, spin only, rest, and a cloth without sliding friction.
TEST(Cloth, PathDisplacementIsTheAdvanceToTheBit) {
  ClothModel noFriction = kCloth;
  noFriction.slidingFriction = 0;
  struct Case {
    ClothMotion m;
    const ClothModel* cloth;
  };
  const Case cases[] = {
      {{{80, 5, 0}, {0, 0, 0}}, &kCloth},                  // centre strike: slides, then rolls
      {{{3, -2, 0}, {2 / R, 3 / R, 0}}, &kCloth},          // rolling
      {{{0.4, 0.1, 0}, {0.1 / R, -0.4 / R, 0}}, &kCloth},  // rolling to a stop
      {{{-20, 7, 0}, {30, 90, -40}}, &kCloth},             // draw and side
      {{{12, 0, 0}, {0, -200, 0}}, &kCloth},               // follow
      {{{0, 0, 0}, {0, 0, 25}}, &kCloth},                  // spin on the spot
      {{{0, 0, 0}, {0, 0, 0}}, &kCloth},                   // at rest
      {{{15, 3, 0}, {0, 0, 0}}, &noFriction},              // never stops sliding
  };
  auto same = [](double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0; };
  for (const Case& c : cases) {
    const ClothPath path(c.m, R, *c.cloth);
    for (double t : {1e-9, 1e-4, 0.003, 0.0125, 0.02, 0.1, 0.5, 2.0, 40.0}) {
      const ClothAdvance a = advanceOnCloth(c.m, R, t, *c.cloth, 1e9);
      double dx = -1, dy = -1;
      path.displacement(t, dx, dy);
      EXPECT_TRUE(same(dx, a.dx) && same(dy, a.dy)) << c.m.v.x << " t=" << t;
    }
  }
}

}  // namespace
}  // namespace p8
