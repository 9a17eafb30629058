// The inside of PhysicsSim (physics_sim.h), for the simulation's own files only. A body is an
// Entry; Impl holds the Bullet world, the entries, the contact pairs and the lists a step walks.
// Its work lives by concern:
//   physics_sim.cpp           the PhysicsSim face: ids, setters and getters, copies, snapshots
//   physics_sim_world.cpp     Bullet's world as it is set up and the passes of a substep
//                             (damping, gravity, bounds, integration, the solver pass), each kept
//                             to the bodies it acts on
//   physics_sim_bodies.cpp    bodies in Bullet: materials and their pair table, shapes, mass,
//                             adding, removing and rebuilding
//   physics_sim_contacts.cpp  pairs during detection, contact state over a step, the events
//   physics_sim_cloth.cpp     the cloth model's plan of each ball over a substep
//   physics_sim_scan.cpp      the impact scan that ends a substep at the first impact, and its
//                             grid of the statics
//   physics_sim_step.cpp      a fixed step: its lists, the substep loop, the end of a substep
//   physics_sim_cast.cpp      ray and sphere casts
// A helper that only its own file calls is defined `inline` there, so that the compiler weighs
// inlining it as it would a function written in the class (the step's inner loops depend on it).
#pragma once

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/physics_cloth.h"
#include "platform/physics_geom.h"
#include "platform/physics_sim.h"

namespace p8 {

namespace simdetail {

// A contact begins when two colliders touch or overlap and lasts until their gap exceeds
// this (world units), so a resting contact does not flicker.
inline constexpr double kTouchSlop = 1e-4;
// Overlaps deeper than this are pushed apart even when the bodies do not approach.
inline constexpr double kDeepOverlap = 1e-3;
// Approach speeds below this are noise (world units/s).
inline constexpr double kApproachNoise = 1e-6;
// A separation this far past a contact threshold is past it whatever Bullet's float rounding
// (world units; the table spans a few tens).
inline constexpr double kFarBeyondRounding = 1e-3;
// Shortest substep Bullet is given (it treats steps below FLT_EPSILON as none).
inline constexpr double kMinSubstep = 1e-6;

inline btVector3 bt(Vec3 v) { return {v.x, v.y, v.z}; }
inline btQuaternion bt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Vec3 vec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline Quat quat(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
inline geom::V3 g3(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline geom::Q gq(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
inline btVector3 fromG(geom::V3 v) {
  return {static_cast<btScalar>(v.x), static_cast<btScalar>(v.y), static_cast<btScalar>(v.z)};
}

inline btVector3 linearFactor(int c) {
  return {(c & kFreezePositionX) ? 0.f : 1.f, (c & kFreezePositionY) ? 0.f : 1.f,
          (c & kFreezePositionZ) ? 0.f : 1.f};
}
inline btVector3 angularFactor(int c) {
  return {(c & kFreezeRotationX) ? 0.f : 1.f, (c & kFreezeRotationY) ? 0.f : 1.f,
          (c & kFreezeRotationZ) ? 0.f : 1.f};
}

}  // namespace simdetail

using namespace simdetail;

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

  // Bullet's world with its passes of a substep kept to the bodies they act on, to the same
  // results (physics_sim_world.cpp).
  struct World : btDiscreteDynamicsWorld {
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    void predictUnconstraintMotion(btScalar timeStep) override;
    void createPredictiveContacts(btScalar timeStep) override;
    void synchronizeMotionStates() override;
    void updateActivationState(btScalar timeStep) override;

    // The collision objects that are not statics at rest, in the world's order (Bullet's
    // passes over every object do nothing for those); made again after objects were added or
    // removed. Statics never wake: only sleep() and our own flags set activation states.
    bool objectsChanged = true;
    std::vector<btCollisionObject*> awake;
    const std::vector<btCollisionObject*>& awakeObjects();

    void applyGravity() override;
    void saveKinematicState(btScalar timeStep) override;
    static void boundsOf(const btCollisionObject& o, btVector3& lo, btVector3& hi);
    void updateAabbs() override;
    void integrateTransforms(btScalar timeStep) override;

    // Bit for bit the same.
    template <class T>
    static bool same(const T& a, const T& b) {
      return std::memcmp(&a, &b, sizeof(T)) == 0;
    }

    static bool sameAsStandstill(const Entry& e, const btRigidBody& body);
    static bool standsStill(Entry& e, const btRigidBody& body);

    // Most substeps end with no contact point to solve: balls on the cloth roll apart, and
    // contacts that are not closing are dropped before the solver. Bullet would still build
    // its islands and run the solver over every body, which then only writes each dynamic
    // body's velocity back with its external impulse added; that is done here directly, with
    // the same arithmetic. Anything else (a contact point, a kinematic body in a pair, a
    // joint, gyroscopic terms, a body Bullet deactivated) takes Bullet's own path.
    bool nothingToSolve = false;

    bool solverHasWork();
    void calculateSimulationIslands() override;
    void solveConstraints(btContactSolverInfo& info) override;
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

  // Pool sizes of the collision configuration (physics_sim_world.cpp).
  static btDefaultCollisionConstructionInfo poolSizes();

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
  // same statics (a short-lived world walks them all). In physics_sim_scan.cpp.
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

    void update(const std::vector<StaticBox>& boxList, const std::vector<StaticSphere>& postList);
    void scanned(const std::vector<StaticBox>& boxList, const std::vector<StaticSphere>& postList);
    void build(const std::vector<StaticBox>& boxList, const std::vector<StaticSphere>& postList);

    template <class Bounds>
    void fill(std::size_t n, std::vector<std::uint32_t>& start, std::vector<std::uint32_t>& items,
              const Bounds& bounds);
    std::vector<std::uint32_t> scratchStart;
    int cellOf(double lox, double loy, double hix, double hiy) const;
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

  // The look-ups and small rules every part uses, here so that they inline where they are hot
  // (the broadphase's filter, the scan's inner loops).
  static Entry* entry(const btCollisionObject* o) {
    return o ? static_cast<Entry*>(o->getUserPointer()) : nullptr;
  }

  static btScalar zero(const btCollisionObject*, const btCollisionObject*) { return 0; }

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

  void applyGravity(Entry& e) {
    if (!e.body || !e.dynamic()) return;
    const bool on = e.desc.useGravity && !e.sleeping;
    e.body->setFlags(on ? 0 : BT_DISABLE_WORLD_GRAVITY);  // also no gyroscopic terms
    e.body->setGravity(on ? bt(config.gravity) : btVector3(0, 0, 0));
  }

  void wake(Entry& e) {
    if (!e.sleeping) return;
    e.sleeping = false;
    applyGravity(e);
  }

  // The cloth plan as the impact scan reads it: the mean velocity over the substep.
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

  // What the impact scan finds, and its scratch.
  struct Scan {
    double toi = -1;
    bool contactNow = false;
    void consider(double t) {
      if (t >= 0 && (toi < 0 || t < toi)) toi = t;
    }
  };
  struct Sweep {
    geom::V3 lo, hi;
    static bool apart(const Sweep& x, const Sweep& y) {
      return x.hi.x < y.lo.x || y.hi.x < x.lo.x || x.hi.y < y.lo.y || y.hi.y < x.lo.y ||
             x.hi.z < y.lo.z || y.hi.z < x.lo.z;
    }
  };
  std::vector<Sweep> sweeps;           // scratch of scanImpacts, one per ball in play
  std::vector<char> stills;            // the same: the ball stays where it is
  std::vector<std::uint32_t> unstill;  // the same: indices of the balls that are not still

  // Bullet's world: its set-up (physics_sim_world.cpp).
  explicit Impl(PhysicsConfig c);
  ~Impl();

  // Bodies in Bullet: materials, shapes, mass, rebuilds (physics_sim_bodies.cpp).
  int materialIndex(const std::string& name);
  void rebuildPairTable();
  const MaterialPair* pairOf(const Entry& a, const Entry& b) const;
  static btScalar combinedRestitution(const btCollisionObject* o0, const btCollisionObject* o1);
  static btScalar combinedFriction(const btCollisionObject* o0, const btCollisionObject* o1);
  std::unique_ptr<btCollisionShape> makeShape(const ShapeDesc& s, float& marginOut);
  void buildShapes(Entry& e);
  void applyMassProps(Entry& e);
  void applyFactors(Entry& e);
  void addToWorld(Entry& e);
  void proxyIdOf(Entry& e);
  void removeFromWorld(Entry& e);
  void dropPairs(const Entry& e);
  void rebuild(Entry& e);

  // Pairs during detection, contacts over a step, events (physics_sim_contacts.cpp).
  static void nearCallback(btBroadphasePair& pair, btCollisionDispatcher& d,
                           const btDispatcherInfo& info);
  void clearManifolds(btBroadphasePair& pair);
  static bool moving(const Entry& e);
  bool planar(const Entry& e) const;
  static btVector3 pointVelocity(const Entry& e, const btVector3& p);
  bool apartSpheres(btBroadphasePair& pair, btCollisionDispatcher& d, const btCollisionObject& o0,
                    const btCollisionObject& o1);
  bool apartSphereBox(btBroadphasePair& pair, const btCollisionObject& o0,
                      const btCollisionObject& o1);
  void handlePair(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info);
  void fillVelocities(ContactEvent& ev, const PairState& st);
  void trackContacts(double t0, double h);
  void emitEvents();

  // The cloth model's plans for a substep (physics_sim_cloth.cpp).
  void planPath(Entry& e, double h);
  void advancePlan(Entry& e, double h);
  void planCloth(Entry& e, double h);
  void planAll(double h);
  void advanceAll(double h);
  void beforeSubstep(btScalar h);

  // The impact scan (physics_sim_scan.cpp).
  template <class Gap>
  static double firstTouch(const Gap& gap, double h);
  Scan scanImpacts(double h);

  // A fixed step and its substeps (physics_sim_step.cpp).
  static void preTick(btDynamicsWorld* w, btScalar h);
  static void postTick(btDynamicsWorld* w, btScalar h);
  void collectStepLists();
  void afterSubstep(btScalar);
  bool allAtRest() const;
  void step(float dt);

  // Casts (physics_sim_cast.cpp).
  std::optional<CastHit> cast(Vec3 origin, float radius, Vec3 direction, float maxDistance,
                              const CastOptions& o) const;
};

}  // namespace p8
