#include "platform/physics_sim.h"

#include <BulletCollision/CollisionDispatch/btConvexConvexAlgorithm.h>
#include <SDL.h>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cassert>
#include <climits>
#include <cmath>
#include <cstring>
#include <map>
#include <typeinfo>

#include "platform/physics_cloth.h"
#include "platform/physics_geom.h"

namespace p8 {

namespace {

// A contact begins when two colliders touch or overlap and lasts until their gap exceeds
// this (world units), so a resting contact does not flicker.
constexpr double kTouchSlop = 1e-4;
// Overlaps deeper than this are pushed apart even when the bodies do not approach.
constexpr double kDeepOverlap = 1e-3;
// Approach speeds below this are noise (world units/s).
constexpr double kApproachNoise = 1e-6;
// A separation this far past a contact threshold is past it whatever Bullet's float rounding
// (world units; the table spans a few tens).
constexpr double kFarBeyondRounding = 1e-3;
// Shortest substep Bullet is given (it treats steps below FLT_EPSILON as none).
constexpr double kMinSubstep = 1e-6;

btVector3 bt(Vec3 v) { return {v.x, v.y, v.z}; }
btQuaternion bt(Quat q) { return {q.x, q.y, q.z, q.w}; }
Vec3 vec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
Quat quat(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
geom::V3 g3(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
geom::Q gq(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
btVector3 fromG(geom::V3 v) {
  return {static_cast<btScalar>(v.x), static_cast<btScalar>(v.y), static_cast<btScalar>(v.z)};
}

btVector3 linearFactor(int c) {
  return {(c & kFreezePositionX) ? 0.f : 1.f, (c & kFreezePositionY) ? 0.f : 1.f,
          (c & kFreezePositionZ) ? 0.f : 1.f};
}
btVector3 angularFactor(int c) {
  return {(c & kFreezeRotationX) ? 0.f : 1.f, (c & kFreezeRotationY) ? 0.f : 1.f,
          (c & kFreezeRotationZ) ? 0.f : 1.f};
}

}  // namespace

// ----------------------------------------------------------------------------- Impl
struct PhysicsSim::Impl {
  struct Entry {
    Impl* impl = nullptr;
    bool used = false;
    std::uint32_t slot = 0;
    std::uint32_t generation = 1;
    std::uint64_t serial = 0;
    BodyDesc desc;
    int materialName = 0;                                   // index into the pair table's names
    std::vector<std::unique_ptr<btCollisionShape>> shapes;  // the last one is the root
    btCollisionShape* root = nullptr;
    bool compound = false;
    std::unique_ptr<btCollisionObject> object;
    btRigidBody* body = nullptr;
    float margin = 0;  // box margin actually used
    bool sleeping = false;
    bool cloth = false;
    // Cloth plan of the coming substep.
    bool planned = false;
    bool advanced = false;  // adv and avgW are worked out too, not only the path
    double plannedH = 0;
    ClothPath path;
    ClothAdvance adv;
    btVector3 avgV, avgW;
    ClothMotion m0;  // motion and place at the start of the substep
    geom::V3 p0;
    bool still = false;
    // Kinematic travel over the current fixed step.
    bool kinPending = false;
    bool teleported = false;  // a kinematic body set in place since the last step ended
    btTransform kinFrom, kinTo;
    btVector3 force{0, 0, 0}, torque{0, 0, 0};
    // The state a body was integrated from and to when that left it where it was (a ball at
    // rest): integrating the same state again gives the same state, so it is skipped. With it,
    // the body's update revision then and this entry's inertia revision then.
    struct Standstill {
      bool valid = false;
      btTransform transform;
      btVector3 v, w, invInertiaLocal;
      btMatrix3x3 invInertia;
      int revision = 0;
      std::uint64_t inertiaRevision = 0;
    } standstill;
    // Counts our own changes to the body's inertia (mass properties, inertia tensor).
    std::uint64_t inertiaRevision = 0;
    // The broadphase entry last found holding this object's bounds as they are (the short way
    // of the bounds pass), with the object's update revision then.
    struct BoundsSeen {
      bool valid = false;
      int revision = 0;
      const btBroadphaseProxy* proxy = nullptr;
      int proxyId = 0;
      const btDbvtNode* leaf = nullptr;
    } boundsSeen;

    BodyId id() const { return {slot + 1, generation}; }
    bool dynamic() const { return desc.kind == BodyKind::Dynamic; }
    // Kinematic bodies count as moving when they travel, were teleported this step or ride
    // on a carrier, so their trigger pairs keep being tested.
    bool restful() const {
      return desc.kind == BodyKind::Static ||
             (desc.kind == BodyKind::Kinematic && !kinPending && !teleported &&
              !desc.follow.valid()) ||
             (dynamic() && sleeping);
    }
    const btTransform& transform() const { return object->getWorldTransform(); }
  };

  struct PairKey {
    std::uint64_t sa = 0, sb = 0;
    int ca = 0, cb = 0;
    auto operator<=>(const PairKey&) const = default;
  };

  struct PairState {
    Entry* a = nullptr;
    Entry* b = nullptr;
    bool trigger = false;
    bool touching = false;     // after the last substep
    bool wasTouching = false;  // at the start of the fixed step
    bool touchedDuring = false;
    bool touchNow = false;  // scratch for the current substep
    bool frozen = false;
    bool fillEnter = false, fillExit = false;
    ContactEvent enter, exit, last;
  };

  struct Observation {
    PairKey key;
    Entry* a;
    Entry* b;
    bool trigger;
    double distance;
    ContactEvent info;
  };

  struct StaticBox {
    Entry* entry;
    int child;
    btVector3 center;
    btQuaternion rotation;
    btVector3 core;  // half extents without the margin
    float margin;
    btVector3 aabbMin, aabbMax;
  };

  struct Dispatcher : btCollisionDispatcher {
    using btCollisionDispatcher::btCollisionDispatcher;
    Impl* impl = nullptr;
  };

  // The predicted transforms Bullet makes before each substep only feed continuous collision
  // detection, which stays off; damping is all that remains of that pass.
  struct World : btDiscreteDynamicsWorld {
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    void predictUnconstraintMotion(btScalar timeStep) override {
      for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        btRigidBody* body = m_nonStaticRigidBodies[i];
        if (body->isStaticOrKinematicObject()) continue;
        if (body->getLinearDamping() != 0 || body->getAngularDamping() != 0)
          body->applyDamping(timeStep);
      }
    }
    // Without continuous detection Bullet's pass only predicts every body's motion to throw
    // it away; what is left of it is resetting the hit fractions.
    void createPredictiveContacts(btScalar timeStep) override {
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
    void synchronizeMotionStates() override {
      if (m_synchronizeAllMotionStates) return btDiscreteDynamicsWorld::synchronizeMotionStates();
      for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        btRigidBody* body = m_nonStaticRigidBodies[i];
        if (body->getMotionState() && body->isActive()) synchronizeSingleMotionState(body);
      }
    }

    void updateActivationState(btScalar timeStep) override {
      for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
        if (m_nonStaticRigidBodies[i]->getActivationState() != DISABLE_DEACTIVATION)
          return btDiscreteDynamicsWorld::updateActivationState(timeStep);
    }

    // The collision objects that are not statics at rest, in the world's order (Bullet's
    // passes over every object do nothing for those); made again after objects were added or
    // removed. Statics never wake: only sleep() and our own flags set activation states.
    bool objectsChanged = true;
    std::vector<btCollisionObject*> awake;
    const std::vector<btCollisionObject*>& awakeObjects() {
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
    void applyGravity() override {
      const btVector3 none(0, 0, 0);
      for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        btRigidBody* body = m_nonStaticRigidBodies[i];
        if (body->isActive() && !same(body->getGravity(), none)) body->applyGravity();
      }
    }

    // Only kinematic bodies have a state to save; Bullet walks every object for them.
    void saveKinematicState(btScalar timeStep) override {
      for (btCollisionObject* o : awakeObjects()) {
        btRigidBody* body = btRigidBody::upcast(o);
        if (body && body->getActivationState() != ISLAND_SLEEPING && body->isKinematicObject())
          body->saveKinematicState(timeStep);
      }
    }

    // A collision object's bounds as Bullet's pass makes them: the shape's box grown by the
    // contact threshold. A sphere's box is its centre plus and minus its radius (its margin).
    static void boundsOf(const btCollisionObject& o, btVector3& lo, btVector3& hi) {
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
    void updateAabbs() override {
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
    void integrateTransforms(btScalar timeStep) override {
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

    template <class T>
    static bool same(const T& a, const T& b) {
      return std::memcmp(&a, &b, sizeof(T)) == 0;
    }

    // Everything the integration reads and writes matches what it read and wrote last time.
    static bool sameAsStandstill(const Entry& e, const btRigidBody& body) {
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
    static bool standsStill(Entry& e, const btRigidBody& body) {
      Entry::Standstill& st = e.standstill;
      if (!st.valid) return false;
      if (body.getUpdateRevisionInternal() == st.revision &&
          e.inertiaRevision == st.inertiaRevision) {
        assert(sameAsStandstill(e, body));
        return true;
      }
      if (!sameAsStandstill(e, body)) return false;
      st.revision = body.getUpdateRevisionInternal();
      st.inertiaRevision = e.inertiaRevision;
      return true;
    }

    // Most substeps end with no contact point to solve: balls on the cloth roll apart, and
    // contacts that are not closing are dropped before the solver. Bullet would still build
    // its islands and run the solver over every body, which then only writes each dynamic
    // body's velocity back with its external impulse added; that is done here directly, with
    // the same arithmetic. Anything else (a contact point, a kinematic body in a pair, a
    // joint, gyroscopic terms, a body Bullet deactivated) takes Bullet's own path.
    bool nothingToSolve = false;

    bool solverHasWork() {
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

    void calculateSimulationIslands() override {
      nothingToSolve = !solverHasWork();
      if (!nothingToSolve) btDiscreteDynamicsWorld::calculateSimulationIslands();
    }

    void solveConstraints(btContactSolverInfo& info) override {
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
        const btVector3 torqueImpulse =
            body->getTotalTorque() * body->getInvInertiaTensorWorld() * h;
        btVector3 v = body->getLinearVelocity();
        btVector3 w = body->getAngularVelocity();
        v += none;
        w += none;
        body->setLinearVelocity(v + forceImpulse);
        body->setAngularVelocity(w + torqueImpulse);
        body->setCompanionId(-1);
      }
    }
  };

  struct Filter : btOverlapFilterCallback {
    Impl* impl = nullptr;
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
      auto* a = static_cast<Entry*>(
          static_cast<btCollisionObject*>(p0->m_clientObject)->getUserPointer());
      auto* b = static_cast<Entry*>(
          static_cast<btCollisionObject*>(p1->m_clientObject)->getUserPointer());
      if (!a || !b) return true;
      return impl->needsPair(*a, *b);
    }
  };

  // Bullet's default pools hold 4096 contact manifolds and algorithms (3.6 MB, touched when
  // made), far more than a table of 16 balls needs; a world is built for every simulated
  // shot. Past the pools Bullet allocates from the heap, with the same results.
  static btDefaultCollisionConstructionInfo poolSizes() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 256;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
    return info;
  }

  PhysicsConfig config;
  btDefaultCollisionConfiguration collisionConfig{poolSizes()};
  std::unique_ptr<Dispatcher> dispatcher;
  std::unique_ptr<btDbvtBroadphase> broadphase;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
  std::unique_ptr<World> world;
  Filter filter;

  std::vector<std::unique_ptr<Entry>> entries;
  std::vector<std::uint32_t> freeSlots;
  std::uint64_t nextSerial = 1;
  std::vector<std::string> materialNames;
  std::vector<std::vector<const MaterialPair*>> pairTable;

  std::map<PairKey, PairState> pairs;
  std::vector<Observation> observations;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> frozenPairs;
  std::vector<ContactEvent> events;
  std::vector<Entry*> balls;
  std::vector<Entry*> movers;   // dynamic and kinematic bodies
  std::vector<Entry*> carried;  // bodies that follow another
  bool listsDirty = true;
  std::vector<StaticBox> boxes;
  struct StaticSphere {
    Entry* entry;
    btVector3 center;
    double radius;
  };
  std::vector<StaticSphere> posts;
  // The static boxes and posts by square cells of the table's plane, for the impact scan: a
  // cell lists those whose bounds come within kCellPad of it, so a swept box no larger than
  // that about its centre meets no others. Made once a world has scanned a while with the
  // same statics (a short-lived world walks them all).
  struct StaticGrid {
    static constexpr double kCell = 1.0, kCellPad = 0.75, kSlack = 1e-3;
    static constexpr int kMaxCells = 64;  // along either side
    static constexpr int kScansBeforeBuilding = 64;
    double x0 = 0, y0 = 0;
    int nx = 0, ny = 0;  // 0: no grid, every box and post is looked at
    // Cell c lists boxItems[boxStart[c] .. boxStart[c + 1]) and the same for posts.
    std::vector<std::uint32_t> boxStart, boxItems, postStart, postItems;
    std::vector<float> builtFrom;  // the bounds of the statics the scans have seen
    std::vector<float> scratch;
    int scans = 0;
    bool built = false;

    // After the step's lists were made again (after every restore of a world): the cells are
    // kept while the statics' bounds are the same.
    void update(const std::vector<StaticBox>& boxList, const std::vector<StaticSphere>& postList) {
      scratch.clear();
      for (const StaticBox& b : boxList)
        scratch.insert(scratch.end(), {b.aabbMin.x(), b.aabbMin.y(), b.aabbMax.x(), b.aabbMax.y()});
      for (const StaticSphere& p : postList)
        scratch.insert(scratch.end(), {p.center.x(), p.center.y(), static_cast<float>(p.radius),
                                       static_cast<float>(boxList.size())});
      if (scratch == builtFrom) return;
      builtFrom.swap(scratch);
      built = false;
      nx = ny = 0;
      scans = 0;
    }

    // Called by every scan; the cells are made on the scan that makes it worth it.
    void scanned(const std::vector<StaticBox>& boxList, const std::vector<StaticSphere>& postList) {
      if (built || ++scans < kScansBeforeBuilding) return;
      built = true;
      build(boxList, postList);
    }

    void build(const std::vector<StaticBox>& boxList, const std::vector<StaticSphere>& postList) {
      nx = ny = 0;
      if (boxList.size() + postList.size() < 8) return;
      double lo[2] = {HUGE_VAL, HUGE_VAL}, hi[2] = {-HUGE_VAL, -HUGE_VAL};
      auto grow = [&](double x0_, double y0_, double x1, double y1) {
        lo[0] = std::min(lo[0], x0_);
        lo[1] = std::min(lo[1], y0_);
        hi[0] = std::max(hi[0], x1);
        hi[1] = std::max(hi[1], y1);
      };
      for (const StaticBox& b : boxList)
        grow(b.aabbMin.x(), b.aabbMin.y(), b.aabbMax.x(), b.aabbMax.y());
      for (const StaticSphere& p : postList)
        grow(p.center.x() - p.radius, p.center.y() - p.radius, p.center.x() + p.radius,
             p.center.y() + p.radius);
      if (!(hi[0] - lo[0] < kCell * kMaxCells) || !(hi[1] - lo[1] < kCell * kMaxCells)) return;
      x0 = lo[0];
      y0 = lo[1];
      nx = std::max(1, static_cast<int>(std::ceil((hi[0] - lo[0]) / kCell)));
      ny = std::max(1, static_cast<int>(std::ceil((hi[1] - lo[1]) / kCell)));
      fill(boxList.size(), boxStart, boxItems, [&](std::size_t k, double(&r)[4]) {
        const StaticBox& b = boxList[k];
        r[0] = b.aabbMin.x(), r[1] = b.aabbMin.y(), r[2] = b.aabbMax.x(), r[3] = b.aabbMax.y();
      });
      fill(postList.size(), postStart, postItems, [&](std::size_t k, double(&r)[4]) {
        const StaticSphere& p = postList[k];
        r[0] = p.center.x() - p.radius, r[1] = p.center.y() - p.radius;
        r[2] = p.center.x() + p.radius, r[3] = p.center.y() + p.radius;
      });
    }

    // Lists each of n bounds (from bounds(k, r): x0, y0, x1, y1) in every cell it meets
    // grown by the pad: counted, then placed.
    template <class Bounds>
    void fill(std::size_t n, std::vector<std::uint32_t>& start, std::vector<std::uint32_t>& items,
              const Bounds& bounds) {
      const std::size_t cells = static_cast<std::size_t>(nx * ny);
      start.assign(cells + 1, 0);
      constexpr double reach = kCellPad + kSlack;
      auto each = [&](std::size_t k, auto&& visit) {
        double r[4];
        bounds(k, r);
        // A cell or so more each way than the division gives, then the exact test.
        const int i0 = std::max(0, static_cast<int>(std::floor((r[0] - reach - x0) / kCell)) - 1);
        const int i1 =
            std::min(nx - 1, static_cast<int>(std::floor((r[2] + reach - x0) / kCell)) + 1);
        const int j0 = std::max(0, static_cast<int>(std::floor((r[1] - reach - y0) / kCell)) - 1);
        const int j1 =
            std::min(ny - 1, static_cast<int>(std::floor((r[3] + reach - y0) / kCell)) + 1);
        for (int j = j0; j <= j1; ++j)
          for (int i = i0; i <= i1; ++i) {
            const double cx0 = x0 + i * kCell - reach, cx1 = x0 + (i + 1) * kCell + reach;
            const double cy0 = y0 + j * kCell - reach, cy1 = y0 + (j + 1) * kCell + reach;
            if (r[0] <= cx1 && r[2] >= cx0 && r[1] <= cy1 && r[3] >= cy0)
              visit(static_cast<std::size_t>(j * nx + i));
          }
      };
      for (std::size_t k = 0; k < n; ++k) each(k, [&](std::size_t c) { ++start[c + 1]; });
      for (std::size_t c = 0; c < cells; ++c) start[c + 1] += start[c];
      items.resize(start[cells]);
      std::vector<std::uint32_t>& next = scratchStart;
      next.assign(start.begin(), start.end() - 1);
      for (std::size_t k = 0; k < n; ++k)
        each(k, [&](std::size_t c) { items[next[c]++] = static_cast<std::uint32_t>(k); });
    }
    std::vector<std::uint32_t> scratchStart;

    // The cell whose lists hold every box and post the plane box [lo, hi] may meet; -1 for
    // none (every one is to be looked at).
    int cellOf(double lox, double loy, double hix, double hiy) const {
      if (nx == 0 || !(hix - lox <= 2 * kCellPad) || !(hiy - loy <= 2 * kCellPad)) return -1;
      const double i = std::floor((0.5 * (lox + hix) - x0) / kCell);
      const double j = std::floor((0.5 * (loy + hiy) - y0) / kCell);
      if (!(i >= 0 && i < nx && j >= 0 && j < ny)) return -1;
      return static_cast<int>(j) * nx + static_cast<int>(i);
    }
  } grid;
  btManifoldArray manifoldScratch;
  struct Deep {
    int ca, cb, k;
  };
  std::vector<Deep> deepest;

  StepStats stats;
  double simTime = 0;
  double substepStart = 0;
  double substepLength = 0;
  double stepStart = 0;
  std::int64_t substepCount = 0;
  PhysicsObserver* observer = nullptr;
  bool layersDirty = false;
  // For PhysicsConfig::skipIdleSteps: the last step began with all at rest.
  bool idleLastStep = false;

  explicit Impl(PhysicsConfig c) : config(std::move(c)) {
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

  ~Impl() {
    for (auto& e : entries)
      if (e->used) removeFromWorld(*e);
  }

  // ------------------------------------------------------------------ materials
  int materialIndex(const std::string& name) {
    for (std::size_t i = 0; i < materialNames.size(); ++i)
      if (materialNames[i] == name) return static_cast<int>(i);
    materialNames.push_back(name);
    rebuildPairTable();
    return static_cast<int>(materialNames.size() - 1);
  }

  void rebuildPairTable() {
    const std::size_t n = materialNames.size();
    pairTable.assign(n, std::vector<const MaterialPair*>(n, nullptr));
    auto index = [&](const std::string& s) -> int {
      for (std::size_t i = 0; i < n; ++i)
        if (materialNames[i] == s) return static_cast<int>(i);
      return -1;
    };
    for (auto& p : config.pairs) {
      int a = index(p.a), b = index(p.b);
      if (a < 0 || b < 0) continue;
      pairTable[a][b] = pairTable[b][a] = &p;
    }
  }

  static Entry* entry(const btCollisionObject* o) {
    return o ? static_cast<Entry*>(o->getUserPointer()) : nullptr;
  }

  const MaterialPair* pairOf(const Entry& a, const Entry& b) const {
    if (a.materialName < 0 || b.materialName < 0) return nullptr;
    if (static_cast<std::size_t>(a.materialName) >= pairTable.size() ||
        static_cast<std::size_t>(b.materialName) >= pairTable.size())
      return nullptr;
    return pairTable[a.materialName][b.materialName];
  }

  static btScalar combinedRestitution(const btCollisionObject* o0, const btCollisionObject* o1) {
    Entry* a = entry(o0);
    Entry* b = entry(o1);
    if (!a || !b || a->impl != b->impl) return o0->getRestitution() * o1->getRestitution();
    if (auto* p = a->impl->pairOf(*a, *b)) return p->restitution;
    return 0.5f * (a->desc.material.restitution + b->desc.material.restitution);
  }

  static btScalar combinedFriction(const btCollisionObject* o0, const btCollisionObject* o1) {
    Entry* a = entry(o0);
    Entry* b = entry(o1);
    if (!a || !b || a->impl != b->impl) return o0->getFriction() * o1->getFriction();
    if (auto* p = a->impl->pairOf(*a, *b)) return p->friction;
    return 0.5f * (a->desc.material.friction + b->desc.material.friction);
  }

  static btScalar zero(const btCollisionObject*, const btCollisionObject*) { return 0; }

  // ------------------------------------------------------------------ entries
  Entry* get(BodyId id) const {
    if (!id.valid() || id.index > entries.size()) return nullptr;
    Entry* e = entries[id.index - 1].get();
    return (e->used && e->generation == id.generation) ? e : nullptr;
  }

  BodyId idOf(const Entry& e) const { return e.id(); }

  bool needsPair(const Entry& a, const Entry& b) const {
    if (&a == &b) return false;
    if (!config.layers.collides(a.desc.layer, b.desc.layer)) return false;
    // A carried trigger never reports its carrier.
    if (a.desc.follow.valid() && get(a.desc.follow) == &b) return false;
    if (b.desc.follow.valid() && get(b.desc.follow) == &a) return false;
    if (a.dynamic() || b.dynamic()) return true;
    const bool anyTrigger = a.desc.trigger || b.desc.trigger;
    const bool anyKinematic =
        a.desc.kind == BodyKind::Kinematic || b.desc.kind == BodyKind::Kinematic;
    return anyTrigger && anyKinematic;
  }

  bool isClothBall(const BodyDesc& d) const {
    return d.kind == BodyKind::Dynamic && !d.trigger && d.shapes.size() == 1 &&
           d.shapes[0].type == ShapeDesc::Type::Sphere && d.shapes[0].center == Vec3{} &&
           (d.constraints & kFreezePositionZ) &&
           (d.constraints & kFreezeRotation) != kFreezeRotation;
  }

  std::unique_ptr<btCollisionShape> makeShape(const ShapeDesc& s, float& marginOut) {
    if (s.type == ShapeDesc::Type::Sphere)
      return std::make_unique<btSphereShape>(std::max(1e-6f, s.radius));
    btVector3 h(std::max(1e-6f, std::fabs(s.halfExtents.x)),
                std::max(1e-6f, std::fabs(s.halfExtents.y)),
                std::max(1e-6f, std::fabs(s.halfExtents.z)));
    auto box = std::make_unique<btBoxShape>(h);
    const float m = std::min(config.boxMargin, 0.5f * h.minAxis());
    box->setMargin(m);
    marginOut = m;
    return box;
  }

  void buildShapes(Entry& e) {
    e.shapes.clear();
    e.root = nullptr;
    e.margin = config.boxMargin;
    auto& list = e.desc.shapes;
    if (list.empty()) {
      // A body without colliders moves but meets nothing.
      e.compound = false;
      e.shapes.push_back(std::make_unique<btEmptyShape>());
      e.root = e.shapes.back().get();
      return;
    }
    const bool single = list.size() == 1 && list[0].center == Vec3{};
    e.compound = !single;
    if (single) {
      e.shapes.push_back(makeShape(list[0], e.margin));
    } else {
      auto compound = std::make_unique<btCompoundShape>(false, static_cast<int>(list.size()));
      for (auto& s : list) {
        e.shapes.push_back(makeShape(s, e.margin));
        btTransform t;
        t.setIdentity();
        t.setOrigin(bt(s.center));
        compound->addChildShape(t, e.shapes.back().get());
      }
      e.shapes.push_back(std::move(compound));
    }
    e.root = e.shapes.back().get();
  }

  void applyMassProps(Entry& e) {
    if (!e.body) return;
    if (e.dynamic()) {
      const float m = std::max(1e-6f, e.desc.mass);
      btVector3 inertia(0, 0, 0);
      if (e.desc.shapes.empty())
        inertia.setValue(0.1f * m, 0.1f * m, 0.1f * m);  // a solid ball of radius 0.5
      else
        e.root->calculateLocalInertia(m, inertia);
      e.body->setMassProps(m, inertia);
    } else {
      e.body->setMassProps(0, btVector3(0, 0, 0));
    }
    e.body->updateInertiaTensor();
    ++e.inertiaRevision;
  }

  void applyGravity(Entry& e) {
    if (!e.body || !e.dynamic()) return;
    const bool on = e.desc.useGravity && !e.sleeping;
    e.body->setFlags(on ? 0 : BT_DISABLE_WORLD_GRAVITY);  // also no gyroscopic terms
    e.body->setGravity(on ? bt(config.gravity) : btVector3(0, 0, 0));
  }

  void applyFactors(Entry& e) {
    if (!e.body) return;
    e.body->setLinearFactor(linearFactor(e.desc.constraints));
    e.body->setAngularFactor(angularFactor(e.desc.constraints));
  }

  void addToWorld(Entry& e) {
    listsDirty = true;
    e.standstill.valid = false;  // a new Bullet body, counting its revisions afresh
    e.boundsSeen.valid = false;
    world->objectsChanged = true;
    buildShapes(e);
    btTransform t(bt(e.desc.rotation.normalized()), bt(e.desc.position));
    if (e.desc.kind == BodyKind::Static) {
      e.object = std::make_unique<btCollisionObject>();
      e.body = nullptr;
      e.object->setCollisionShape(e.root);
      e.object->setWorldTransform(t);
      e.object->setInterpolationWorldTransform(t);
      e.object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    } else {
      btRigidBody::btRigidBodyConstructionInfo ci(0, nullptr, e.root);
      ci.m_startWorldTransform = t;
      auto body = std::make_unique<btRigidBody>(ci);
      e.body = body.get();
      e.object = std::move(body);
      e.object->setCollisionFlags(e.desc.kind == BodyKind::Kinematic
                                      ? btCollisionObject::CF_KINEMATIC_OBJECT
                                      : btCollisionObject::CF_DYNAMIC_OBJECT);
    }
    if (e.desc.trigger)
      e.object->setCollisionFlags(e.object->getCollisionFlags() |
                                  btCollisionObject::CF_NO_CONTACT_RESPONSE);
    // Statics "sleep" for Bullet so their bounds are not refreshed every substep; bodies
    // never do (sleep is our own rule).
    e.object->setActivationState(e.desc.kind == BodyKind::Static ? ISLAND_SLEEPING
                                                                 : DISABLE_DEACTIVATION);
    e.object->setContactProcessingThreshold(std::max(0.f, config.contactProcessing));
    e.object->setUserPointer(&e);
    if (e.body) {
      applyMassProps(e);
      e.body->setDamping(e.desc.linearDamping, e.desc.angularDamping);
      applyFactors(e);
      proxyIdOf(e);
      world->addRigidBody(e.body);
      applyGravity(e);  // after adding: the world sets its own gravity on bodies it gets
    } else {
      proxyIdOf(e);
      world->addCollisionObject(e.object.get());
    }
    e.materialName = materialIndex(e.desc.material.name);
    e.cloth = isClothBall(e.desc);
  }

  // Bullet orders a pair's two bodies, the pairs it dispatches and the contacts it solves by
  // its proxies' ids, which count every proxy made (a body's is made again on a change of
  // layer). The proxy about to be made takes the body's serial instead: the order is that of
  // the bodies' making, the same in a copy of the world as in the world. The id then no
  // longer tells a body's new proxy from its old one: what the bounds pass saw is forgotten.
  void proxyIdOf(Entry& e) {
    broadphase->m_gid = static_cast<int>(e.serial) - 1;
    e.boundsSeen.valid = false;
  }

  void removeFromWorld(Entry& e) {
    listsDirty = true;
    world->objectsChanged = true;
    if (!e.object) return;
    if (e.body)
      world->removeRigidBody(e.body);
    else
      world->removeCollisionObject(e.object.get());
    e.object.reset();
    e.body = nullptr;
    e.shapes.clear();
    e.root = nullptr;
  }

  void dropPairs(const Entry& e) {
    for (auto it = pairs.begin(); it != pairs.end();)
      it = (it->second.a == &e || it->second.b == &e) ? pairs.erase(it) : std::next(it);
  }

  // Rebuilds a body in place, keeping its motion and its contacts (a collider that grows or
  // shrinks inside a trigger does not enter it again); for changes Bullet cannot make live.
  void rebuild(Entry& e) {
    Vec3 v, w;
    if (e.body) {
      v = vec(e.body->getLinearVelocity());
      w = vec(e.body->getAngularVelocity());
    }
    const btTransform t = e.object->getWorldTransform();
    e.desc.position = vec(t.getOrigin());
    e.desc.rotation = quat(t.getRotation());
    removeFromWorld(e);
    addToWorld(e);
    if (e.body && e.dynamic() && !e.sleeping) {
      e.body->setLinearVelocity(bt(v) * linearFactor(e.desc.constraints));
      e.body->setAngularVelocity(bt(w) * angularFactor(e.desc.constraints));
    }
  }

  void wake(Entry& e) {
    if (!e.sleeping) return;
    e.sleeping = false;
    applyGravity(e);
  }

  // ------------------------------------------------------------------ pairs during detection
  static void nearCallback(btBroadphasePair& pair, btCollisionDispatcher& d,
                           const btDispatcherInfo& info) {
    static_cast<Dispatcher&>(d).impl->handlePair(pair, d, info);
  }

  void clearManifolds(btBroadphasePair& pair) {
    if (!pair.m_algorithm) return;
    manifoldScratch.resize(0);
    pair.m_algorithm->getAllContactManifolds(manifoldScratch);
    for (int i = 0; i < manifoldScratch.size(); ++i) manifoldScratch[i]->clearManifold();
  }

  static bool moving(const Entry& e) {
    if (e.desc.kind == BodyKind::Kinematic) return e.kinPending;
    if (!e.body || !e.dynamic() || e.sleeping) return false;
    return !e.body->getLinearVelocity().fuzzyZero() || !e.body->getAngularVelocity().fuzzyZero();
  }

  // Bodies whose contacts need no resting support: balls on the cloth, statics, sleepers.
  bool planar(const Entry& e) const {
    return e.desc.kind == BodyKind::Static || (e.cloth && e.dynamic());
  }

  static btVector3 pointVelocity(const Entry& e, const btVector3& p) {
    if (!e.body) return {0, 0, 0};
    return e.body->getVelocityInLocalPoint(p - e.body->getCenterOfMassPosition());
  }

  // Two spheres further apart than the sum of their radii. Bullet's sphere algorithm empties
  // the pair's manifold on every call and adds a point only within that sum, by this same
  // test in the same floats, so the call would leave the manifold empty: emptying it here
  // is the whole of it. (Balls near each other in the broadphase are mostly such pairs.)
  bool apartSpheres(btBroadphasePair& pair, btCollisionDispatcher& d, const btCollisionObject& o0,
                    const btCollisionObject& o1) {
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
  bool apartSphereBox(btBroadphasePair& pair, const btCollisionObject& o0,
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

  void handlePair(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info) {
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

  // ------------------------------------------------------------------ substeps
  static void preTick(btDynamicsWorld* w, btScalar h) {
    static_cast<Impl*>(w->getWorldUserInfo())->beforeSubstep(h);
  }
  static void postTick(btDynamicsWorld* w, btScalar h) {
    static_cast<Impl*>(w->getWorldUserInfo())->afterSubstep(h);
  }

  // The first half of a plan: the motion and place at the start of the substep, the path
  // from there and the mean velocity over h, which is all the impact scan reads.
  void planPath(Entry& e, double h) {
    e.planned = true;
    e.advanced = false;
    e.plannedH = h;
    const btVector3 v = e.body->getLinearVelocity();
    const btVector3 w = e.body->getAngularVelocity();
    e.p0 = g3(e.transform().getOrigin());
    ClothMotion m{{v.x(), v.y(), 0}, {w.x(), w.y(), w.z()}};
    e.m0 = m;
    e.still = v.isZero() && w.isZero();
    if (e.still) {
      e.adv = ClothAdvance{};
      e.avgV = e.avgW = btVector3(0, 0, 0);
      e.advanced = true;
      return;
    }
    e.path = ClothPath(m, e.desc.shapes[0].radius, config.cloth);
    double dx, dy;
    e.path.displacement(h, dx, dy);
    e.avgV = btVector3(static_cast<btScalar>(dx / h), static_cast<btScalar>(dy / h), 0);
  }

  // The whole plan for a substep of h from the motion planPath read: the motion at its end
  // and the mean spin too.
  void advancePlan(Entry& e, double h) {
    if (e.still || (e.advanced && e.plannedH == h)) {
      e.plannedH = h;
      return;
    }
    e.plannedH = h;
    e.advanced = true;
    e.adv = e.path.advance(h, e.desc.maxAngularVelocity);
    e.avgV = btVector3(static_cast<btScalar>(e.adv.dx / h), static_cast<btScalar>(e.adv.dy / h), 0);
    e.avgW = btVector3(static_cast<btScalar>(0.5 * (e.m0.w.x + e.adv.end.w.x)),
                       static_cast<btScalar>(0.5 * (e.m0.w.y + e.adv.end.w.y)),
                       static_cast<btScalar>(0.5 * (e.m0.w.z + e.adv.end.w.z)));
  }

  void planCloth(Entry& e, double h) {
    planPath(e, h);
    advancePlan(e, h);
  }

  // Paths of every ball in play for a substep of h (the scan's view).
  void planAll(double h) {
    for (Entry* e : balls) {
      if (e->sleeping) {
        e->planned = false;
        e->p0 = g3(e->transform().getOrigin());
        continue;
      }
      planPath(*e, h);
    }
  }

  // The substep's length is settled: the whole plans for it, from the same motion.
  void advanceAll(double h) {
    for (Entry* e : balls)
      if (e->planned) advancePlan(*e, h);
  }

  geom::V3 plannedVelocity(const Entry& e) const {
    if (e.sleeping || !e.planned) return {0, 0, 0};
    return g3(e.avgV);
  }

  // Where a ball in play is t seconds into the coming substep, and how it moves then: the
  // cloth model's exact path from its motion at the start.
  geom::V3 pathAt(const Entry& e, double t, geom::V3* velocity = nullptr) const {
    if (e.sleeping || !e.planned || e.still) {
      if (velocity) *velocity = {0, 0, 0};
      return e.p0;
    }
    if (!velocity) {
      double dx, dy;
      e.path.displacement(t, dx, dy);
      return e.p0 + geom::V3{dx, dy, 0};
    }
    const ClothAdvance a = e.path.advance(t, e.desc.maxAngularVelocity);
    *velocity = {a.end.v.x, a.end.v.y, 0};
    return e.p0 + geom::V3{a.dx, a.dy, 0};
  }

  struct Scan {
    double toi = -1;
    bool contactNow = false;
  };
  struct Sweep {
    geom::V3 lo, hi;
  };
  std::vector<Sweep> sweeps;           // scratch of scanImpacts, one per ball in play
  std::vector<char> stills;            // the same: the ball stays where it is
  std::vector<std::uint32_t> unstill;  // the same: indices of the balls that are not still

  // First time in (0, h] at which gap(t) falls to zero, the gap being positive at 0; -1 if it
  // does not within h. Samples the exact paths, then halves the bracket; the time returned is
  // its far end, so the surfaces overlap (by at most the last bracket's travel) and Bullet
  // sees the contact.
  template <class Gap>
  static double firstTouch(const Gap& gap, double h) {
    constexpr int kSamples = 8;
    double lo = 0, hi = -1;
    for (int k = 1; k <= kSamples; ++k) {
      const double t = h * k / kSamples;
      if (gap(t) <= 0) {
        hi = t;
        break;
      }
      lo = t;
    }
    if (hi < 0) return -1;
    while (hi - lo > 1e-9) {
      const double mid = 0.5 * (lo + hi);
      (gap(mid) <= 0 ? hi : lo) = mid;
    }
    return hi;
  }

  // Earliest impact among balls in play and between them and static boxes and spheres, on
  // the paths the cloth model gives over [0, h]. A pair already touching and closing faster
  // than impactSpeed is an impact now; slower closings are pressing, left to Bullet.
  Scan scanImpacts(double h) {
    Scan s;
    const double overlap = config.impactOverlap;
    const double minSpeed = config.impactSpeed;
    // A path leaves its chord by at most a h²/8 (a ≤ μs g on the cloth).
    const double bend = config.cloth.slidingFriction * config.cloth.gravity * h * h / 8;
    auto consider = [&](double t) {
      if (t >= 0 && (s.toi < 0 || t < s.toi)) s.toi = t;
    };
    // The box each chord sweeps, grown by the ball's radius and the bend: two boxes apart by
    // more than a hair mean chords apart by more than the cheap reject below allows.
    constexpr double kHair = 1e-6;
    sweeps.resize(balls.size());
    stills.resize(balls.size());
    unstill.clear();
    for (std::size_t i = 0; i < balls.size(); ++i) {
      const Entry& a = *balls[i];
      stills[i] = a.sleeping || a.still;
      const double grow = a.desc.shapes[0].radius + bend + 0.5 * kHair;
      if (stills[i]) {
        // Its chord is its place (a zero velocity moves no coordinate off its value).
        sweeps[i] = {{a.p0.x - grow, a.p0.y - grow, a.p0.z - grow},
                     {a.p0.x + grow, a.p0.y + grow, a.p0.z + grow}};
        continue;
      }
      unstill.push_back(static_cast<std::uint32_t>(i));
      const geom::V3 end = a.p0 + plannedVelocity(a) * h;
      sweeps[i] = {{std::min(a.p0.x, end.x) - grow, std::min(a.p0.y, end.y) - grow,
                    std::min(a.p0.z, end.z) - grow},
                   {std::max(a.p0.x, end.x) + grow, std::max(a.p0.y, end.y) + grow,
                    std::max(a.p0.z, end.z) + grow}};
    }
    auto apart = [](const Sweep& x, const Sweep& y) {
      return x.hi.x < y.lo.x || y.hi.x < x.lo.x || x.hi.y < y.lo.y || y.hi.y < x.lo.y ||
             x.hi.z < y.lo.z || y.hi.z < x.lo.z;
    };
    // Ball i against ball j > i (at least one of them moving) when their boxes meet.
    auto ballPair = [&](std::size_t i, std::size_t j) {
      Entry& a = *balls[i];
      Entry& b = *balls[j];
      if (!config.layers.collides(a.desc.layer, b.desc.layer)) return;
      const geom::V3 pa = a.p0;
      const geom::V3 dp = b.p0 - pa;
      const double rho = a.desc.shapes[0].radius + b.desc.shapes[0].radius;
      const double len = geom::length(dp);
      if (len - rho <= 0) {
        const geom::V3 va0 = a.sleeping ? geom::V3{} : geom::V3{a.m0.v.x, a.m0.v.y, 0};
        const geom::V3 vb0 = b.sleeping ? geom::V3{} : geom::V3{b.m0.v.x, b.m0.v.y, 0};
        if (-geom::dot(dp, vb0 - va0) >= minSpeed * len) s.contactNow = true;
        return;
      }
      // Cheap reject on the chords, allowing for the bend of both paths.
      const geom::V3 dv = plannedVelocity(b) - plannedVelocity(a);
      const double dv2 = geom::dot(dv, dv);
      const double tc = dv2 > 0 ? std::clamp(-geom::dot(dp, dv) / dv2, 0.0, h) : 0.0;
      if (geom::length(dp + dv * tc) > rho + 2 * bend) return;
      auto gap = [&](double t) {
        return geom::length(pathAt(b, t) - pathAt(a, t)) - (rho - overlap);
      };
      const double t = firstTouch(gap, h);
      if (t < 0) return;
      geom::V3 wa, wb;
      const geom::V3 n = pathAt(b, t, &wb) - pathAt(a, t, &wa);
      if (-geom::dot(n, wb - wa) >= minSpeed * geom::length(n)) consider(t);
    };
    // Pairs of two still balls cannot meet: each moving ball is paired with every ball after
    // it and with the still ones before it (the earliest impact is the same in any order).
    for (std::uint32_t m : unstill) {
      const Sweep& x = sweeps[m];
      for (std::size_t i = 0; i < m; ++i)
        if (stills[i] && !apart(x, sweeps[i])) ballPair(i, m);
      for (std::size_t j = m + 1; j < balls.size(); ++j)
        if (!apart(x, sweeps[j])) ballPair(m, j);
    }
    if (!unstill.empty()) grid.scanned(boxes, posts);
    for (std::uint32_t m : unstill) {
      Entry& a = *balls[m];
      const geom::V3 pa = a.p0;
      const geom::V3 va = plannedVelocity(a);
      const geom::V3 va0 = a.sleeping ? geom::V3{} : geom::V3{a.m0.v.x, a.m0.v.y, 0};
      const double ra = a.desc.shapes[0].radius;
      const geom::V3 end = pa + va * h;
      const double reach = ra + bend;
      const btVector3 sweepMin(static_cast<btScalar>(std::min(pa.x, end.x) - reach),
                               static_cast<btScalar>(std::min(pa.y, end.y) - reach),
                               static_cast<btScalar>(std::min(pa.z, end.z) - reach));
      const btVector3 sweepMax(static_cast<btScalar>(std::max(pa.x, end.x) + reach),
                               static_cast<btScalar>(std::max(pa.y, end.y) + reach),
                               static_cast<btScalar>(std::max(pa.z, end.z) + reach));
      const int cell = grid.cellOf(std::min(pa.x, end.x) - reach, std::min(pa.y, end.y) - reach,
                                   std::max(pa.x, end.x) + reach, std::max(pa.y, end.y) + reach);
      const std::uint32_t* cellPosts =
          cell < 0 ? nullptr : grid.postItems.data() + grid.postStart[cell];
      const std::uint32_t* cellBoxes =
          cell < 0 ? nullptr : grid.boxItems.data() + grid.boxStart[cell];
      const std::size_t postCount =
          cell < 0 ? posts.size() : grid.postStart[cell + 1] - grid.postStart[cell];
      const std::size_t boxCount =
          cell < 0 ? boxes.size() : grid.boxStart[cell + 1] - grid.boxStart[cell];
      for (std::size_t k = 0; k < postCount; ++k) {
        const StaticSphere& post = posts[cellPosts ? cellPosts[k] : k];
        if (!config.layers.collides(a.desc.layer, post.entry->desc.layer)) continue;
        const geom::V3 c = g3(post.center);
        const double rho = ra + post.radius;
        const geom::V3 dp = c - pa;
        const double len = geom::length(dp);
        if (len - rho <= 0) {
          if (geom::dot(dp, va0) >= minSpeed * len) s.contactNow = true;
          continue;
        }
        const double tc =
            geom::dot(va, va) > 0 ? std::clamp(geom::dot(dp, va) / geom::dot(va, va), 0.0, h) : 0.0;
        if (geom::length(dp - va * tc) > rho + bend) continue;
        auto gap = [&](double t) { return geom::length(c - pathAt(a, t)) - (rho - overlap); };
        const double t = firstTouch(gap, h);
        if (t < 0) continue;
        geom::V3 w;
        const geom::V3 n = c - pathAt(a, t, &w);
        if (geom::dot(n, w) >= minSpeed * geom::length(n)) consider(t);
      }
      for (std::size_t k = 0; k < boxCount; ++k) {
        const StaticBox& box = boxes[cellBoxes ? cellBoxes[k] : k];
        if (sweepMax.x() < box.aabbMin.x() || sweepMin.x() > box.aabbMax.x() ||
            sweepMax.y() < box.aabbMin.y() || sweepMin.y() > box.aabbMax.y() ||
            sweepMax.z() < box.aabbMin.z() || sweepMin.z() > box.aabbMax.z())
          continue;
        if (!config.layers.collides(a.desc.layer, box.entry->desc.layer)) continue;
        const geom::Q q = gq(box.rotation);
        const geom::V3 bc = g3(box.center);
        const geom::V3 e = g3(box.core);
        const double rho = ra + box.margin;
        auto local = [&](geom::V3 world) { return geom::inverseRotate(q, world - bc); };
        geom::V3 closest;
        const geom::V3 p = local(pa);
        const double dist = geom::boxDistance(p, e, &closest);
        if (dist <= rho) {
          const geom::V3 d0 = geom::inverseRotate(q, va0);
          if (dist > 0 && -geom::dot(p - closest, d0) >= minSpeed * dist) s.contactNow = true;
          continue;
        }
        if (geom::sweepRoundedBox(p, geom::inverseRotate(q, va), e, rho + bend, h) < 0) continue;
        auto gap = [&](double t) {
          return geom::boxDistance(local(pathAt(a, t)), e, nullptr) - (rho - overlap);
        };
        const double t = firstTouch(gap, h);
        if (t < 0) continue;
        geom::V3 w;
        const geom::V3 at = local(pathAt(a, t, &w));
        const double qd = geom::boxDistance(at, e, &closest);
        if (qd > 0 && -geom::dot(at - closest, geom::inverseRotate(q, w)) >= minSpeed * qd)
          consider(t);
      }
    }
    return s;
  }

  // The lists a step walks, made again only after bodies were added, removed, rebuilt, moved
  // by hand or given other constraints.
  void collectStepLists() {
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

  void beforeSubstep(btScalar h) {
    for (Entry* e : balls) {
      if (e->sleeping || !e->body) continue;
      if (!e->planned || !e->advanced || std::fabs(e->plannedH - h) > 1e-6 * e->plannedH)
        planCloth(*e, h);
      e->body->setLinearVelocity(e->avgV);
      e->body->setAngularVelocity(e->avgW);
    }
  }

  void afterSubstep(btScalar) {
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

  void fillVelocities(ContactEvent& ev, const PairState& st) {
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

  void trackContacts(double t0, double h) {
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

  void emitEvents() {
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
      if (!st.wasTouching && st.touchedDuring)
        events.push_back(base(st.enter, ContactPhase::Enter));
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

  // Nothing can move: every body static, asleep, or kinematic with no travel and no carrier.
  bool allAtRest() const {
    for (const auto& up : entries)
      if (up->used && up->object && !up->restful()) return false;
    return true;
  }

  void step(float dt) {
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
          vmax = std::max<double>(vmax,
                                  (e.kinTo.getOrigin() - e.kinFrom.getOrigin()).length() / total);
      }
      if (vmax > 0) h = std::min(h, config.maxTravelPerSubstep / vmax);
      if (stats.substeps + 1 >= config.maxSubstepsPerStep) {
        h = remaining;
        static bool warned = false;
        if (!warned)
          SDL_Log("physics: %d substeps in one step; finishing it in one", stats.substeps);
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
          tt.setOrigin(
              e.kinFrom.getOrigin().lerp(e.kinTo.getOrigin(), static_cast<btScalar>(frac)));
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

  // ------------------------------------------------------------------ queries
  std::optional<CastHit> cast(Vec3 origin, float radius, Vec3 direction, float maxDistance,
                              const CastOptions& o) const {
    const Vec3 dirN = direction.normalized();
    if (dirN.sqrLength() == 0 || !(maxDistance >= 0)) return std::nullopt;
    const geom::V3 p{origin.x, origin.y, origin.z}, d{dirN.x, dirN.y, dirN.z};
    std::optional<CastHit> best;
    double bestT = maxDistance;
    for (std::size_t slot = 0; slot < entries.size(); ++slot) {
      const Entry& e = *entries[slot];
      if (!e.used || !e.object) continue;
      if (!((o.layerMask >> e.desc.layer) & 1u)) continue;
      if (e.desc.trigger && !o.hitTriggers) continue;
      if (o.ignore.valid() && get(o.ignore) == &e) continue;
      const btTransform t = e.transform();
      for (std::size_t c = 0; c < e.desc.shapes.size(); ++c) {
        const ShapeDesc& s = e.desc.shapes[c];
        const geom::V3 center = g3(t * bt(s.center));
        auto* box = s.type == ShapeDesc::Type::Sphere
                        ? nullptr
                        : static_cast<const btBoxShape*>(e.compound ? e.shapes[c].get() : e.root);
        // A shape the cast passes well clear of cannot be met: its bounding sphere (grown by
        // the cast's radius and a margin far above the sweeps' rounding) lies off the segment
        // still searched. Most shapes are, and the sweeps below cost far more.
        {
          const double reach =
              (box ? geom::length(g3(box->getHalfExtentsWithoutMargin())) + box->getMargin()
                   : double(s.radius)) +
              radius;
          const geom::V3 m = center - p;
          const double tc = std::clamp(geom::dot(m, d) / geom::dot(d, d), 0.0, bestT);
          const geom::V3 off = m - d * tc;
          const double slack = 1e-3 + 1e-6 * (bestT + reach);
          if (geom::dot(off, off) > (reach + slack) * (reach + slack)) continue;
        }
        double hit = -1;
        geom::V3 normal, point;
        if (s.type == ShapeDesc::Type::Sphere) {
          const double rho = s.radius + radius;
          if (geom::length(p - center) < rho - kCastStartTolerance) continue;
          hit = geom::sweepSphere(p, d, center, rho, bestT);
          if (hit < 0) continue;
          const geom::V3 q = p + d * hit;
          const double len = geom::length(q - center);
          normal = len > 0 ? (q - center) * (1.0 / len) : geom::V3{0, 0, -1};
          point = center + normal * s.radius;
        } else {
          const geom::Q q = gq(t.getRotation());
          const geom::V3 lp = geom::inverseRotate(q, p - center);
          const geom::V3 ld = geom::inverseRotate(q, d);
          const geom::V3 core = g3(box->getHalfExtentsWithoutMargin());
          const double rho = box->getMargin() + radius;
          if (geom::boxDistance(lp, core, nullptr) < rho - kCastStartTolerance) continue;
          hit = geom::sweepRoundedBox(lp, ld, core, rho, bestT);
          if (hit < 0) continue;
          geom::V3 cp;
          const geom::V3 lq = lp + ld * hit;
          geom::boxDistance(lq, core, &cp);
          geom::V3 ln = lq - cp;
          const double len = geom::length(ln);
          ln = len > 0 ? ln * (1.0 / len) : geom::V3{0, 0, -1};
          normal = geom::rotate(q, ln);
          point = center + geom::rotate(q, cp + ln * box->getMargin());
        }
        if (hit <= bestT && (!best || hit < bestT)) {
          bestT = hit;
          CastHit h;
          h.body = e.id();
          h.user = s.user;
          h.distance = static_cast<float>(hit);
          h.point = {static_cast<float>(point.x), static_cast<float>(point.y),
                     static_cast<float>(point.z)};
          h.normal = {static_cast<float>(normal.x), static_cast<float>(normal.y),
                      static_cast<float>(normal.z)};
          h.trigger = e.desc.trigger;
          best = h;
        }
      }
    }
    return best;
  }
};

// ----------------------------------------------------------------------------- PhysicsSim
using Impl = PhysicsSim::Impl;

PhysicsSim::PhysicsSim(PhysicsConfig config) : impl_(std::make_unique<Impl>(std::move(config))) {}
PhysicsSim::~PhysicsSim() = default;

const PhysicsConfig& PhysicsSim::config() const { return impl_->config; }

void PhysicsSim::setLayerMatrix(const LayerMatrix& m) {
  if (m == impl_->config.layers) return;
  impl_->config.layers = m;
  impl_->layersDirty = true;
}

BodyId PhysicsSim::add(const BodyDesc& desc) {
  std::uint32_t slot;
  if (!impl_->freeSlots.empty()) {
    slot = impl_->freeSlots.back();
    impl_->freeSlots.pop_back();
  } else {
    slot = static_cast<std::uint32_t>(impl_->entries.size());
    impl_->entries.push_back(std::make_unique<Impl::Entry>());
  }
  Impl::Entry& e = *impl_->entries[slot];
  e.impl = impl_.get();
  e.slot = slot;
  e.used = true;
  e.serial = impl_->nextSerial++;
  e.desc = desc;
  e.sleeping = false;
  e.kinPending = false;
  e.force = e.torque = btVector3(0, 0, 0);
  impl_->addToWorld(e);
  return e.id();
}

void PhysicsSim::remove(BodyId id) {
  Impl::Entry* e = impl_->get(id);
  if (!e) return;
  for (auto& other : impl_->entries)
    if (other->used && other->desc.follow == id) other->desc.follow = {};
  impl_->removeFromWorld(*e);
  impl_->dropPairs(*e);
  e->used = false;
  ++e->generation;
  impl_->freeSlots.push_back(id.index - 1);
}

bool PhysicsSim::alive(BodyId id) const { return impl_->get(id) != nullptr; }

std::size_t PhysicsSim::bodyCount() const {
  std::size_t n = 0;
  for (auto& e : impl_->entries) n += e->used;
  return n;
}

Vec3 PhysicsSim::position(BodyId id) const {
  auto* e = impl_->get(id);
  return e ? vec(e->object->getWorldTransform().getOrigin()) : Vec3{};
}

Quat PhysicsSim::rotation(BodyId id) const {
  auto* e = impl_->get(id);
  return e ? quat(e->transform().getRotation()) : Quat{};
}

void PhysicsSim::setPose(BodyId id, Vec3 position, Quat rotation) {
  auto* e = impl_->get(id);
  if (!e) return;
  btTransform t(bt(rotation.normalized()), bt(position));
  e->object->setWorldTransform(t);
  e->object->setInterpolationWorldTransform(t);
  if (e->body) {
    e->body->updateInertiaTensor();
    ++e->inertiaRevision;
    e->kinPending = false;
    if (e->desc.kind == BodyKind::Kinematic) e->teleported = true;
    if (e->dynamic()) impl_->wake(*e);
  }
  e->desc.position = position;
  e->desc.rotation = rotation;
  impl_->world->updateSingleAabb(e->object.get());
  if (e->desc.kind == BodyKind::Static) impl_->listsDirty = true;  // its boxes and posts moved
}

void PhysicsSim::moveKinematic(BodyId id, Vec3 position, Quat rotation) {
  auto* e = impl_->get(id);
  if (!e) return;
  if (e->desc.kind != BodyKind::Kinematic) return setPose(id, position, rotation);
  e->kinPending = true;
  e->kinTo = btTransform(bt(rotation.normalized()), bt(position));
}

Vec3 PhysicsSim::velocity(BodyId id) const {
  auto* e = impl_->get(id);
  if (!e || !e->body || !e->dynamic() || e->sleeping) return {};
  return vec(e->body->getLinearVelocity());
}

Vec3 PhysicsSim::angularVelocity(BodyId id) const {
  auto* e = impl_->get(id);
  if (!e || !e->body || !e->dynamic() || e->sleeping) return {};
  return vec(e->body->getAngularVelocity());
}

void PhysicsSim::setVelocity(BodyId id, Vec3 v) {
  auto* e = impl_->get(id);
  if (!e || !e->body || !e->dynamic()) return;
  const btVector3 f = bt(v) * linearFactor(e->desc.constraints);
  if (!f.fuzzyZero()) impl_->wake(*e);
  if (!e->sleeping) e->body->setLinearVelocity(f);
}

void PhysicsSim::setAngularVelocity(BodyId id, Vec3 w) {
  auto* e = impl_->get(id);
  if (!e || !e->body || !e->dynamic()) return;
  btVector3 f = bt(w) * angularFactor(e->desc.constraints);
  const float wMax = e->desc.maxAngularVelocity;
  if (f.length2() > wMax * wMax) f *= wMax / f.length();
  if (!f.fuzzyZero()) impl_->wake(*e);
  if (!e->sleeping) e->body->setAngularVelocity(f);
}

void PhysicsSim::applyImpulse(BodyId id, Vec3 impulse, Vec3 worldPoint) {
  auto* e = impl_->get(id);
  if (!e || !e->body || !e->dynamic()) return;
  impl_->wake(*e);
  const btVector3 j = bt(impulse);
  const btVector3 r = bt(worldPoint) - e->body->getCenterOfMassPosition();
  const btVector3 dv = j * e->body->getInvMass() * linearFactor(e->desc.constraints);
  const btVector3 dw =
      (e->body->getInvInertiaTensorWorld() * r.cross(j)) * angularFactor(e->desc.constraints);
  e->body->setLinearVelocity(e->body->getLinearVelocity() + dv);
  btVector3 w = e->body->getAngularVelocity() + dw;
  const float wMax = e->desc.maxAngularVelocity;
  if (w.length2() > wMax * wMax) w *= wMax / w.length();
  e->body->setAngularVelocity(w);
}

void PhysicsSim::applyForce(BodyId id, Vec3 force, Vec3 worldPoint) {
  auto* e = impl_->get(id);
  if (!e || !e->body || !e->dynamic()) return;
  impl_->wake(*e);
  const btVector3 f = bt(force);
  e->force += f;
  e->torque += (bt(worldPoint) - e->body->getCenterOfMassPosition()).cross(f);
}

void PhysicsSim::setKind(BodyId id, BodyKind kind) {
  auto* e = impl_->get(id);
  if (!e || e->desc.kind == kind) return;
  e->desc.kind = kind;
  e->kinPending = false;
  impl_->rebuild(*e);
}

void PhysicsSim::setShapes(BodyId id, const std::vector<ShapeDesc>& shapes) {
  auto* e = impl_->get(id);
  if (!e) return;
  e->desc.shapes = shapes;
  impl_->rebuild(*e);
}

void PhysicsSim::setMass(BodyId id, float mass) {
  auto* e = impl_->get(id);
  if (!e) return;
  e->desc.mass = mass;
  impl_->applyMassProps(*e);
}

void PhysicsSim::setConstraints(BodyId id, int constraints) {
  auto* e = impl_->get(id);
  if (!e) return;
  e->desc.constraints = constraints;
  impl_->applyFactors(*e);
  e->cloth = impl_->isClothBall(e->desc);
  impl_->listsDirty = true;
  if (e->body && e->dynamic()) {
    e->body->setLinearVelocity(e->body->getLinearVelocity() * linearFactor(constraints));
    e->body->setAngularVelocity(e->body->getAngularVelocity() * angularFactor(constraints));
  }
}

void PhysicsSim::setUseGravity(BodyId id, bool on) {
  auto* e = impl_->get(id);
  if (!e) return;
  e->desc.useGravity = on;
  impl_->applyGravity(*e);
}

void PhysicsSim::setMaxAngularVelocity(BodyId id, float w) {
  auto* e = impl_->get(id);
  if (!e) return;
  e->desc.maxAngularVelocity = std::max(0.f, w);
}

void PhysicsSim::setDamping(BodyId id, float linear, float angular) {
  auto* e = impl_->get(id);
  if (!e) return;
  e->desc.linearDamping = linear;
  e->desc.angularDamping = angular;
  if (e->body) e->body->setDamping(linear, angular);
}

void PhysicsSim::setLayer(BodyId id, int layer) {
  auto* e = impl_->get(id);
  if (!e || e->desc.layer == layer) return;
  e->desc.layer = std::clamp(layer, 0, LayerMatrix::kLayers - 1);
  impl_->proxyIdOf(*e);
  impl_->world->refreshBroadphaseProxy(e->object.get());
}

void PhysicsSim::setMaterial(BodyId id, const PhysicsMaterial& m) {
  auto* e = impl_->get(id);
  if (!e) return;
  e->desc.material = m;
  e->materialName = impl_->materialIndex(m.name);
}

void PhysicsSim::setTrigger(BodyId id, bool trigger) {
  auto* e = impl_->get(id);
  if (!e || e->desc.trigger == trigger) return;
  e->desc.trigger = trigger;
  impl_->rebuild(*e);
}

BodyKind PhysicsSim::kind(BodyId id) const {
  auto* e = impl_->get(id);
  return e ? e->desc.kind : BodyKind::Static;
}
int PhysicsSim::layer(BodyId id) const {
  auto* e = impl_->get(id);
  return e ? e->desc.layer : 0;
}
float PhysicsSim::mass(BodyId id) const {
  auto* e = impl_->get(id);
  return e ? e->desc.mass : 0.f;
}
int PhysicsSim::constraints(BodyId id) const {
  auto* e = impl_->get(id);
  return e ? e->desc.constraints : 0;
}
bool PhysicsSim::isTrigger(BodyId id) const {
  auto* e = impl_->get(id);
  return e && e->desc.trigger;
}

void PhysicsSim::sleep(BodyId id) {
  auto* e = impl_->get(id);
  if (!e || !e->body || !e->dynamic()) return;
  e->sleeping = true;
  e->body->setLinearVelocity(btVector3(0, 0, 0));
  e->body->setAngularVelocity(btVector3(0, 0, 0));
  e->body->clearForces();
  e->force = e->torque = btVector3(0, 0, 0);
  impl_->applyGravity(*e);
}

void PhysicsSim::wakeUp(BodyId id) {
  if (auto* e = impl_->get(id)) impl_->wake(*e);
}

bool PhysicsSim::sleeping(BodyId id) const {
  auto* e = impl_->get(id);
  return e && e->sleeping;
}

bool PhysicsSim::onCloth(BodyId id) const {
  auto* e = impl_->get(id);
  return e && impl_->isClothBall(e->desc);
}

void PhysicsSim::step(float dt) {
  if (!(dt > 0)) return;
  impl_->step(dt);
}

const std::vector<ContactEvent>& PhysicsSim::events() const { return impl_->events; }
const StepStats& PhysicsSim::lastStep() const { return impl_->stats; }
double PhysicsSim::time() const { return impl_->simTime; }
std::int64_t PhysicsSim::totalSubsteps() const { return impl_->substepCount; }

std::optional<CastHit> PhysicsSim::sphereCast(Vec3 origin, float radius, Vec3 direction,
                                              float maxDistance, const CastOptions& options) const {
  return impl_->cast(origin, std::max(0.f, radius), direction, maxDistance, options);
}

std::optional<CastHit> PhysicsSim::raycast(Vec3 origin, Vec3 direction, float maxDistance,
                                           const CastOptions& options) const {
  return impl_->cast(origin, 0.f, direction, maxDistance, options);
}

void PhysicsSim::setObserver(PhysicsObserver* observer) { impl_->observer = observer; }

std::vector<ShapeDesc> PhysicsSim::shapes(BodyId id) const {
  auto* e = impl_->get(id);
  return e ? e->desc.shapes : std::vector<ShapeDesc>{};
}

class PhysicsSim::Snapshot {
 public:
  struct Body {
    std::uint32_t slot = 0, generation = 0;
    std::uint64_t serial = 0;
    BodyDesc desc;
    btTransform transform, interpolation, kinFrom, kinTo;
    btVector3 v{0, 0, 0}, w{0, 0, 0}, force{0, 0, 0}, torque{0, 0, 0};
    bool sleeping = false, kinPending = false, teleported = false;
  };
  std::vector<Body> bodies;  // in the order they were made
  double time = 0;

  // What a body and its record hold under the same names, from one to the other.
  template <class To, class From>
  static void copyState(To& to, const From& from) {
    to.force = from.force;
    to.torque = from.torque;
    to.kinFrom = from.kinFrom;
    to.kinTo = from.kinTo;
    to.sleeping = from.sleeping;
    to.kinPending = from.kinPending;
    to.teleported = from.teleported;
  }
};

// One body made again in `into` as it stands here, carried by `follow` there.
static BodyId copyBody(const Impl::Entry& e, Impl& into, PhysicsSim& intoSim, BodyId follow) {
  BodyDesc d = e.desc;
  d.follow = follow;
  const BodyId id = intoSim.add(d);
  Impl::Entry& n = *into.get(id);
  n.object->setWorldTransform(e.object->getWorldTransform());
  n.object->setInterpolationWorldTransform(e.object->getInterpolationWorldTransform());
  if (n.body && e.body) {
    n.body->setLinearVelocity(e.body->getLinearVelocity());
    n.body->setAngularVelocity(e.body->getAngularVelocity());
    n.body->updateInertiaTensor();
    ++n.inertiaRevision;
  }
  PhysicsSim::Snapshot::copyState(n, e);
  into.applyGravity(n);
  into.world->updateSingleAabb(n.object.get());
  return id;
}

std::vector<BodyId> PhysicsSim::copyInto(PhysicsSim& into, std::uint32_t layers) const {
  std::vector<const Impl::Entry*> order;
  for (auto& up : impl_->entries)
    if (up->used && up->object && ((layers >> up->desc.layer) & 1u)) order.push_back(up.get());
  std::sort(order.begin(), order.end(),
            [](const Impl::Entry* a, const Impl::Entry* b) { return a->serial < b->serial; });
  std::vector<BodyId> map(impl_->entries.size());
  for (const Impl::Entry* e : order) {
    const BodyId follow = e->desc.follow.valid() && e->desc.follow.index <= map.size()
                              ? map[e->desc.follow.index - 1]
                              : BodyId{};
    map[e->slot] = copyBody(*e, *into.impl_, into, follow);
  }
  return map;
}

BodyId PhysicsSim::moveInto(BodyId id, PhysicsSim& into) {
  const Impl::Entry* e = impl_->get(id);
  if (!e || !e->object || &into == this) return e ? id : BodyId{};
  const BodyId moved = copyBody(*e, *into.impl_, into, {});
  remove(id);
  return moved;
}

std::shared_ptr<const PhysicsSim::Snapshot> PhysicsSim::snapshot() const {
  auto s = std::make_shared<Snapshot>();
  for (auto& up : impl_->entries) {
    const Impl::Entry& e = *up;
    if (!e.used || !e.object) continue;
    Snapshot::Body b;
    b.slot = e.slot;
    b.generation = e.generation;
    b.serial = e.serial;
    b.desc = e.desc;
    b.transform = e.object->getWorldTransform();
    b.interpolation = e.object->getInterpolationWorldTransform();
    if (e.body) {
      b.v = e.body->getLinearVelocity();
      b.w = e.body->getAngularVelocity();
    }
    Snapshot::copyState(b, e);
    s->bodies.push_back(std::move(b));
  }
  std::sort(s->bodies.begin(), s->bodies.end(),
            [](const Snapshot::Body& a, const Snapshot::Body& b) { return a.serial < b.serial; });
  s->time = impl_->simTime;
  return s;
}

void PhysicsSim::restore(const Snapshot& s) {
  Impl& m = *impl_;
  // Every body out of Bullet's world (its pairs and contact points go with it), then the
  // record's back in, in the order they were made.
  std::vector<bool> kept(m.entries.size(), false);
  for (const Snapshot::Body& b : s.bodies)
    if (b.slot < kept.size()) kept[b.slot] = true;
  for (auto& up : m.entries) {
    Impl::Entry& e = *up;
    const bool wasUsed = e.used;
    m.removeFromWorld(e);
    if (wasUsed && !kept[e.slot]) {
      e.used = false;
      ++e.generation;
      m.freeSlots.push_back(e.slot);
    }
  }
  m.freeSlots.erase(std::remove_if(m.freeSlots.begin(), m.freeSlots.end(),
                                   [&](std::uint32_t slot) { return kept[slot]; }),
                    m.freeSlots.end());
  m.pairs.clear();
  m.observations.clear();
  m.frozenPairs.clear();
  m.events.clear();
  m.stats = {};
  m.simTime = s.time;
  for (const Snapshot::Body& b : s.bodies) {
    if (b.slot >= m.entries.size()) continue;
    Impl::Entry& e = *m.entries[b.slot];
    e.impl = &m;
    e.used = true;
    e.generation = b.generation;
    e.serial = b.serial;
    e.desc = b.desc;
    e.planned = e.advanced = false;
    e.standstill.valid = false;
    m.addToWorld(e);
    e.object->setWorldTransform(b.transform);
    e.object->setInterpolationWorldTransform(b.interpolation);
    if (e.body) {
      e.body->setLinearVelocity(b.v);
      e.body->setAngularVelocity(b.w);
      e.body->updateInertiaTensor();
      ++e.inertiaRevision;
    }
    Snapshot::copyState(e, b);
    m.applyGravity(e);
    m.world->updateSingleAabb(e.object.get());
  }
}

}  // namespace p8
