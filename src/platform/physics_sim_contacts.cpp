// Contacts: the pairs Bullet's detection hands over each substep (with the short ways for
// balls apart), the contact state kept over a step, and the events read after it.
#include <BulletCollision/CollisionDispatch/btConvexConvexAlgorithm.h>

#include <climits>
#include <typeinfo>

#include "platform/physics_sim_impl.h"

namespace p8 {

using Impl = PhysicsSim::Impl;

// ------------------------------------------------------------------ pairs during detection
void Impl::nearCallback(btBroadphasePair& pair, btCollisionDispatcher& d,
                        const btDispatcherInfo& info) {
  static_cast<Dispatcher&>(d).impl->handlePair(pair, d, info);
}

inline void Impl::clearManifolds(btBroadphasePair& pair) {
  if (!pair.m_algorithm) return;
  manifoldScratch.resize(0);
  pair.m_algorithm->getAllContactManifolds(manifoldScratch);
  for (int i = 0; i < manifoldScratch.size(); ++i) manifoldScratch[i]->clearManifold();
}

inline bool Impl::moving(const Entry& e) {
  if (e.desc.kind == BodyKind::Kinematic) return e.kinPending;
  if (!e.body || !e.dynamic() || e.sleeping) return false;
  return !e.body->getLinearVelocity().fuzzyZero() || !e.body->getAngularVelocity().fuzzyZero();
}

// Bodies whose contacts need no resting support: balls on the cloth, statics, sleepers.
inline bool Impl::planar(const Entry& e) const {
  return e.desc.kind == BodyKind::Static || (e.cloth && e.dynamic());
}

inline btVector3 Impl::pointVelocity(const Entry& e, const btVector3& p) {
  if (!e.body) return {0, 0, 0};
  return e.body->getVelocityInLocalPoint(p - e.body->getCenterOfMassPosition());
}

// Two spheres further apart than the sum of their radii. Bullet's sphere algorithm empties
// the pair's manifold on every call and adds a point only within that sum, by this same
// test in the same floats, so the call would leave the manifold empty: emptying it here
// is the whole of it. (Balls near each other in the broadphase are mostly such pairs.)
inline bool Impl::apartSpheres(btBroadphasePair& pair, btCollisionDispatcher& d,
                               const btCollisionObject& o0, const btCollisionObject& o1) {
  const btCollisionShape* s0 = o0.getCollisionShape();
  const btCollisionShape* s1 = o1.getCollisionShape();
  if (!pair.m_algorithm || s0->getShapeType() != SPHERE_SHAPE_PROXYTYPE ||
      s1->getShapeType() != SPHERE_SHAPE_PROXYTYPE ||
      typeid(*pair.m_algorithm) != typeid(btSphereSphereCollisionAlgorithm))
    return false;
  const btScalar len =
      (o0.getWorldTransform().getOrigin() - o1.getWorldTransform().getOrigin()).length();
  const btScalar reach = static_cast<const btSphereShape*>(s0)->getRadius() +
                         static_cast<const btSphereShape*>(s1)->getRadius();
  if (!(len > reach)) return false;
  if (!d.needsCollision(&o0, &o1)) return true;  // Bullet would not touch the pair at all
  clearManifolds(pair);
  return true;
}

// A sphere and a box further apart than the pair's contact breaking threshold. Bullet's
// convex algorithm (its sphere and box pairs go through GJK) keeps the pair's manifold
// between calls and adds a point only at a separation within that threshold; GJK's
// separation is never below the true one but for float rounding, so with the manifold empty
// and the true separation past the threshold by far more than that rounding, the call would
// leave everything as it was. (Balls near a cushion in the broadphase are mostly such pairs.)
inline bool Impl::apartSphereBox(btBroadphasePair& pair, const btCollisionObject& o0,
                                 const btCollisionObject& o1) {
  if (!pair.m_algorithm) return false;
  const btCollisionShape* s0 = o0.getCollisionShape();
  const btCollisionShape* s1 = o1.getCollisionShape();
  const btCollisionObject* sphereObject = &o0;
  const btCollisionObject* boxObject = &o1;
  if (s0->getShapeType() == BOX_SHAPE_PROXYTYPE) {
    std::swap(s0, s1);
    std::swap(sphereObject, boxObject);
  }
  if (s0->getShapeType() != SPHERE_SHAPE_PROXYTYPE || s1->getShapeType() != BOX_SHAPE_PROXYTYPE ||
      typeid(*pair.m_algorithm) != typeid(btConvexConvexAlgorithm))
    return false;
  const btPersistentManifold* m =
      static_cast<btConvexConvexAlgorithm*>(pair.m_algorithm)->getManifold();
  if (!m || m->getNumContacts() > 0) return false;
  manifoldScratch.resize(0);
  pair.m_algorithm->getAllContactManifolds(manifoldScratch);
  if (manifoldScratch.size() != 1 || manifoldScratch[0] != m) return false;
  const auto* box = static_cast<const btBoxShape*>(s1);
  const btTransform& bt_ = boxObject->getWorldTransform();
  const btMatrix3x3& basis = bt_.getBasis();
  const geom::V3 rel = g3(sphereObject->getWorldTransform().getOrigin()) - g3(bt_.getOrigin());
  // The centre in the box's frame (the basis' columns are its axes), then its distance to the
  // box less the margins.
  const btVector3& core = box->getHalfExtentsWithoutMargin();
  double out2 = 0;
  for (int k = 0; k < 3; ++k) {
    const double local = rel.x * basis[0][k] + rel.y * basis[1][k] + rel.z * basis[2][k];
    const double over = std::fabs(local) - core[k];
    if (over > 0) out2 += over * over;
  }
  const double separation =
      std::sqrt(out2) - box->getMargin() - static_cast<const btSphereShape*>(s0)->getRadius();
  return separation > m->getContactBreakingThreshold() + kFarBeyondRounding;
}

inline void Impl::handlePair(btBroadphasePair& pair, btCollisionDispatcher& d,
                             const btDispatcherInfo& info) {
  auto* o0 = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
  auto* o1 = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
  Entry* e0 = entry(o0);
  Entry* e1 = entry(o1);
  if (!e0 || !e1) return btCollisionDispatcher::defaultNearCallback(pair, d, info);
  if (!needsPair(*e0, *e1)) {
    clearManifolds(pair);
    return;
  }
  if (e0->restful() && e1->restful()) {
    // Nothing moves: keep the pair's contact state as it was and solve nothing.
    clearManifolds(pair);
    frozenPairs.emplace_back(std::min(e0->serial, e1->serial), std::max(e0->serial, e1->serial));
    return;
  }
  if (apartSpheres(pair, d, *o0, *o1) || apartSphereBox(pair, *o0, *o1)) return;
  btCollisionDispatcher::defaultNearCallback(pair, d, info);
  if (!pair.m_algorithm) return;
  manifoldScratch.resize(0);
  pair.m_algorithm->getAllContactManifolds(manifoldScratch);
  const bool trigger = e0->desc.trigger || e1->desc.trigger;
  for (int i = 0; i < manifoldScratch.size(); ++i) {
    btPersistentManifold* m = manifoldScratch[i];
    Entry* m0 = entry(m->getBody0());
    Entry* m1 = entry(m->getBody1());
    if (!m0 || !m1) continue;
    const bool swap = m0->serial > m1->serial;
    Entry* a = swap ? m1 : m0;
    Entry* b = swap ? m0 : m1;
    // Deepest point per pair of children.
    deepest.clear();
    for (int k = 0; k < m->getNumContacts(); ++k) {
      const btManifoldPoint& pt = m->getContactPoint(k);
      int c0 = (m0->compound && pt.m_index0 >= 0) ? pt.m_index0 : 0;
      int c1 = (m1->compound && pt.m_index1 >= 0) ? pt.m_index1 : 0;
      if (swap) std::swap(c0, c1);
      auto it = std::find_if(deepest.begin(), deepest.end(),
                             [&](const Deep& d) { return d.ca == c0 && d.cb == c1; });
      if (it == deepest.end())
        deepest.push_back({c0, c1, k});
      else if (pt.getDistance() < m->getContactPoint(it->k).getDistance())
        it->k = k;
    }
    bool keepPoints = !trigger;
    for (const Deep& dp : deepest) {
      const btManifoldPoint& pt = m->getContactPoint(dp.k);
      const double dist = pt.getDistance();
      const bool touching = dist <= kTouchSlop;
      if (!touching) continue;
      Observation ob;
      ob.distance = dist;
      ob.key = {a->serial, b->serial, dp.ca, dp.cb};
      ob.a = a;
      ob.b = b;
      ob.trigger = trigger;
      const btVector3 n = swap ? -pt.m_normalWorldOnB : pt.m_normalWorldOnB;  // b -> a
      const btVector3 onA = swap ? pt.m_positionWorldOnB : pt.m_positionWorldOnA;
      const btVector3 onB = swap ? pt.m_positionWorldOnA : pt.m_positionWorldOnB;
      const btVector3 rel = pointVelocity(*a, onA) - pointVelocity(*b, onB);
      ob.info.point = vec(onB);
      ob.info.normal = vec(n);
      ob.info.relativeVelocity = vec(rel);
      if (a->body) {
        ob.info.velocityBeforeA = vec(a->body->getLinearVelocity());
        ob.info.angularVelocityBeforeA = vec(a->body->getAngularVelocity());
      }
      if (b->body) {
        ob.info.velocityBeforeB = vec(b->body->getLinearVelocity());
        ob.info.angularVelocityBeforeB = vec(b->body->getAngularVelocity());
      }
      observations.push_back(ob);
      if (trigger) continue;
      const bool approaching = rel.dot(n) < -kApproachNoise;
      if (planar(*a) && planar(*b)) {
        // Balls on the cloth press on nothing: a contact that is not closing needs no
        // impulse, and solving it would couple a chain of touching balls into one body.
        if (!approaching && dist > -kDeepOverlap) keepPoints = false;
        if (approaching) {
          wake(*a);
          wake(*b);
        }
      } else {
        if (a->sleeping && moving(*b)) wake(*a);
        if (b->sleeping && moving(*a)) wake(*b);
      }
    }
    if (!keepPoints) m->clearManifold();
  }
}

inline void Impl::fillVelocities(ContactEvent& ev, const PairState& st) {
  auto read = [](const Entry* e, Vec3& v, Vec3& w) {
    if (e && e->used && e->body && e->dynamic() && !e->sleeping) {
      v = vec(e->body->getLinearVelocity());
      w = vec(e->body->getAngularVelocity());
    } else {
      v = w = Vec3{};
    }
  };
  read(st.a, ev.velocityA, ev.angularVelocityA);
  read(st.b, ev.velocityB, ev.angularVelocityB);
}

void Impl::trackContacts(double t0, double h) {
  // Pairs of bodies at rest keep their contact state; with few of either, each contact
  // looks for its bodies among the frozen pairs, else each frozen pair finds its contacts.
  if (pairs.size() * frozenPairs.size() <= 64) {
    for (auto& [key, st] : pairs) {
      st.touchNow = false;
      st.frozen = false;
      for (const auto& fp : frozenPairs)
        if (fp.first == key.sa && fp.second == key.sb) {
          st.frozen = true;
          st.touchNow = st.touching;
          break;
        }
    }
  } else {
    for (auto& [key, st] : pairs) st.touchNow = false, st.frozen = false;
    std::sort(frozenPairs.begin(), frozenPairs.end());
    for (auto& fp : frozenPairs) {
      for (auto it = pairs.lower_bound(PairKey{fp.first, fp.second, INT_MIN, INT_MIN});
           it != pairs.end() && it->first.sa == fp.first && it->first.sb == fp.second; ++it) {
        it->second.frozen = true;
        it->second.touchNow = it->second.touching;
      }
    }
  }
  frozenPairs.clear();
  for (auto& ob : observations) {
    // Begin at a real touch (an overlap for triggers), so that the velocities reported
    // after an Enter are those after the impulse; go on while within the slop.
    const bool begins = ob.trigger ? ob.distance < 0 : ob.distance <= 0;
    auto it = pairs.find(ob.key);
    if (it == pairs.end()) {
      if (!begins) continue;
      it = pairs.emplace(ob.key, PairState{}).first;
      it->second.a = ob.a;
      it->second.b = ob.b;
      it->second.trigger = ob.trigger;
    }
    PairState& st = it->second;
    if (!st.touching && !begins) continue;
    st.touchNow = true;
    st.last = ob.info;
  }
  observations.clear();
  for (auto& [key, st] : pairs) {
    if (st.touchNow && !st.touching) {
      st.touching = true;
      if (!st.wasTouching && !st.touchedDuring) {
        st.touchedDuring = true;
        st.enter = st.last;
        st.enter.time = t0;
        st.fillEnter = true;
      }
      st.touchedDuring = true;
    } else if (!st.touchNow && st.touching) {
      st.touching = false;
      st.exit = st.last;
      st.exit.time = t0;
      st.fillExit = true;
    }
    if (st.fillEnter) {
      fillVelocities(st.enter, st);
      st.fillEnter = false;
    }
    if (st.fillExit) {
      fillVelocities(st.exit, st);
      st.fillExit = false;
    }
  }
  (void)h;
}

void Impl::emitEvents() {
  events.clear();
  for (auto it = pairs.begin(); it != pairs.end();) {
    PairState& st = it->second;
    auto base = [&](ContactEvent ev, ContactPhase phase) {
      ev.phase = phase;
      ev.trigger = st.trigger;
      ev.a = idOf(*st.a);
      ev.b = idOf(*st.b);
      ev.userA = it->first.ca < static_cast<int>(st.a->desc.shapes.size())
                     ? st.a->desc.shapes[it->first.ca].user
                     : 0;
      ev.userB = it->first.cb < static_cast<int>(st.b->desc.shapes.size())
                     ? st.b->desc.shapes[it->first.cb].user
                     : 0;
      return ev;
    };
    if (!st.wasTouching && st.touchedDuring) events.push_back(base(st.enter, ContactPhase::Enter));
    if (st.wasTouching && st.touching && !st.frozen) {
      ContactEvent ev = base(st.last, ContactPhase::Stay);
      ev.time = simTime;
      fillVelocities(ev, st);
      events.push_back(ev);
    }
    if ((st.wasTouching || st.touchedDuring) && !st.touching)
      events.push_back(base(st.exit, ContactPhase::Exit));
    st.wasTouching = st.touching;
    st.touchedDuring = false;
    it = st.touching ? std::next(it) : pairs.erase(it);
  }
  std::stable_sort(events.begin(), events.end(),
                   [](const ContactEvent& x, const ContactEvent& y) { return x.time < y.time; });
}

}  // namespace p8
