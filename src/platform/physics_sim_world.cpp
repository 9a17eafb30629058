// Bullet's world as the simulation runs it: its set-up, and the passes of a substep that
// Bullet would run over every body, kept to the bodies they act on.
#include "platform/physics_sim_impl.h"

namespace p8 {

using Impl = PhysicsSim::Impl;

// The predicted transforms Bullet makes before each substep only feed continuous collision
// detection, which stays off; damping is all that remains of that pass.
void Impl::World::predictUnconstraintMotion(btScalar timeStep) {
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    btRigidBody* body = m_nonStaticRigidBodies[i];
    if (body->isStaticOrKinematicObject()) continue;
    if (body->getLinearDamping() != 0 || body->getAngularDamping() != 0)
      body->applyDamping(timeStep);
  }
}

// Without continuous detection Bullet's pass only predicts every body's motion to throw
// it away; what is left of it is resetting the hit fractions.
void Impl::World::createPredictiveContacts(btScalar timeStep) {
  if (getDispatchInfo().m_useContinuous) {
    btDiscreteDynamicsWorld::createPredictiveContacts(timeStep);
    return;
  }
  // (Releasing none would only time itself.)
  if (m_predictiveManifolds.size() > 0) releasePredictiveContacts();
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
    m_nonStaticRigidBodies[i]->setHitFraction(1.f);
}

// Bullet's per-substep passes over every body, kept to the bodies they act on: bodies
// with a motion state get it updated, and deactivation (ours never deactivate) has
// nothing to do.
void Impl::World::synchronizeMotionStates() {
  if (m_synchronizeAllMotionStates) return btDiscreteDynamicsWorld::synchronizeMotionStates();
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    btRigidBody* body = m_nonStaticRigidBodies[i];
    if (body->getMotionState() && body->isActive()) synchronizeSingleMotionState(body);
  }
}

void Impl::World::updateActivationState(btScalar timeStep) {
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
    if (m_nonStaticRigidBodies[i]->getActivationState() != DISABLE_DEACTIVATION)
      return btDiscreteDynamicsWorld::updateActivationState(timeStep);
}

inline const std::vector<btCollisionObject*>& Impl::World::awakeObjects() {
  if (objectsChanged) {
    objectsChanged = false;
    awake.clear();
    for (int i = 0; i < m_collisionObjects.size(); ++i) {
      btCollisionObject* o = m_collisionObjects[i];
      if (!o->isStaticObject() || o->isActive()) awake.push_back(o);
    }
  }
  return awake;
}

// Gravity goes into the force of every active body; a body whose gravity is zero (a
// sleeper, or one set not to use it) would only add zeros to a force that holds none of
// the negative zeros that could change.
void Impl::World::applyGravity() {
  const btVector3 none(0, 0, 0);
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    btRigidBody* body = m_nonStaticRigidBodies[i];
    if (body->isActive() && !same(body->getGravity(), none)) body->applyGravity();
  }
}

// Only kinematic bodies have a state to save; Bullet walks every object for them.
void Impl::World::saveKinematicState(btScalar timeStep) {
  for (btCollisionObject* o : awakeObjects()) {
    btRigidBody* body = btRigidBody::upcast(o);
    if (body && body->getActivationState() != ISLAND_SLEEPING && body->isKinematicObject())
      body->saveKinematicState(timeStep);
  }
}

// A collision object's bounds as Bullet's pass makes them: the shape's box grown by the
// contact threshold. A sphere's box is its centre plus and minus its radius (its margin).
inline void Impl::World::boundsOf(const btCollisionObject& o, btVector3& lo, btVector3& hi) {
  const btCollisionShape* shape = o.getCollisionShape();
  if (shape->getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
    const btScalar r = static_cast<const btSphereShape*>(shape)->getRadius();
    const btVector3 extent(r, r, r);
    const btVector3& center = o.getWorldTransform().getOrigin();
    lo = center - extent;
    hi = center + extent;
  } else {
    shape->getAabb(o.getWorldTransform(), lo, hi);
  }
  const btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold,
                            gContactBreakingThreshold);
  lo -= threshold;
  hi += threshold;
}

// Bullet's pass over the bounds of the active bodies, with a short way for a body whose
// bounds come out bit for bit as the broadphase holds them and inside its tree's box (a
// body at rest): Bullet's update would change nothing there but the broadphase's
// bookkeeping (the body counted as updated, and in the current stage), done here the
// same way. Any other body takes the broadphase's own update, with the bounds made once.
void Impl::World::updateAabbs() {
  if (getDispatchInfo().m_useContinuous || m_forceUpdateAllAabbs)
    return btDiscreteDynamicsWorld::updateAabbs();
  auto* bp = static_cast<btDbvtBroadphase*>(getBroadphase());
  for (btCollisionObject* o : awakeObjects()) {
    if (!o->isActive()) continue;
    auto* proxy = static_cast<btDbvtProxy*>(o->getBroadphaseHandle());
    auto* e = static_cast<Entry*>(o->getUserPointer());
    if (!proxy) {
      if (e) e->boundsSeen.valid = false;
      updateSingleAabb(o);
      continue;
    }
    // The bounds depend on the pose alone, which only setters change (they count in the
    // object's revision), and the broadphase's record of them changes only with an
    // update of the object's bounds (after such a setter or on the way below) or its
    // move to the other tree (a new leaf, or the fixed stage).
    const bool seen =
        e && e->boundsSeen.valid && e->boundsSeen.revision == o->getUpdateRevisionInternal() &&
        e->boundsSeen.proxy == proxy && e->boundsSeen.proxyId == proxy->m_uniqueId &&
        e->boundsSeen.leaf == proxy->leaf && proxy->stage != btDbvtBroadphase::STAGECOUNT;
    if (!seen) {
      btVector3 lo, hi;
      boundsOf(*o, lo, hi);
      if (!proxy->leaf || proxy->stage == btDbvtBroadphase::STAGECOUNT ||
          !same(lo, proxy->m_aabbMin) || !same(hi, proxy->m_aabbMax) ||
          !proxy->leaf->volume.Contain(btDbvtVolume::FromMM(lo, hi))) {
        if (e) e->boundsSeen.valid = false;
        // What updateSingleAabb does past the bounds, without continuous detection.
        if (o->isStaticObject() || (hi - lo).length2() < btScalar(1e12))
          bp->setAabb(proxy, lo, hi, m_dispatcher1);
        else
          updateSingleAabb(o);
        continue;
      }
      if (e)
        e->boundsSeen = {true, o->getUpdateRevisionInternal(), proxy, proxy->m_uniqueId,
                         proxy->leaf};
    } else {
#ifndef NDEBUG
      btVector3 lo, hi;
      boundsOf(*o, lo, hi);
      assert(same(lo, proxy->m_aabbMin) && same(hi, proxy->m_aabbMax) &&
             proxy->leaf->volume.Contain(btDbvtVolume::FromMM(lo, hi)));
#endif
    }
    ++bp->m_updates_call;
    btDbvtProxy*& from = bp->m_stageRoots[proxy->stage];
    if (proxy->links[0])
      proxy->links[0]->links[1] = proxy->links[1];
    else
      from = proxy->links[1];
    if (proxy->links[1]) proxy->links[1]->links[0] = proxy->links[0];
    proxy->stage = bp->m_stageCurrent;
    btDbvtProxy*& to = bp->m_stageRoots[bp->m_stageCurrent];
    proxy->links[0] = nullptr;
    proxy->links[1] = to;
    if (to) to->links[0] = proxy;
    to = proxy;
  }
}

// Bullet's integration, less the bodies that stood still through their last one and have
// the same state now, to the bit: with zero velocities the substep's length does not
// enter the result, so the same state integrates to the same state again.
void Impl::World::integrateTransforms(btScalar timeStep) {
  if (getDispatchInfo().m_useContinuous || getApplySpeculativeContactRestitution())
    return btDiscreteDynamicsWorld::integrateTransforms(timeStep);
  btTransform predicted;
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    btRigidBody* body = m_nonStaticRigidBodies[i];
    body->setHitFraction(1.f);
    if (!body->isActive() || body->isStaticOrKinematicObject()) continue;
    auto* e = static_cast<Entry*>(body->getUserPointer());
    if (e && standsStill(*e, *body)) continue;
    const btTransform before = body->getWorldTransform();
    const btVector3 v = body->getLinearVelocity(), w = body->getAngularVelocity();
    body->predictIntegratedTransform(timeStep, predicted);
    body->proceedToTransform(predicted);
    if (!e) continue;
    Entry::Standstill& st = e->standstill;
    st.valid = v.isZero() && w.isZero() && same(predicted, before);
    if (!st.valid) continue;
    st.transform = predicted;
    st.v = v;
    st.w = w;
    st.invInertiaLocal = body->getInvInertiaDiagLocal();
    st.invInertia = body->getInvInertiaTensorWorld();
    st.revision = body->getUpdateRevisionInternal();
    st.inertiaRevision = e->inertiaRevision;
  }
}

// Everything the integration reads and writes matches what it read and wrote last time.
inline bool Impl::World::sameAsStandstill(const Entry& e, const btRigidBody& body) {
  const Entry::Standstill& st = e.standstill;
  return same(body.getLinearVelocity(), st.v) && same(body.getAngularVelocity(), st.w) &&
         same(body.getWorldTransform(), st.transform) &&
         same(body.getInterpolationWorldTransform(), st.transform) &&
         same(body.getInterpolationLinearVelocity(), st.v) &&
         same(body.getInterpolationAngularVelocity(), st.w) &&
         same(body.getInvInertiaDiagLocal(), st.invInertiaLocal) &&
         same(body.getInvInertiaTensorWorld(), st.invInertia);
}

// The same, known without looking when nothing was set since: Bullet counts every setter
// of the pose and motion in the body's update revision (the solver writes back through
// them), and the writes that bypass it are the integration itself, damping (which leaves
// zero velocities as they are) and the inertia, whose changes we count ourselves. A body
// that was set anew is compared field by field, and then counted as seen.
inline bool Impl::World::standsStill(Entry& e, const btRigidBody& body) {
  Entry::Standstill& st = e.standstill;
  if (!st.valid) return false;
  if (body.getUpdateRevisionInternal() == st.revision && e.inertiaRevision == st.inertiaRevision) {
    assert(sameAsStandstill(e, body));
    return true;
  }
  if (!sameAsStandstill(e, body)) return false;
  st.revision = body.getUpdateRevisionInternal();
  st.inertiaRevision = e.inertiaRevision;
  return true;
}

inline bool Impl::World::solverHasWork() {
  if (getNumConstraints() > 0) return true;
  btDispatcher* d = getDispatcher();
  for (int i = 0; i < d->getNumManifolds(); ++i) {
    const btPersistentManifold* m = d->getManifoldByIndexInternal(i);
    if (m->getNumContacts() > 0 || m->getBody0()->isKinematicObject() ||
        m->getBody1()->isKinematicObject())
      return true;
  }
  constexpr int kGyroscopic = BT_ENABLE_GYROSCOPIC_FORCE_EXPLICIT |
                              BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_WORLD |
                              BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY;
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    const btRigidBody* body = m_nonStaticRigidBodies[i];
    if (body->isStaticOrKinematicObject()) continue;
    if (!body->isActive() || (body->getFlags() & kGyroscopic)) return true;
  }
  return false;
}

void Impl::World::calculateSimulationIslands() {
  nothingToSolve = !solverHasWork();
  if (!nothingToSolve) btDiscreteDynamicsWorld::calculateSimulationIslands();
}

void Impl::World::solveConstraints(btContactSolverInfo& info) {
  if (!nothingToSolve) return btDiscreteDynamicsWorld::solveConstraints(info);
  // What the solver's set-up and write-back do to a body without contacts: its velocity
  // plus a zero correction, plus the impulse of its forces over the substep.
  const btScalar h = info.m_timeStep;
  const btVector3 none(0, 0, 0);
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    btRigidBody* body = m_nonStaticRigidBodies[i];
    if (body->isStaticOrKinematicObject()) continue;
    if (same(body->getLinearVelocity(), none) && same(body->getAngularVelocity(), none) &&
        same(body->getTotalForce(), none) && same(body->getTotalTorque(), none)) {
      // A body at rest with nothing on it (its inverse inertia is finite): zeros plus
      // zero impulses are the zeros it has.
      body->setCompanionId(-1);
      continue;
    }
    const btVector3 forceImpulse = body->getTotalForce() * body->getInvMass() * h;
    const btVector3 torqueImpulse = body->getTotalTorque() * body->getInvInertiaTensorWorld() * h;
    btVector3 v = body->getLinearVelocity();
    btVector3 w = body->getAngularVelocity();
    v += none;
    w += none;
    body->setLinearVelocity(v + forceImpulse);
    body->setAngularVelocity(w + torqueImpulse);
    body->setCompanionId(-1);
  }
}

// Bullet's default pools hold 4096 contact manifolds and algorithms (3.6 MB, touched when
// made), far more than a table of 16 balls needs; a world is built for every simulated
// shot. Past the pools Bullet allocates from the heap, with the same results.
btDefaultCollisionConstructionInfo Impl::poolSizes() {
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = 256;
  info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
  return info;
}

Impl::Impl(PhysicsConfig c) : config(std::move(c)) {
  dispatcher = std::make_unique<Dispatcher>(&collisionConfig);
  dispatcher->impl = this;
  dispatcher->setNearCallback(&Impl::nearCallback);
  broadphase = std::make_unique<btDbvtBroadphase>();
  filter.impl = this;
  broadphase->getOverlappingPairCache()->setOverlapFilterCallback(&filter);
  solver = std::make_unique<btSequentialImpulseConstraintSolver>();
  world =
      std::make_unique<World>(dispatcher.get(), broadphase.get(), solver.get(), &collisionConfig);
  world->getDispatchInfo().m_useContinuous = false;
  // Pairs dispatched and contacts solved in the order of their proxies' ids (proxyIdOf), the
  // contacts of pairs with none left out: what a step does is not left to the history of
  // the broadphase and the dispatcher's lists.
  world->getDispatchInfo().m_deterministicOverlappingPairs = true;
  world->setGravity(bt(config.gravity));
  // Statics keep their bounds until they are moved (setPose refreshes them).
  world->setForceUpdateAllAabbs(false);
  world->setInternalTickCallback(&Impl::preTick, this, true);
  world->setInternalTickCallback(&Impl::postTick, this, false);
  btContactSolverInfo& info = world->getSolverInfo();
  info.m_numIterations = std::max(1, config.solverIterations);
  // Bullet's defaults drop restitution below a speed, after a contact's second frame, and
  // turn penetration into velocity: each of those breaks billiards.
  info.m_restitutionVelocityThreshold = std::max(0.f, config.restitutionSpeed);
  info.m_restingContactRestitutionThreshold = 1 << 30;
  info.m_splitImpulse = 1;
  info.m_splitImpulsePenetrationThreshold = 0;
  info.m_erp2 = 0.8f;
  // Warm starting would re-apply last substep's impulse to a pair that is separating.
  info.m_solverMode = SOLVER_SIMD;
  gCalculateCombinedRestitutionCallback = &Impl::combinedRestitution;
  gCalculateCombinedFrictionCallback = &Impl::combinedFriction;
  gCalculateCombinedRollingFrictionCallback = &Impl::zero;
  gCalculateCombinedSpinningFrictionCallback = &Impl::zero;
  for (auto& p : config.pairs) {
    materialIndex(p.a);
    materialIndex(p.b);
  }
  rebuildPairTable();
}

Impl::~Impl() {
  for (auto& e : entries)
    if (e->used) removeFromWorld(*e);
}

}  // namespace p8
