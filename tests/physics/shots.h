// Helpers for the physics tests: shots set up in metres and seconds, run through the same
// ShotRunner the shot lab uses.
#pragma once

#include <cmath>
#include <optional>
#include <string>

#include "platform/physics_shot.h"
#include "platform/resources.h"
#include "play/table_layout.h"

namespace p8::test {

inline float m2w(double metres) { return static_cast<float>(metres * kWorldPerMetre); }
inline double w2m(double world) { return world / kWorldPerMetre; }
constexpr double kR = kBallRadius;

// Steps until the first Enter event between bodies a and b (any b when b is invalid).
inline std::optional<ContactEvent> runUntilContact(ShotRunner& run, BodyId a, BodyId b = {},
                                                   int maxSteps = 2000) {
  for (int i = 0; i < maxSteps && !run.done(); ++i) {
    run.step();
    for (const ContactEvent& ev : run.sim().events()) {
      if (ev.phase != ContactPhase::Enter || ev.trigger) continue;
      const bool hasA = ev.a == a || ev.b == a;
      const bool hasB = !b.valid() || ev.a == b || ev.b == b;
      if (hasA && hasB) return ev;
    }
  }
  return std::nullopt;
}

// Velocity of body `id` in an event, before or after.
inline Vec3 before(const ContactEvent& ev, BodyId id) {
  return ev.a == id ? ev.velocityBeforeA : ev.velocityBeforeB;
}
inline Vec3 after(const ContactEvent& ev, BodyId id) {
  return ev.a == id ? ev.velocityA : ev.velocityB;
}
inline Vec3 spinBefore(const ContactEvent& ev, BodyId id) {
  return ev.a == id ? ev.angularVelocityBeforeA : ev.angularVelocityBeforeB;
}
inline Vec3 spinAfter(const ContactEvent& ev, BodyId id) {
  return ev.a == id ? ev.angularVelocityA : ev.angularVelocityB;
}

inline double degrees(Vec3 v) { return std::atan2(v.y, v.x) * kRad2Deg; }

// The game's Classic table (data/tables/layout00.json).
inline TableLayout classicTable() {
  auto t = TableLayoutData::load(0);
  if (!t) throw std::runtime_error("layout00 is missing or malformed");
  return physicsLayout(*t);
}

}  // namespace p8::test
