// The PhysicsSim face (physics_sim.h): bodies by generation-checked id, their setters and
// getters, stepping, casts, copies into another world and snapshots. The work behind it is in
// the files physics_sim_impl.h lists.
#include "platform/physics_sim.h"

#include <algorithm>

#include "platform/physics_sim_impl.h"

namespace p8 {

using Impl = PhysicsSim::Impl;

// Each call here turns its handle into an entry through `Impl::get`, and a handle that no longer
// matches does nothing or reads as a default. An entry pairs a description, which outlives any
// Bullet object, with the live Bullet object built from it. Setters therefore write both: cheap
// changes go straight to the live object, and changes of kind, shapes or trigger go through
// `rebuild`. Copies and snapshots rely on the same pair, making a body from its description first
// and then laying the live pose and motion over it.
PhysicsSim::PhysicsSim(PhysicsConfig config) : impl_(std::make_unique<Impl>(std::move(config))) {}
PhysicsSim::~PhysicsSim() = default;

const PhysicsConfig& PhysicsSim::config() const { return impl_->config; }

void PhysicsSim::setLayerMatrix(const LayerMatrix& m) {
  // An equal matrix returns early so that the layers are not marked dirty for nothing.
  if (m == impl_->config.layers) return;
  impl_->config.layers = m;
  impl_->layersDirty = true;
}

// The slot freed last is reused first. Its generation was raised when the old body left, so old
// handles to the slot no longer match the new body.
BodyId PhysicsSim::add(const BodyDesc& desc) {
  std::uint32_t slot;
  if (!impl_->freeSlots.empty()) {
    slot = impl_->freeSlots.back();
    impl_->freeSlots.pop_back();
  } else {
    slot = static_cast<std::uint32_t>(impl_->entries.size());
    // Entries are held by pointer, so their addresses stay put when the vector grows; Bullet's
    // user pointers and the contact pairs refer to them.
    impl_->entries.push_back(std::make_unique<Impl::Entry>());
  }
  Impl::Entry& e = *impl_->entries[slot];
  e.impl = impl_.get();
  e.slot = slot;
  e.used = true;
  // Slots get reused but serials only grow here, so creation order is read from the serial and
  // never from the slot.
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
  // Followers are released first, so none keeps a handle to a body that is gone.
  for (auto& other : impl_->entries)
    if (other->used && other->desc.follow == id) other->desc.follow = {};
  impl_->removeFromWorld(*e);
  // The pairs point at the entry itself; left in place, they would pass to the next body given
  // this slot. No Exit event is raised for them.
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
  // The interpolation pose moves along with the world pose, so that the jump does not look like
  // travel between the two.
  e->object->setInterpolationWorldTransform(t);
  if (e->body) {
    e->body->updateInertiaTensor();
    ++e->inertiaRevision;
    // A teleport cancels a kinematic move that was still waiting for the next step.
    e->kinPending = false;
    if (e->desc.kind == BodyKind::Kinematic) e->teleported = true;
    if (e->dynamic()) impl_->wake(*e);
  }
  e->desc.position = position;
  e->desc.rotation = rotation;
  impl_->world->updateSingleAabb(e->object.get());
  if (e->desc.kind == BodyKind::Static) impl_->listsDirty = true;  // its boxes and posts moved
}

// Only records the target; the travel happens in the next step. A second call before that step
// replaces the first target, and a body that is not kinematic is teleported at once instead.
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
  // A zero velocity does not wake a sleeper, and the next line then leaves the sleeper untouched.
  if (!f.fuzzyZero()) impl_->wake(*e);
  if (!e->sleeping) e->body->setLinearVelocity(f);
}

void PhysicsSim::setAngularVelocity(BodyId id, Vec3 w) {
  auto* e = impl_->get(id);
  if (!e || !e->body || !e->dynamic()) return;
  btVector3 f = bt(w) * angularFactor(e->desc.constraints);
  const float wMax = e->desc.maxAngularVelocity;
  // Scales the whole vector, so the axis of spin is kept: with a limit of 50, (0, 0, 200) is
  // multiplied by 0.25 and becomes (0, 0, 50). The infinite default never passes the test.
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
  // The limit applies to the total spin after the impulse, not to the part just added.
  if (w.length2() > wMax * wMax) w *= wMax / w.length();
  e->body->setAngularVelocity(w);
}

// Forces add up until a step uses them, and sleep() discards them. The torque is taken about the
// centre of mass as it stands at the call.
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
  // The rebuild carries pose and contacts over, but velocity only into an awake dynamic body.
  // Turning a body static drops its motion for good.
  impl_->rebuild(*e);
}

void PhysicsSim::setShapes(BodyId id, const std::vector<ShapeDesc>& shapes) {
  auto* e = impl_->get(id);
  if (!e) return;
  e->desc.shapes = shapes;
  impl_->rebuild(*e);
}

// The description keeps the value as given while Bullet gets at least 1e-6, so after setting 0,
// mass() reads 0 but the body still has a finite inverse mass. On a body that is not dynamic the
// value waits until it becomes so.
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
  // Freezes decide whether a sphere counts as a ball in play, so the cached flag and the lists
  // have to follow.
  e->cloth = impl_->isClothBall(e->desc);
  impl_->listsDirty = true;
  if (e->body && e->dynamic()) {
    // Motion already under way on an axis now frozen is removed: freezing position z turns (3, 0,
    // 1) into (3, 0, 0).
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

// Does not slow a body already spinning faster; here the limit is applied when spin is next set or
// an impulse is given. Negative limits become 0, which allows no spin.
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
  // Must come before the refresh, which makes a new broadphase proxy: the proxy then takes its id
  // from the body's serial and pair order stays that of creation.
  impl_->proxyIdOf(*e);
  impl_->world->refreshBroadphaseProxy(e->object.get());
}

void PhysicsSim::setMaterial(BodyId id, const PhysicsMaterial& m) {
  auto* e = impl_->get(id);
  if (!e) return;
  e->desc.material = m;
  // No rebuild is needed, because the combining callbacks look materials up by this index. A
  // listed pair wins; otherwise the two values are averaged, so restitutions 0.8 and 0.6 give 0.7.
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
  // Comes after the flag is set, as in copies and restores, so that gravity is settled for the
  // body's new state.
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
  // Written as a negation so that NaN is turned away along with zero and negative steps. The
  // previous step's events and stats then stay as they were.
  if (!(dt > 0)) return;
  impl_->step(dt);
}

const std::vector<ContactEvent>& PhysicsSim::events() const { return impl_->events; }
const StepStats& PhysicsSim::lastStep() const { return impl_->stats; }
double PhysicsSim::time() const { return impl_->simTime; }
std::int64_t PhysicsSim::totalSubsteps() const { return impl_->substepCount; }

std::optional<CastHit> PhysicsSim::sphereCast(Vec3 origin, float radius, Vec3 direction,
                                              float maxDistance, const CastOptions& options) const {
  // A negative radius is taken as 0, which makes the cast a raycast.
  return impl_->cast(origin, std::max(0.f, radius), direction, maxDistance, options);
}

std::optional<CastHit> PhysicsSim::raycast(Vec3 origin, Vec3 direction, float maxDistance,
                                           const CastOptions& options) const {
  return impl_->cast(origin, 0.f, direction, maxDistance, options);
}

// The observer is not owned: it must outlive its use here or be replaced first.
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
  // add() places the body by its description, whose pose can lag behind the live one, and clears
  // forces, sleep and pending moves. Everything below has to come after it.
  const BodyId id = intoSim.add(d);
  Impl::Entry& n = *into.get(id);
  // Transforms are copied whole rather than through a quaternion, which keeps them bit for bit the
  // same.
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
  // The bounds made by add() belong to the described pose, so they are computed again for the live
  // one.
  into.world->updateSingleAabb(n.object.get());
  return id;
}

std::vector<BodyId> PhysicsSim::copyInto(PhysicsSim& into, std::uint32_t layers) const {
  std::vector<const Impl::Entry*> order;
  for (auto& up : impl_->entries)
    if (up->used && up->object && ((layers >> up->desc.layer) & 1u)) order.push_back(up.get());
  // Adding in serial order gives the copy the same creation order even where slots were reused: if
  // slot 0 holds serial 5 and slot 1 serial 3, the body of slot 1 is made first.
  std::sort(order.begin(), order.end(),
            [](const Impl::Entry* a, const Impl::Entry* b) { return a->serial < b->serial; });
  std::vector<BodyId> map(impl_->entries.size());
  for (const Impl::Entry* e : order) {
    // Handles mean nothing in another world, so the carrier is looked up among the bodies already
    // copied. One left out by `layers` gives none.
    const BodyId follow = e->desc.follow.valid() && e->desc.follow.index <= map.size()
                              ? map[e->desc.follow.index - 1]
                              : BodyId{};
    map[e->slot] = copyBody(*e, *into.impl_, into, follow);
  }
  return map;
}

BodyId PhysicsSim::moveInto(BodyId id, PhysicsSim& into) {
  const Impl::Entry* e = impl_->get(id);
  // Moving into the same world returns the handle unchanged; a stale handle returns none.
  if (!e || !e->object || &into == this) return e ? id : BodyId{};
  const BodyId moved = copyBody(*e, *into.impl_, into, {});
  remove(id);
  return moved;
}

// Holds bodies and time, not contacts. The record is independent of the world and constant, so it
// can be restored any number of times.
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
  // Marks the slots the record will fill; bodies in other slots were made since and lose their
  // handles.
  for (const Snapshot::Body& b : s.bodies)
    if (b.slot < kept.size()) kept[b.slot] = true;
  for (auto& up : m.entries) {
    Impl::Entry& e = *up;
    const bool wasUsed = e.used;
    m.removeFromWorld(e);
    // Slots already free are skipped, since they are in the free list and must not be entered
    // twice.
    if (wasUsed && !kept[e.slot]) {
      e.used = false;
      ++e.generation;
      m.freeSlots.push_back(e.slot);
    }
  }
  // A recorded body removed since left its slot in the free list; it is taken out, or add() would
  // hand out an occupied slot.
  m.freeSlots.erase(std::remove_if(m.freeSlots.begin(), m.freeSlots.end(),
                                   [&](std::uint32_t slot) { return kept[slot]; }),
                    m.freeSlots.end());
  m.pairs.clear();
  m.observations.clear();
  m.frozenPairs.clear();
  m.events.clear();
  m.stats = {};
  // Only the clock goes back; totalSubsteps() keeps counting.
  m.simTime = s.time;
  for (const Snapshot::Body& b : s.bodies) {
    if (b.slot >= m.entries.size()) continue;
    Impl::Entry& e = *m.entries[b.slot];
    e.impl = &m;
    e.used = true;
    // The recorded generation makes old handles valid again. If slot 3 was recorded at generation
    // 2, then emptied and reused at 3, the handle with 2 works again and the one with 3 goes
    // stale.
    e.generation = b.generation;
    // Set before addToWorld, which derives the proxy id from it.
    e.serial = b.serial;
    e.desc = b.desc;
    // Plans and standstill data describe the motion being discarded, so they must not reach the
    // next step.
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
