// Casts that only graze a shape: a ray or sphere passing a tilted box's rounded corner, or a
// sphere offset in a body of two shapes, just inside its reach is reported near the point of
// closest approach, and just outside it is not. The corners are where a box's bounding
// sphere is tightest, so a cast that passes them is the one a too-short reach would miss.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/physics_sim.h"

namespace p8 {
namespace {

TEST(Cast, GrazingCastsAreFoundJustInsideTheirReachAndMissedJustOutside) {
  PhysicsConfig config;
  config.boxMargin = 0.05f;  // round corners, so the margin counts in the reach
  PhysicsSim sim(config);
  const Vec3 he{0.5f, 0.2f, 0.3f};
  const Vec3 boxAt{0.4f, 0, 0}, sphereAt{-4, 0.1f, 0};
  const float sphereR = 0.15f;
  const Vec3 bodyPos{1, -2, 0.5f};
  const Quat bodyRot = Quat::euler(20, 35, 50);
  BodyDesc d;
  d.kind = BodyKind::Static;
  d.position = bodyPos;
  d.rotation = bodyRot;
  ShapeDesc box;
  box.type = ShapeDesc::Type::Box;
  box.halfExtents = he;
  box.center = boxAt;
  box.user = 1;
  ShapeDesc ball;
  ball.radius = sphereR;
  ball.center = sphereAt;
  ball.user = 2;
  d.shapes = {box, ball};
  const BodyId id = sim.add(d);
  const float m = config.boxMargin;
  const Vec3 core{he.x - m, he.y - m, he.z - m};

  struct Target {
    const char* what;
    Vec3 local;    // in the body's frame: a box corner of the core, or the sphere's centre
    Vec3 outward;  // the direction the cast passes it on, in the body's frame
    float reach;   // without the cast's radius
    std::uint64_t user;
  };
  const std::vector<Target> targets = {
      {"corner +++", boxAt + core, core, m, 1},
      {"corner -+-", boxAt + Vec3{-core.x, core.y, -core.z}, {-core.x, core.y, -core.z}, m, 1},
      {"corner +--", boxAt + Vec3{core.x, -core.y, -core.z}, {core.x, -core.y, -core.z}, m, 1},
      {"sphere", sphereAt, {0.2f, 1, 0.4f}, sphereR, 2},
  };
  for (const Target& tg : targets)
    for (float radius : {0.f, 0.1f})
      for (float off : {-2e-4f, 2e-4f}) {
        SCOPED_TRACE(testing::Message() << tg.what << " radius " << radius << " offset " << off);
        const Vec3 n = bodyRot.rotate(tg.outward).normalized();
        const Vec3 at = bodyPos + bodyRot.rotate(tg.local);
        // Across n through the point at the reach plus the offset: every point of that line
        // is at least that far from the shape. Across the body's x too, so the line keeps
        // clear of the body's other shape, far along x.
        const Vec3 along = Vec3::cross(n, bodyRot.rotate({1, 0, 0})).normalized();
        const Vec3 closest = at + n * (tg.reach + radius + off);
        const Vec3 origin = closest - along * 5.f;
        const auto hit =
            radius > 0 ? sim.sphereCast(origin, radius, along, 20) : sim.raycast(origin, along, 20);
        if (off > 0) {
          EXPECT_FALSE(hit) << "met at " << (hit ? hit->distance : 0.f);
          continue;
        }
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->body, id);
        EXPECT_EQ(hit->user, tg.user);
        // It touches a little before the closest approach, 5 along.
        EXPECT_GT(hit->distance, 4.9f);
        EXPECT_LT(hit->distance, 5.f);
      }
}

}  // namespace
}  // namespace p8
