// The rigid-body world on Bullet, set up for billiards, with no knowledge of scene objects:
// bodies are handles, colliders are shape descriptions with a user number. The component
// layer (physics.h), the shot lab and the physics tests all drive this class.
//
// What it does differently from a stock Bullet world, and why (docs/physics.md):
// - Balls in play (dynamic spheres that hold their depth and may rotate) get the cloth model
//   before every Bullet substep instead of a table collider: slide, roll, spin decay.
// - Each fixed step is cut into substeps so that no body moves more than
//   PhysicsConfig::maxTravelPerSubstep in one, and a substep ends exactly when two balls in
//   play, or a ball and a static box or sphere, are about to touch on the cloth model's
//   paths; the impact is then resolved in a very short substep. No continuous collision
//   detection (it loses restitution).
// - Restitution and friction come from a pair table; restitution applies at every speed,
//   penetration is corrected by split impulses that add no energy, no warm starting.
// - Bodies never deactivate on their own; sleep() is explicit and lasts until the body is
//   touched by a moving body, given a velocity or a force, moved, or woken.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/math.h"
#include "platform/physics_config.h"

namespace p8 {

// A body of the world; zero is none. Stale handles (removed bodies) are ignored by setters
// and read as defaults.
struct BodyId {
  std::uint32_t index = 0;  // slot + 1
  std::uint32_t generation = 0;
  bool valid() const { return index != 0; }
  bool operator==(const BodyId&) const = default;
};

enum class BodyKind { Static, Kinematic, Dynamic };

// Freezes of position and rotation axes in world space (the values of the usual engine flags).
enum BodyConstraints : int {
  kFreezeNone = 0,
  kFreezePositionX = 2,
  kFreezePositionY = 4,
  kFreezePositionZ = 8,
  kFreezeRotationX = 16,
  kFreezeRotationY = 32,
  kFreezeRotationZ = 64,
  kFreezePosition = 14,
  kFreezeRotation = 112,
  kFreezeAll = 126,
};

struct ShapeDesc {
  enum class Type { Sphere, Box };
  Type type = Type::Sphere;
  float radius = 0.5f;                 // sphere, world units, scale already applied
  Vec3 halfExtents{0.5f, 0.5f, 0.5f};  // box
  Vec3 center;                         // offset in the body's frame
  std::uint64_t user = 0;              // reported in events and query hits
};

struct BodyDesc {
  BodyKind kind = BodyKind::Static;
  bool trigger = false;           // overlaps only: no contact response
  std::vector<ShapeDesc> shapes;  // at least one
  Vec3 position;
  Quat rotation;
  float mass = 1;  // dynamic bodies
  int constraints = kFreezeNone;
  bool useGravity = true;
  float maxAngularVelocity = std::numeric_limits<float>::infinity();  // rad/s
  float linearDamping = 0, angularDamping = 0;
  int layer = 0;
  PhysicsMaterial material;
  // A body that keeps its place relative to another body (a trigger carried by a ball).
  BodyId follow;
  Vec3 followOffset;
  std::uint64_t user = 0;
};

enum class ContactPhase { Enter, Stay, Exit };

// A pair of colliders that began, went on or stopped touching during one fixed step. A
// contact that begins and ends within the step gives Enter and then Exit. For triggers only
// the phase, the bodies and the users are meaningful.
struct ContactEvent {
  ContactPhase phase = ContactPhase::Enter;
  bool trigger = false;
  BodyId a, b;                            // a was created before b
  std::uint64_t userA = 0, userB = 0;     // the shapes' user numbers
  Vec3 point;                             // on b's surface
  Vec3 normal;                            // from b towards a
  Vec3 relativeVelocity;                  // velocity of a minus b at the contact point, just before
  Vec3 velocityBeforeA, velocityBeforeB;  // just before the substep that resolved it
  Vec3 angularVelocityBeforeA, angularVelocityBeforeB;
  Vec3 velocityA, velocityB;  // after the contact was resolved (Enter), or at the event
  Vec3 angularVelocityA, angularVelocityB;
  double time = 0;  // simulated time of the substep the event belongs to
};

struct CastHit {
  BodyId body;
  std::uint64_t user = 0;
  float distance = 0;  // along the cast direction, to the centre where it first touches
  Vec3 point;          // the touching point on the collider
  Vec3 normal;         // collider surface normal there
  bool trigger = false;
};

// Casts report the nearest collider met along the way, among bodies whose layer is in the
// mask. Colliders that overlap the cast at its origin by more than kCastStartTolerance are
// not reported (so a ball's own collider never stops its own cast); one that only touches
// the origin is reported at distance 0 if the cast moves into it. Triggers are skipped
// unless hitTriggers is set.
struct CastOptions {
  std::uint32_t layerMask = 0xFFFFFFFFu;
  bool hitTriggers = false;
  BodyId ignore;
};
constexpr float kCastStartTolerance = 1e-3f;

// Hooks for instruments (the shot lab, tests): called during stepping.
class PhysicsObserver {
 public:
  virtual ~PhysicsObserver() = default;
  virtual void substepDone(double /*time*/, double /*h*/) {}
  // A ball in play stopped sliding: time is exact, inside the substep.
  virtual void startedRolling(BodyId, double /*time*/) {}
};

struct StepStats {
  int substeps = 0;
  int impacts = 0;  // substeps that ended at a predicted impact
};

class PhysicsSim {
 public:
  explicit PhysicsSim(PhysicsConfig config = {});
  ~PhysicsSim();
  PhysicsSim(const PhysicsSim&) = delete;
  PhysicsSim& operator=(const PhysicsSim&) = delete;

  const PhysicsConfig& config() const;
  void setLayerMatrix(const LayerMatrix& m);  // takes effect at the next step

  BodyId add(const BodyDesc& desc);
  void remove(BodyId id);
  bool alive(BodyId id) const;
  std::size_t bodyCount() const;

  // Pose. setPose teleports (and wakes a dynamic body); moveKinematic makes a kinematic body
  // travel to the pose over the next fixed step, pushing what it meets.
  Vec3 position(BodyId id) const;
  Quat rotation(BodyId id) const;
  void setPose(BodyId id, Vec3 position, Quat rotation);
  void moveKinematic(BodyId id, Vec3 position, Quat rotation);

  // Motion of dynamic bodies (zero for sleeping and non-dynamic ones). Setting a non-zero
  // value wakes the body. Frozen axes are removed from what is set.
  Vec3 velocity(BodyId id) const;
  Vec3 angularVelocity(BodyId id) const;
  void setVelocity(BodyId id, Vec3 v);
  void setAngularVelocity(BodyId id, Vec3 w);
  // An instantaneous impulse at a world point: Δv = J/m, Δω = I⁻¹ (r × J).
  void applyImpulse(BodyId id, Vec3 impulse, Vec3 worldPoint);
  // A force at a world point, acting through the next fixed step.
  void applyForce(BodyId id, Vec3 force, Vec3 worldPoint);

  // Settings; each takes effect at once.
  void setKind(BodyId id, BodyKind kind);
  void setShapes(BodyId id, const std::vector<ShapeDesc>& shapes);
  void setMass(BodyId id, float mass);
  void setConstraints(BodyId id, int constraints);
  void setUseGravity(BodyId id, bool on);
  void setMaxAngularVelocity(BodyId id, float w);
  void setDamping(BodyId id, float linear, float angular);
  void setLayer(BodyId id, int layer);
  void setMaterial(BodyId id, const PhysicsMaterial& m);
  void setTrigger(BodyId id, bool trigger);
  BodyKind kind(BodyId id) const;
  int layer(BodyId id) const;
  float mass(BodyId id) const;
  int constraints(BodyId id) const;
  bool isTrigger(BodyId id) const;

  void sleep(BodyId id);
  void wakeUp(BodyId id);
  bool sleeping(BodyId id) const;
  // True for a ball in play: dynamic, one sphere, position z frozen, rotation free.
  bool onCloth(BodyId id) const;

  // One fixed step of dt seconds (substeps inside), then the step's events.
  void step(float dt);
  const std::vector<ContactEvent>& events() const;
  const StepStats& lastStep() const;
  double time() const;                 // simulated seconds
  std::int64_t totalSubsteps() const;  // since creation

  std::optional<CastHit> sphereCast(Vec3 origin, float radius, Vec3 direction, float maxDistance,
                                    const CastOptions& options = {}) const;
  std::optional<CastHit> raycast(Vec3 origin, Vec3 direction, float maxDistance,
                                 const CastOptions& options = {}) const;

  void setObserver(PhysicsObserver* observer);

  // Makes `into`, a new world with no bodies, a copy of this one as it stands: the same bodies
  // made in the same order with the same settings, bit for bit the same poses and motion, the
  // same sleepers. A planner plays its candidate shots on such copies. Returns the copy's
  // handle for each body of this world, by slot (index - 1); none for free slots. With
  // `layers`, only the bodies on those layers (bit n: layer n) are copied, the rest left out.
  std::vector<BodyId> copyInto(PhysicsSim& into, std::uint32_t layers = 0xFFFFFFFFu) const;
  // Takes a body out of this world and makes it in `into` as it stood here (settings, pose,
  // motion, sleep), carried by nothing; its contacts here end without events. Returns its
  // handle there (none for a stale handle).
  BodyId moveInto(BodyId id, PhysicsSim& into);
  // A body's shapes as they were last set (empty for none).
  std::vector<ShapeDesc> shapes(BodyId id) const;

  // A record of the bodies as they stand, to put the world back to: a planner plays each of
  // its candidate shots from one copy. restore() brings back every body the record holds,
  // under the same handle (one removed since comes back), with its settings, pose, motion
  // and sleep; removes the bodies made since; and forgets the contacts, the events and the
  // time since. The bodies go back into the world in the order they were made, as in a copy
  // made anew; what it steps to differs from one only by the float noise of its contacts'
  // order.
  class Snapshot;
  std::shared_ptr<const Snapshot> snapshot() const;
  void restore(const Snapshot& snapshot);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace p8
