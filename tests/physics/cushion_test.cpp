// Ball-on-cushion contacts: no energy gained at any incidence or spin; the head-on rebound
// keeps the cushion's restitution; nothing tunnels through a cushion at break speed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "shots.h"

namespace p8 {
namespace {

using namespace p8::test;

constexpr double kMass = 0.17;
double energy(Vec3 v, Vec3 w) {
  const double inertia = 0.4 * kMass * kR * kR;
  return 0.5 * kMass * v.sqrLength() + 0.5 * inertia * w.sqrLength();
}

// A wall whose face is the line x = 1.
ShotSpec wallShot(Vec3 velocity, Vec3 spin) {
  ShotSpec s;
  TableLayout t;
  t.cushions.push_back({"wall", {1.25f, 0}, {0.5f, 40}, 0});
  s.table = t;
  s.balls = {{"cue", {float(1 - kR - 0.1), 0}}};
  s.velocity = velocity;
  s.spin = spin;
  s.maxTime = 2;
  return s;
}

// Every incidence from head-on to grazing, with stun, follow, draw and both side spins: the
// ball's kinetic energy (rotation included) right after the contact is never above what it
// was right before (tolerance 1e-6 relative, float rounding).
TEST(Cushion, NeverAddsEnergy) {
  int contacts = 0;
  for (double angle = 0; angle <= 85; angle += 5) {
    for (double v : {0.5, 3.0, 8.0}) {
      const double a = angle * kDeg2Rad;
      const Vec3 vel{m2w(v * std::cos(a)), m2w(v * std::sin(a)), 0};
      const Vec3 roll{vel.y / float(kR), -vel.x / float(kR), 0};
      for (Vec3 spin :
           {Vec3{}, roll, roll * -1.f, Vec3{0, 0, 25}, Vec3{0, 0, -25}, roll + Vec3{0, 0, 25}}) {
        ShotRunner run(wallShot(vel, spin));
        auto ev = runUntilContact(run, run.ball(0));
        ASSERT_TRUE(ev) << angle << " " << v;
        ++contacts;
        const BodyId b = run.ball(0);
        const double e0 = energy(before(*ev, b), spinBefore(*ev, b));
        const double e1 = energy(after(*ev, b), spinAfter(*ev, b));
        EXPECT_LE(e1, e0 * (1 + 1e-6)) << "angle " << angle << " v " << v << " spin " << spin.x
                                       << "," << spin.y << "," << spin.z;
        EXPECT_LT(after(*ev, b).x, 0) << "the ball comes off the cushion";
      }
    }
  }
  EXPECT_EQ(contacts, 18 * 3 * 6);
}

// Straight into the cushion, sliding or rolling: the rebound speed is 0.85 of the approach
// speed within 2%.
TEST(Cushion, HeadOnReboundKeepsTheCushionRestitution) {
  for (double v : {0.3, 2.0, 12.0}) {
    for (bool rolling : {false, true}) {
      const Vec3 vel{m2w(v), 0, 0};
      ShotRunner run(wallShot(vel, rolling ? Vec3{0, -vel.x / float(kR), 0} : Vec3{}));
      auto ev = runUntilContact(run, run.ball(0));
      ASSERT_TRUE(ev);
      const double ratio = -after(*ev, run.ball(0)).x / before(*ev, run.ball(0)).x;
      EXPECT_NEAR(ratio, 0.85, 0.85 * 0.02) << v << (rolling ? " rolling" : " sliding");
      EXPECT_NEAR(after(*ev, run.ball(0)).y, 0, 1e-4);
    }
  }
}

// Statics far from a ball's way change nothing of its play, to the bit: shots into a wall
// alone and into the same wall among a dozen boxes and posts far off (enough for the impact
// scan to look statics up by the table's cells), from many places along the wall and at
// several angles, take the same substeps and end in the same place.
TEST(Cushion, FarStaticsLeaveAShotAsItIs) {
  for (int i = 0; i < 24; ++i) {
    const double a = (i % 5 - 2) * 12 * kDeg2Rad;
    ShotSpec alone = wallShot({m2w(2 * std::cos(a)), m2w(2 * std::sin(a)), 0}, {});
    // Far enough that the scan has long looked statics up by cell when the ball arrives.
    alone.balls[0].pos = {float(1 - kR - 9), -3 + 0.27f * i};
    ShotSpec among = alone;
    for (int k = 0; k < 10; ++k)
      among.table->cushions.push_back({"far" + std::to_string(k), {-30, -5.f + k}, {1, 0.5f}, 30});
    among.table->posts.push_back({"post0", {-25, 3}, 0.3f});
    among.table->posts.push_back({"post1", {-25, -3}, 0.3f});
    const ShotResult r0 = runShot(alone), r1 = runShot(among);
    ASSERT_EQ(r0.balls.size(), 1u);
    ASSERT_EQ(r1.balls.size(), 1u);
    EXPECT_EQ(r0.substeps, r1.substeps) << i;
    EXPECT_EQ(r0.balls[0].finalPos.x, r1.balls[0].finalPos.x) << i;
    EXPECT_EQ(r0.balls[0].finalPos.y, r1.balls[0].finalPos.y) << i;
    const bool metTheWall = std::any_of(r0.events.begin(), r0.events.end(), [](const ShotEvent& e) {
      return e.type == ShotEvent::Type::Cushion && e.b == "wall";
    });
    EXPECT_TRUE(metTheWall) << i;
  }
}

// A ball sent at 12 m/s into the corner region of the Classic table, at many angles, stays
// on the table or drops into a pocket; it never ends up past a cushion.
TEST(Cushion, BreakSpeedBallsStayInsideTheTable) {
  const TableLayout table = classicTable();
  for (int i = 0; i < 36; ++i) {
    ShotSpec s;
    s.table = table;
    s.balls = {{"cue", table.clothCenter}};
    const double a = (i * 10 + 3) * kDeg2Rad;
    s.velocity = {m2w(12 * std::cos(a)), m2w(12 * std::sin(a)), 0};
    s.maxTime = 20;
    ShotResult r = runShot(s);
    EXPECT_TRUE(r.escaped.empty()) << "direction " << i * 10 + 3 << "°";
  }
}

}  // namespace
}  // namespace p8
