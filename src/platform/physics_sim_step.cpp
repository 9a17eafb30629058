// A fixed step: the lists it walks, the substep loop (lengths from the fastest body and the
// impact scan), what a substep ends with, and skipping steps that begin at rest.
#include <SDL.h>

#include "platform/physics_sim_impl.h"

namespace p8 {

using Impl = PhysicsSim::Impl;

// ------------------------------------------------------------------ substeps
void Impl::preTick(btDynamicsWorld* w, btScalar h) {
  static_cast<Impl*>(w->getWorldUserInfo())->beforeSubstep(h);
}

void Impl::postTick(btDynamicsWorld* w, btScalar h) {
  static_cast<Impl*>(w->getWorldUserInfo())->afterSubstep(h);
}

// The lists a step walks, made again only after bodies were added, removed, rebuilt, moved
// by hand or given other constraints.
inline void Impl::collectStepLists() {
  if (!listsDirty) return;
  listsDirty = false;
  balls.clear();
  boxes.clear();
  posts.clear();
  movers.clear();
  carried.clear();
  for (auto& up : entries) {
    Entry& e = *up;
    if (!e.used) continue;
    if (!e.body) {
      // What the end of a step clears, for entries that hold none of it once they are not
      // bodies (kinematic travel ends with the kind).
      e.force = e.torque = btVector3(0, 0, 0);
      e.teleported = false;
    }
    if (!e.object) continue;
    e.cloth = isClothBall(e.desc);
    if (e.cloth) balls.push_back(&e);
    if (e.body) movers.push_back(&e);
    if (e.desc.follow.valid()) carried.push_back(&e);
    if (e.desc.kind != BodyKind::Static || e.desc.trigger) continue;
    const btTransform& t = e.transform();
    for (std::size_t c = 0; c < e.desc.shapes.size(); ++c) {
      const ShapeDesc& s = e.desc.shapes[c];
      if (s.type == ShapeDesc::Type::Sphere) {
        posts.push_back({&e, t * bt(s.center), s.radius});
        continue;
      }
      StaticBox b;
      b.entry = &e;
      b.child = static_cast<int>(c);
      b.center = t * bt(s.center);
      b.rotation = t.getRotation();
      auto* shape = static_cast<btBoxShape*>(e.compound ? e.shapes[c].get() : e.root);
      b.core = shape->getHalfExtentsWithoutMargin();
      b.margin = shape->getMargin();
      btTransform bt_(b.rotation, b.center);
      shape->getAabb(bt_, b.aabbMin, b.aabbMax);
      boxes.push_back(b);
    }
  }
  grid.update(boxes, posts);
}

inline void Impl::afterSubstep(btScalar) {
  const double t0 = substepStart, h = substepLength;
  for (Entry* mover : movers) {
    Entry& e = *mover;
    if (!e.dynamic()) continue;
    btVector3 v = e.body->getLinearVelocity();
    btVector3 w = e.body->getAngularVelocity();
    if (e.sleeping && !(e.cloth && e.planned) && World::same(v, btVector3(0, 0, 0)) &&
        World::same(w, btVector3(0, 0, 0)))
      continue;  // a sleeper nothing touched: the rest of the pass gives it the zeros it has
    if (e.cloth && e.planned) {
      v += fromG(geom::V3{e.adv.end.v.x, e.adv.end.v.y, 0}) - e.avgV;
      w += fromG(geom::V3{e.adv.end.w.x, e.adv.end.w.y, e.adv.end.w.z}) - e.avgW;
      v.setZ(0);
      if (e.adv.rollAt >= 0 && observer) observer->startedRolling(idOf(e), t0 + e.adv.rollAt);
      e.planned = false;
    }
    v *= linearFactor(e.desc.constraints);
    w *= angularFactor(e.desc.constraints);
    const float wMax = e.desc.maxAngularVelocity;
    if (w.length2() > wMax * wMax) w *= wMax / w.length();
    if (e.sleeping) {
      // Only a contact the detection did not see (a push from a kinematic body) gets here.
      if (!v.fuzzyZero() || !w.fuzzyZero())
        wake(e);
      else
        v = w = btVector3(0, 0, 0);
    }
    e.body->setLinearVelocity(v);
    e.body->setAngularVelocity(w);
  }
  // Carried bodies keep their place on the carrier.
  for (Entry* rider : carried) {
    Entry& e = *rider;
    Entry* carrier = get(e.desc.follow);
    if (!carrier || !carrier->object) continue;
    const btTransform& ct = carrier->transform();
    btTransform t(ct.getRotation(), ct * bt(e.desc.followOffset));
    e.object->setWorldTransform(t);
    if (e.body) e.body->setInterpolationWorldTransform(t);
    world->updateSingleAabb(e.object.get());
  }
  trackContacts(t0, h);
  if (observer) observer->substepDone(t0 + h, h);
}

// Nothing can move: every body static, asleep, or kinematic with no travel and no carrier.
inline bool Impl::allAtRest() const {
  for (const auto& up : entries)
    if (up->used && up->object && !up->restful()) return false;
  return true;
}

void Impl::step(float dt) {
  stats = {};
  if (config.skipIdleSteps) {
    // A step that begins at rest leaves every pose and motion as it was, and the contacts
    // of bodies at rest are held as they are: after one such step (which ends what the
    // motion before it left), the next ones are skipped.
    const bool idle = !layersDirty && allAtRest();
    if (idle && idleLastStep && events.empty()) {
      stats.substeps = 1;
      ++substepCount;
      simTime += dt;
      if (observer) observer->substepDone(simTime, dt);
      return;
    }
    idleLastStep = idle;
  }
  if (layersDirty) {
    for (auto& e : entries)
      if (e->used && e->object) {
        proxyIdOf(*e);
        world->refreshBroadphaseProxy(e->object.get());
      }
    layersDirty = false;
  }
  collectStepLists();
  stepStart = simTime;
  for (Entry* e : movers)
    if (e->desc.kind == BodyKind::Kinematic && e->kinPending) e->kinFrom = e->transform();
  double t = 0;
  const double total = dt;
  while (total - t > kMinSubstep * 0.5) {
    const double remaining = total - t;
    double h = remaining;
    double plannedFor = -1;  // the length of the plans in place, -1 for none
    // The fastest body; the square root of the largest square is the largest root.
    btScalar v2max = 0;
    for (Entry* mover : movers)
      if (mover->dynamic() && !mover->sleeping)
        v2max = std::max(v2max, mover->body->getLinearVelocity().length2());
    double vmax = std::max<double>(0, btSqrt(v2max));
    for (Entry* mover : movers) {
      Entry& e = *mover;
      if (e.desc.kind == BodyKind::Kinematic && e.kinPending)
        vmax =
            std::max<double>(vmax, (e.kinTo.getOrigin() - e.kinFrom.getOrigin()).length() / total);
    }
    if (vmax > 0) h = std::min(h, config.maxTravelPerSubstep / vmax);
    if (stats.substeps + 1 >= config.maxSubstepsPerStep) {
      h = remaining;
      static bool warned = false;
      if (!warned) SDL_Log("physics: %d substeps in one step; finishing it in one", stats.substeps);
      warned = true;
    } else {
      planAll(h);
      plannedFor = h;
      const Scan s = scanImpacts(h);
      double next = h;
      if (s.contactNow) next = std::min(next, static_cast<double>(config.contactSubstep));
      if (s.toi >= 0 && s.toi < next) {
        next = std::max(s.toi, kMinSubstep);
        ++stats.impacts;
      }
      h = std::min(h, next);
    }
    if (remaining - h < kMinSubstep) h = remaining;  // no sliver at the end
    // Bullet integrates with a float step: the whole plans are made for exactly that
    // length, once, from the motion the scan's paths started from.
    h = static_cast<float>(std::max(h, kMinSubstep));
    if (plannedFor < 0) planAll(h);
    advanceAll(h);
    const double frac = std::min(1.0, (t + h) / total);
    for (Entry* mover : movers) {
      Entry& e = *mover;
      if (e.desc.kind == BodyKind::Kinematic && e.kinPending) {
        btTransform tt;
        tt.setOrigin(e.kinFrom.getOrigin().lerp(e.kinTo.getOrigin(), static_cast<btScalar>(frac)));
        tt.setRotation(
            e.kinFrom.getRotation().slerp(e.kinTo.getRotation(), static_cast<btScalar>(frac)));
        e.body->setWorldTransform(tt);
        world->updateSingleAabb(e.object.get());
      }
      if (e.dynamic() && !e.sleeping && (!e.force.fuzzyZero() || !e.torque.fuzzyZero())) {
        e.body->applyCentralForce(e.force);
        e.body->applyTorque(e.torque);
      }
    }
    substepStart = simTime + t;
    substepLength = h;
    world->stepSimulation(static_cast<btScalar>(h), 0, static_cast<btScalar>(h));
    t += h;
    ++stats.substeps;
    ++substepCount;
  }
  simTime = stepStart + total;
  auto endStep = [](Entry& e) {
    e.force = e.torque = btVector3(0, 0, 0);
    e.teleported = false;
    if (e.desc.kind == BodyKind::Kinematic && e.kinPending) {
      e.kinPending = false;
      if (e.body) {
        e.body->setWorldTransform(e.kinTo);
        e.body->setInterpolationWorldTransform(e.kinTo);
        e.body->setLinearVelocity(btVector3(0, 0, 0));
        e.body->setAngularVelocity(btVector3(0, 0, 0));
      }
    }
  };
  // Only bodies hold forces, travel or teleports (the lists cleared the others of what
  // they held as bodies); bodies changed during the step are all looked at.
  if (listsDirty) {
    for (auto& up : entries)
      if (up->used) endStep(*up);
  } else {
    for (Entry* e : movers) endStep(*e);
  }
  emitEvents();
}

}  // namespace p8
