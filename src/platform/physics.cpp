/*
 * Keeps simulated bodies matched to scene components through a list of bindings, each tying a
 * transform and its colliders to one body in one of two simulations. Component setters either push
 * a value straight into the simulation or mark work (a dirty binding, or a full regroup) that the
 * next sync carries out. Each fixed step syncs the scene in, steps both simulations, copies poses
 * out and then raises contact events. Transform hashes stored in the bindings tell a pose the
 * simulation wrote itself from one changed by other code. Body ids mean something only together
 * with the simulation they came from, so the two are looked up and changed together.
 */
#include "platform/physics.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <typeinfo>

#include "platform/resources.h"

namespace p8 {

namespace {

// Identifies a transform and all its ancestors' states: any change along the chain changes it.
std::uint64_t chainHash(const Transform& t) {
  // Address and revision of each link are both mixed in, so giving the object another parent
  // changes the hash just as moving an ancestor does. Xor before multiply makes the order of the
  // links count.
  std::uint64_t h = 1469598103934665603ull;
  for (const Transform* p = &t; p; p = p->parent()) {
    h = (h ^ reinterpret_cast<std::uintptr_t>(p)) * 1099511628211ull;
    h = (h ^ p->revision()) * 1099511628211ull;
  }
  return h;
}

bool attachable(const Component& c) { return c.isActiveAndEnabled(); }

// Bit for bit: 0 and -0 differ.
template <class T>
bool sameBits(const T& a, const T& b) {
  // Stricter than == on purpose: writeBack skips its work on this answer, so it has to mean that
  // nothing at all differs.
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

float maxAbs(Vec3 s) { return std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)}); }

}  // namespace

// ----------------------------------------------------------------------------- bindings
struct PhysicsWorld::Binding {
  // A Body is a Rigidbody with the solid colliders of its own object. A Static is one collider
  // with no body above it. A Follower is one trigger or child collider that rides on a carrier.
  enum class Kind { Body, Static, Follower };
  Kind kind = Kind::Static;
  Weak<Rigidbody> rb;                  // Body; for a Follower its carrier
  Weak<Collider> collider;             // Static and Follower
  std::vector<Weak<Collider>> solids;  // Body
  Weak<SceneObject> object;            // whose transform is the pose
  // Belongs to the simulation that side selects; changing one without the other would address the
  // wrong body.
  BodyId id;
  BodyId carrierId;  // Follower: the body it was built on
  // Asks the next sync to call build. It starts true so that a new binding gets its body there.
  bool dirty = true;
  bool alive = true;
  // chainHash at the last sync. While it still matches, the pose and scale need not be read again.
  std::uint64_t chain = 0;
  std::uint64_t revision = 0;  // of the object's own transform, when chain was taken
  Vec3 scale{1, 1, 1};
  int layer = -1;
  bool side = false;  // its body lives in the world of the separate layers
  // Body: the pose writeBack last read, and the transforms' state it left them in.
  bool readBack = false;
  Vec3 readPosition;
  Quat readRotation;
  std::uint64_t readChain = 0;
};

// ----------------------------------------------------------------------------- colliders
void Collider::setTrigger(bool on) {
  // Trigger or solid decides which kind of binding the collider goes into, so a real change needs
  // a regroup and not just a rebuild; an unchanged value must not cost one.
  if (trigger_ == on) return;
  trigger_ = on;
  if (isActiveAndEnabled()) PhysicsWorld::current().attach(*this);  // regroups
}

void Collider::setMaterial(const PhysicsMaterial& m) {
  material_ = m;
  changed();
}

void Collider::setCenter(Vec3 c) {
  center_ = c;
  changed();
}

void Collider::changed() {
  // Needs a running App, because current() finds the world through it.
  if (isActiveAndEnabled() && App::exists()) PhysicsWorld::current().changed(*this);
}

Rigidbody* Collider::attachedRigidbody() const {
  // getComponent<Rigidbody>() without its dynamic_cast of every component: Rigidbody is
  // final, so its exact type says it all (contact dispatch asks for every event).
  for (SceneObject* o = &object(); o; o = o->parent())
    for (auto& c : o->components()) {
      // Destroyed components can still be in the list, so they are passed over before the type is
      // compared.
      if (c->isDestroyed() || typeid(*c) != typeid(Rigidbody)) continue;
      auto* rb = static_cast<Rigidbody*>(c.get());
      if (attachable(*rb)) return rb;
      // Leaves only the component loop: when this object's Rigidbody is disabled, the search goes
      // on with the parent.
      break;
    }
  return nullptr;
}

void Collider::onEnable() { PhysicsWorld::current().attach(*this); }
void Collider::onDisable() {
  if (App::exists()) PhysicsWorld::current().detach(*this);
}

void SphereCollider::setRadius(float r) {
  radius_ = std::max(0.f, r);
  changed();
}

ShapeDesc SphereCollider::shape(Vec3 scale) const {
  ShapeDesc s;
  s.type = ShapeDesc::Type::Sphere;
  // A sphere cannot stretch, so the largest axis wins: radius 0.5 under scale (1, 2, -3) gives
  // 1.5. The centre is still scaled axis by axis and keeps its sign.
  s.radius = radius_ * maxAbs(scale);
  s.center = Vec3::scale(center(), scale);
  return s;
}

void BoxCollider::setSize(Vec3 s) {
  size_ = s;
  changed();
}

ShapeDesc BoxCollider::shape(Vec3 scale) const {
  ShapeDesc s;
  s.type = ShapeDesc::Type::Box;
  // Half of the full edge, made positive so that a mirrored scale still gives a valid box: size 2
  // under scale -3 gives 3.
  s.halfExtents = {std::fabs(size_.x * scale.x) / 2, std::fabs(size_.y * scale.y) / 2,
                   std::fabs(size_.z * scale.z) / 2};
  s.center = Vec3::scale(center(), scale);
  return s;
}

// ----------------------------------------------------------------------------- rigidbody
PhysicsSim* Rigidbody::live(BodyId& id) const {
  // With no active body this returns null and leaves id untouched. Otherwise the lookup may run a
  // sync and build the body, so even a plain getter can change the world's bindings.
  if (!attachable(*this) || !App::exists()) return nullptr;
  return PhysicsWorld::current().liveBody(*this, id);
}

void Rigidbody::onEnable() { PhysicsWorld::current().attach(*this); }
void Rigidbody::onDisable() {
  if (App::exists()) PhysicsWorld::current().detach(*this);
}

void Rigidbody::setMass(float m) {
  // The field is stored before live() is called, because live() may build the body from these
  // fields; with no body yet, the value waits here for build. The lower bound keeps the mass above
  // zero. The other setters with a field follow the same order.
  mass_ = std::max(1e-6f, m);
  BodyId id;
  if (PhysicsSim* sim = live(id)) sim->setMass(id, mass_);
}

Vec3 Rigidbody::velocity() const {
  BodyId id;
  PhysicsSim* sim = live(id);
  return sim ? sim->velocity(id) : Vec3{};
}

void Rigidbody::setVelocity(Vec3 v) {
  BodyId id;
  // There is no field behind velocity, so a value set while the body does not exist is dropped.
  if (PhysicsSim* sim = live(id)) sim->setVelocity(id, v);
}

Vec3 Rigidbody::angularVelocity() const {
  BodyId id;
  PhysicsSim* sim = live(id);
  return sim ? sim->angularVelocity(id) : Vec3{};
}

void Rigidbody::setAngularVelocity(Vec3 w) {
  BodyId id;
  if (PhysicsSim* sim = live(id)) sim->setAngularVelocity(id, w);
}

void Rigidbody::setMaxAngularVelocity(float w) {
  maxAngular_ = std::max(0.f, w);
  BodyId id;
  if (PhysicsSim* sim = live(id)) sim->setMaxAngularVelocity(id, maxAngular_);
}

void Rigidbody::setConstraints(int c) {
  // Bits outside kFreezeAll are dropped before they reach the simulation.
  constraints_ = c & kFreezeAll;
  BodyId id;
  if (PhysicsSim* sim = live(id)) sim->setConstraints(id, constraints_);
}

void Rigidbody::setKinematic(bool on) {
  kinematic_ = on;
  BodyId id;
  if (PhysicsSim* sim = live(id)) sim->setKind(id, on ? BodyKind::Kinematic : BodyKind::Dynamic);
}

void Rigidbody::setUseGravity(bool on) {
  useGravity_ = on;
  BodyId id;
  if (PhysicsSim* sim = live(id)) sim->setUseGravity(id, on);
}

void Rigidbody::setDrag(float linear) {
  drag_ = std::clamp(linear, 0.f, 1.f);
  BodyId id;
  if (PhysicsSim* sim = live(id)) sim->setDamping(id, drag_, angularDrag_);
}

void Rigidbody::setAngularDrag(float angular) {
  angularDrag_ = std::clamp(angular, 0.f, 1.f);
  BodyId id;
  // Both dampings go in one call, so each of the two setters passes the stored value of the other
  // along.
  if (PhysicsSim* sim = live(id)) sim->setDamping(id, drag_, angularDrag_);
}

void Rigidbody::sleep() {
  BodyId id;
  if (PhysicsSim* sim = live(id)) sim->sleep(id);
}

bool Rigidbody::isSleeping() const {
  BodyId id;
  PhysicsSim* sim = live(id);
  return sim && sim->sleeping(id);
}

void Rigidbody::wakeUp() {
  BodyId id;
  if (PhysicsSim* sim = live(id)) sim->wakeUp(id);
}

Vec3 Rigidbody::position() const {
  BodyId id;
  PhysicsSim* sim = live(id);
  // Without a body the transform is the only pose there is, so it answers instead.
  return sim ? sim->position(id) : transform().position();
}

Quat Rigidbody::rotation() const {
  BodyId id;
  PhysicsSim* sim = live(id);
  return sim ? sim->rotation(id) : transform().rotation();
}

void Rigidbody::setPosition(Vec3 p) {
  // The transform follows at once, so code that reads it right after sees the new place.
  transform().setPosition(p);
  BodyId id;
  if (PhysicsSim* sim = live(id)) {
    // The rotation comes from the simulation, so moving the body leaves its turn as it was.
    sim->setPose(id, p, sim->rotation(id));
    // Records the transform as already known. Without this the next sync would see a changed chain
    // and set the pose a second time.
    PhysicsWorld::current().syncRigidbody(*this);
  }
}

void Rigidbody::setRotation(Quat q) {
  transform().setRotation(q);
  BodyId id;
  if (PhysicsSim* sim = live(id)) {
    sim->setPose(id, sim->position(id), q);
    PhysicsWorld::current().syncRigidbody(*this);
  }
}

void Rigidbody::movePosition(Vec3 p) {
  BodyId id;
  PhysicsSim* sim = live(id);
  // Unlike setPosition, this does nothing at all without a body: the transform stays where it is
  // too.
  if (!sim) return;
  // Only a kinematic body travels over the step; a dynamic one is placed at the target at once.
  if (kinematic_)
    sim->moveKinematic(id, p, sim->rotation(id));
  else
    setPosition(p);
}

void Rigidbody::addForce(Vec3 force, ForceMode mode) {
  BodyId id;
  if (PhysicsSim* sim = live(id)) addForceAtPosition(force, sim->position(id), mode);
}

void Rigidbody::addForceAtPosition(Vec3 force, Vec3 point, ForceMode mode) {
  BodyId id;
  PhysicsSim* sim = live(id);
  // Forces do not move a kinematic body, so they are dropped here for all four modes.
  if (!sim || kinematic_) return;
  switch (mode) {
    case ForceMode::Impulse:
      sim->applyImpulse(id, force, point);
      break;
    case ForceMode::VelocityChange:
      // An impulse is mass times change of velocity, so multiplying by the mass cancels it: a
      // change of 3 on mass 2 is an impulse of 6, and 6 / 2 is 3 again.
      sim->applyImpulse(id, force * mass_, point);
      break;
    case ForceMode::Force:
      sim->applyForce(id, force, point);
      break;
    case ForceMode::Acceleration:
      // The same trick for a force: mass times acceleration, so heavy and light bodies speed up
      // alike.
      sim->applyForce(id, force * mass_, point);
      break;
  }
}

// ----------------------------------------------------------------------------- world
namespace {

PhysicsConfig projectConfig() {
  PhysicsConfig c;
  c.layers = LayerMatrix::project();
  return c;
}

// The tray's balls lie in a pile on a slope. Contacts closing no faster than a step of
// gravity gives do not bounce (a ball rolling in still clicks into the pile), and the steps
// of a pile asleep pass for nothing.
PhysicsConfig trayConfig() {
  PhysicsConfig c = projectConfig();
  c.restitutionSpeed = 2.f;
  c.contactProcessing = 0.005f;
  c.skipIdleSteps = true;
  return c;
}

}  // namespace

// The layer matrix must be in sim_ before the separate set is chosen, since setSeparateLayers
// checks against it. Delegating to the other constructor first ensures that.
PhysicsWorld::PhysicsWorld() : PhysicsWorld(projectConfig(), trayConfig()) {
  // Potted balls roll in their tray and meet nothing on the table.
  setSeparateLayers((1u << kLayerPottedBall) | (1u << kLayerTray));
}

// Both worlds get the same settings; until setSeparateLayers is called separate_ is 0 and every
// body lives in the main one.
PhysicsWorld::PhysicsWorld(PhysicsConfig config) : PhysicsWorld(config, config) {}

PhysicsWorld::PhysicsWorld(PhysicsConfig config, PhysicsConfig separate)
    : sim_(std::move(config)), side_(std::move(separate)) {
  // Whatever matrix the separate settings carried is replaced, so both worlds always start with
  // the same layer rules.
  side_.setLayerMatrix(sim_.config().layers);
}

// Defined here because destroying the unique_ptrs needs the full Binding type, which the header
// only declares.
PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld& PhysicsWorld::current() { return App::current().system<PhysicsWorld>(); }

void PhysicsWorld::setLayerMatrix(const LayerMatrix& m) {
  sim_.setLayerMatrix(m);
  side_.setLayerMatrix(m);
}

void PhysicsWorld::ignoreLayerCollision(int a, int b, bool ignore) {
  LayerMatrix m = sim_.config().layers;
  // The matrix stores which layers do meet, hence the negation. It is edited as a copy and goes
  // through setLayerMatrix so that both worlds get it.
  m.set(a, b, !ignore);
  setLayerMatrix(m);
}

bool PhysicsWorld::setSeparateLayers(std::uint32_t layers) {
  const LayerMatrix& m = sim_.config().layers;
  // Each layer in the set may meet only layers of the set. With layers 3 and 4 (mask 11000), a
  // layer 3 that also meets layer 0 leaves bit 0 after the & and the set is refused; the earlier
  // set then stays in force.
  for (int l = 0; l < LayerMatrix::kLayers; ++l)
    if (((layers >> l) & 1u) && (m.mask(l) & ~layers)) {
      if (!Resources::dataDirUnusable())  // with no layer matrix every layer meets every one
        SDL_Log("physics: layer %d meets layers outside the separate set; the set is refused", l);
      return false;
    }
  separate_ = layers;
  for (auto& b : bindings_) b->dirty = true;  // each goes to its world at the next sync
  return true;
}

PhysicsSim& PhysicsWorld::simOf(const Binding& b) { return b.side ? side_ : sim_; }

PhysicsSim& PhysicsWorld::simOf(const Rigidbody& rb) {
  Binding* b = bindingOf(rb);
  return b ? simOf(*b) : sim_;
}

void PhysicsWorld::settleSide(Binding& b, bool side) {
  if (b.side == side) return;
  // Taken before side changes, because simOf reads side. Moving the body gives it a new id, which
  // replaces the old one; a binding with no living body only switches side.
  PhysicsSim& from = simOf(b);
  b.side = side;
  if (from.alive(b.id)) b.id = from.moveInto(b.id, simOf(b));
}

PhysicsWorld::Binding* PhysicsWorld::bindingOf(const Rigidbody& rb) {
  auto it = bodies_.find(&rb);
  if (it == bodies_.end()) return nullptr;
  Binding* b = it->second;
  // The map is keyed by plain address, which a later component could reuse, so the weak reference
  // has to confirm that this is still the same Rigidbody.
  return b->alive && b->rb.get() == &rb ? b : nullptr;
}

PhysicsWorld::Binding* PhysicsWorld::bindingOf(const Collider& c) {
  // A linear search through all bindings. For a solid collider of a body the answer is the body's
  // binding, shared with its other solids.
  for (auto& b : bindings_) {
    if (!b->alive) continue;
    if (b->collider.get() == &c) return b.get();
    for (auto& s : b->solids)
      if (s.get() == &c) return b.get();
  }
  return nullptr;
}

// Attaching and detaching only raise a flag, so any number of changes costs one regroup at the
// next sync, and event handlers can make them without disturbing the binding list.
void PhysicsWorld::attach(Rigidbody&) { regroupAll_ = true; }
void PhysicsWorld::detach(Rigidbody&) { regroupAll_ = true; }

void PhysicsWorld::attach(Collider& c) {
  // Given once and kept through disabling and enabling. Zero means none yet; a copied collider
  // starts at zero and so gets a key of its own.
  if (c.key_ == 0) c.key_ = nextKey_++;
  colliders_[c.key_] = &c;
  regroupAll_ = true;
}

// The entry in colliders_ stays, so colliderFor still finds a disabled collider, for example for
// its exit event. syncIn erases it once the collider is gone.
void PhysicsWorld::detach(Collider&) { regroupAll_ = true; }

void PhysicsWorld::changed(Collider& c) {
  if (Binding* b = bindingOf(c)) b->dirty = true;
}

Collider* PhysicsWorld::colliderFor(std::uint64_t key) const {
  auto it = colliders_.find(key);
  return it == colliders_.end() ? nullptr : it->second.get();
}

void PhysicsWorld::syncIn() {
  // Which colliders make which bodies; bodies whose make-up did not change are kept as they
  // are, with their motion.
  if (regroupAll_) {
    // Cleared first because build, further down, can reach builtBinding, which would call syncIn
    // again while the flag is set.
    regroupAll_ = false;
    // Wanted bodies, from the live components in creation order.
    struct Want {
      Binding::Kind kind;
      Rigidbody* rb;
      Collider* collider;
      std::vector<Collider*> solids;
    };
    std::vector<Want> wants;
    std::vector<Collider*> live;
    for (auto it = colliders_.begin(); it != colliders_.end();) {
      Collider* c = it->second.get();
      if (!c) {
        it = colliders_.erase(it);
        continue;
      }
      if (attachable(*c)) live.push_back(c);
      ++it;
    }
    // The unordered map gives no dependable order. Sorting by key fixes the order in which bodies
    // are made and which solid comes first in a body.
    std::sort(live.begin(), live.end(), [](Collider* a, Collider* b) { return a->key_ < b->key_; });
    for (Collider* c : live) {
      Rigidbody* rb = c->attachedRigidbody();
      // A solid on the body's own object joins its shape; a trigger, or any collider on a child
      // object, becomes a Follower; without an active body above it the collider is Static. A ball
      // with a solid sphere and a trigger thus makes one Body and one Follower.
      if (rb && &rb->object() == &c->object() && !c->isTrigger()) {
        auto w = std::find_if(wants.begin(), wants.end(), [&](const Want& x) {
          return x.kind == Binding::Kind::Body && x.rb == rb;
        });
        if (w == wants.end()) {
          wants.push_back({Binding::Kind::Body, rb, nullptr, {}});
          // push_back may move the vector's storage, so the iterator has to be taken afresh.
          w = wants.end() - 1;
        }
        w->solids.push_back(c);
      } else if (rb) {
        wants.push_back({Binding::Kind::Follower, rb, c, {}});
      } else {
        wants.push_back({Binding::Kind::Static, nullptr, c, {}});
      }
    }
    // Bodies without colliders still move.
    for (auto& b : bindings_)
      if (b->alive && b->kind == Binding::Kind::Body && b->rb && attachable(*b->rb.get()) &&
          std::none_of(wants.begin(), wants.end(), [&](const Want& w) {
            return w.kind == Binding::Kind::Body && w.rb == b->rb.get();
          }))
        wants.push_back({Binding::Kind::Body, b->rb.get(), nullptr, {}});

    // Old bindings now claim the wanted bodies, each want at most once. Claimed ones keep their
    // simulated body, unclaimed old ones are removed, and unclaimed wants get new bindings.
    std::vector<bool> used(wants.size(), false);
    for (auto& b : bindings_) {
      if (!b->alive) continue;
      bool kept = false;
      for (std::size_t i = 0; i < wants.size() && !kept; ++i) {
        Want& w = wants[i];
        if (used[i] || w.kind != b->kind) continue;
        if (b->kind == Binding::Kind::Body) {
          // A Body is recognised by its Rigidbody alone. If its solids differ it is only marked
          // dirty, and build then swaps the shapes in place, so the motion survives.
          if (b->rb.get() != w.rb) continue;
          std::vector<Collider*> had;
          for (auto& s : b->solids)
            if (s) had.push_back(s.get());
          if (had != w.solids) {
            b->solids.assign(w.solids.begin(), w.solids.end());
            b->dirty = true;
          }
        } else {
          if (b->collider.get() != w.collider || b->rb.get() != w.rb) continue;
          // A collider can switch between trigger and solid without changing its kind of binding,
          // so the flag is compared with what the simulation holds.
          if (b->collider->isTrigger() != simOf(*b).isTrigger(b->id)) b->dirty = true;
        }
        used[i] = kept = true;
      }
      if (!kept) {
        simOf(*b).remove(b->id);
        // Only marked here; erasing inside the loop over bindings_ would break the iteration.
        b->alive = false;
      }
    }
    bindings_.erase(std::remove_if(bindings_.begin(), bindings_.end(),
                                   [](const std::unique_ptr<Binding>& b) { return !b->alive; }),
                    bindings_.end());
    for (std::size_t i = 0; i < wants.size(); ++i) {
      if (used[i]) continue;
      auto b = std::make_unique<Binding>();
      b->kind = wants[i].kind;
      b->rb = wants[i].rb;
      b->collider = wants[i].collider;
      b->solids.assign(wants[i].solids.begin(), wants[i].solids.end());
      SceneObject& o =
          b->kind == Binding::Kind::Body ? wants[i].rb->object() : wants[i].collider->object();
      b->object = &o;
      bindings_.push_back(std::move(b));
    }
    // Carriers before what they carry.
    std::stable_sort(bindings_.begin(), bindings_.end(), [](const auto& a, const auto& b) {
      // The loop below then settles each carrier's id and world before a Follower compares itself
      // with them. A stable sort keeps the creation order within both groups.
      return (a->kind == Binding::Kind::Follower) < (b->kind == Binding::Kind::Follower);
    });
    // Filled anew because removed bindings would leave dangling pointers. The bindings sit behind
    // unique_ptr, so sorting or growing the vector does not move them.
    bodies_.clear();
    for (auto& b : bindings_)
      if (b->kind == Binding::Kind::Body && b->rb) bodies_[b->rb.get()] = b.get();
  }
  for (auto& up : bindings_) {
    Binding& b = *up;
    SceneObject* obj = b.object.get();
    if (!obj) continue;
    if (b.kind == Binding::Kind::Follower) {
      // A carrier made anew (not rebuilt in place) has a new id to follow.
      Binding* carrier = b.rb ? bindingOf(*b.rb.get()) : nullptr;
      if (carrier && (carrier->id != b.carrierId || carrier->side != b.side)) b.dirty = true;
    }
    const std::uint64_t chain = chainHash(obj->transform());
    if (chain != b.chain) {
      const Vec3 scale = obj->transform().lossyScale();
      // A new scale alters the shapes and needs a rebuild; a mere move or turn is handled by
      // setPose below.
      if (!(scale == b.scale)) b.dirty = true;
    }
    if (b.dirty || !simOf(b).alive(b.id)) {
      build(b);
    } else if (chain != b.chain) {
      // A Follower gets no pose here, as its body was given a carrier and an offset to follow.
      if (b.kind != Binding::Kind::Follower) {
        PhysicsSim& sim = simOf(b);
        // A body asleep that only rides along with a parent on the move sleeps on.
        const bool carried = b.kind == Binding::Kind::Body && sim.sleeping(b.id) &&
                             obj->transform().revision() == b.revision;
        sim.setPose(b.id, obj->transform().position(), obj->transform().rotation());
        if (carried) sim.sleep(b.id);
      }
      b.chain = chain;
      b.revision = obj->transform().revision();
    }
    if (obj->layer() != b.layer) {
      b.layer = obj->layer();
      // The body must change worlds before setLayer, which looks it up through simOf. A Follower
      // stays in its carrier's world whatever its own layer says.
      if (b.kind != Binding::Kind::Follower) settleSide(b, separate(b.layer));
      simOf(b).setLayer(b.id, b.layer);
    }
  }
}

// Makes or refreshes the body of one binding. A living Body is updated in place and keeps its
// motion; Static and Follower bodies are removed and added again. At the end the layer, scale and
// transform state are recorded, so the next sync finds nothing left to do.
void PhysicsWorld::build(Binding& b) {
  SceneObject* obj = b.object.get();
  if (!obj) return;
  Transform& t = obj->transform();
  const Vec3 scale = t.lossyScale();
  BodyDesc d;
  d.position = t.position();
  d.rotation = t.rotation();
  d.layer = obj->layer();
  auto shapeOf = [&](Collider& c) {
    ShapeDesc s = c.shape(scale);
    // The key travels with the shape, so contact events and cast hits can be turned back into a
    // collider by colliderFor.
    s.user = c.key_;
    return s;
  };
  if (b.kind == Binding::Kind::Body) {
    Rigidbody* rb = b.rb.get();
    if (!rb) return;
    for (auto& s : b.solids)
      if (Collider* c = s.get()) d.shapes.push_back(shapeOf(*c));
    // A body has one material for all its shapes, taken from the solid with the lowest key.
    if (!b.solids.empty() && b.solids.front()) d.material = b.solids.front()->material();
    settleSide(b, separate(d.layer));
    PhysicsSim& sim = simOf(b);
    // Mass, damping and the like are not sent again for a living body: the Rigidbody setters pass
    // them on themselves.
    if (sim.alive(b.id)) {
      sim.setShapes(b.id, d.shapes);
      sim.setMaterial(b.id, d.material);
      // The binding takes d.layer below, so a layer changed in the same sync goes in now.
      sim.setLayer(b.id, d.layer);
    } else {
      d.kind = rb->isKinematic() ? BodyKind::Kinematic : BodyKind::Dynamic;
      d.mass = rb->mass();
      d.constraints = rb->constraints();
      d.useGravity = rb->useGravity();
      d.maxAngularVelocity = rb->maxAngularVelocity();
      d.linearDamping = rb->drag();
      d.angularDamping = rb->angularDrag();
      b.id = sim.add(d);
    }
  } else {
    Collider* c = b.collider.get();
    if (!c) return;
    // Must come before side is assigned, while simOf still leads to the world that holds the old
    // body.
    simOf(b).remove(b.id);
    b.side = separate(d.layer);
    d.shapes.push_back(shapeOf(*c));
    d.trigger = c->isTrigger();
    d.material = c->material();
    if (b.kind == Binding::Kind::Follower) {
      Rigidbody* carrier = b.rb.get();
      // This may build the carrier first. It goes no deeper, since a carrier is a Body and follows
      // nothing.
      BodyId cid = carrier ? bodyOf(*carrier) : BodyId{};
      d.kind = BodyKind::Kinematic;
      d.follow = cid;
      b.carrierId = cid;
      // A rider lives in its carrier's world.
      if (Binding* cb = carrier ? bindingOf(*carrier) : nullptr) b.side = cb->side;
      if (carrier) {
        const Transform& ct = carrier->transform();
        // The world offset turned into the carrier's frame. With the carrier at (5, 0, 0) turned
        // 180 degrees about y and the collider at (7, 0, 0), the difference (2, 0, 0) becomes (-2,
        // 0, 0).
        d.followOffset = ct.rotation().inverse().rotate(t.position() - ct.position());
      }
    } else {
      d.kind = BodyKind::Static;
    }
    b.id = simOf(b).add(d);
  }
  b.layer = d.layer;
  b.scale = scale;
  b.chain = chainHash(t);
  b.revision = t.revision();
  b.dirty = false;
}

PhysicsWorld::Binding* PhysicsWorld::builtBinding(const Rigidbody& rb) {
  Binding* b = bindingOf(rb);
  if (!b || regroupAll_) {
    syncIn();
    // The sync may have deleted the old binding, so the pointer is looked up again.
    b = bindingOf(rb);
  }
  if (!b) return nullptr;
  // Only this one binding is built; other pending changes wait for the next sync.
  if (b->dirty || !simOf(*b).alive(b->id)) build(*b);
  return b;
}

BodyId PhysicsWorld::bodyOf(const Rigidbody& rb) {
  Binding* b = builtBinding(rb);
  return b ? b->id : BodyId{};
}

BodyId PhysicsWorld::bodyOf(const Collider& c) {
  if (regroupAll_) syncIn();
  Binding* b = bindingOf(c);
  if (!b) return {};
  if (b->dirty || !simOf(*b).alive(b->id)) build(*b);
  // The caller gets an id without its world and will use it in the main one, so a body of the
  // separate world has to come back as none.
  return b->side ? BodyId{} : b->id;
}

PhysicsSim* PhysicsWorld::liveBody(const Rigidbody& rb, BodyId& id) {
  Binding* b = builtBinding(rb);
  // id is written only on success; callers must test the returned pointer before using it.
  if (!b || !b->id.valid()) return nullptr;
  id = b->id;
  return &simOf(*b);
}

void PhysicsWorld::syncRigidbody(Rigidbody& rb) {
  // To be called once the simulation has the transform's pose. It touches no simulation and leaves
  // scale alone, so a changed scale is not marked as handled.
  if (Binding* b = bindingOf(rb))
    if (SceneObject* o = b->object.get()) {
      b->chain = chainHash(o->transform());
      b->revision = o->transform().revision();
    }
}

void PhysicsWorld::writeBack() {
  for (auto& up : bindings_) {
    Binding& b = *up;
    PhysicsSim& sim = simOf(b);
    // Only a Body drives its transform; Static and Follower objects keep the pose the scene gave
    // them.
    if (b.kind != Binding::Kind::Body || !sim.alive(b.id)) continue;
    SceneObject* obj = b.object.get();
    if (!obj) continue;
    Transform& t = obj->transform();
    const Vec3 p = sim.position(b.id);
    const Quat q = sim.rotation(b.id);
    // The same pose over the transforms as they were left: writing it again would change
    // nothing (most bodies are at rest most of the time).
    const std::uint64_t chain = chainHash(t);
    if (!(b.readBack && chain == b.readChain && sameBits(p, b.readPosition) &&
          sameBits(q, b.readRotation))) {
      // Each part is written only if it differs, so an unmoved transform is left untouched.
      if (!(t.position() == p)) t.setPosition(p);
      if (!(t.rotation() == q)) t.setRotation(q);
      b.readBack = true;
      b.readPosition = p;
      b.readRotation = q;
      // Hashed after the writes, since they change the revisions; the hash taken above would not
      // match next time.
      b.readChain = chainHash(t);
    }
    // Marks the pose as known to the simulation, so the next sync does not push it back in.
    b.chain = b.readChain;
    b.revision = t.revision();
  }
}

// Poses are written back before any event goes out, so handlers read transforms from after the
// step. Both worlds finish stepping before the first handler runs.
void PhysicsWorld::fixedStep(float dt) {
  syncIn();
  sim_.step(dt);
  side_.step(dt);
  writeBack();
  dispatch(sim_);
  dispatch(side_);
}

void PhysicsWorld::dispatch(PhysicsSim& sim) {
  // Both clocks are taken to stand at the end of the step just made, so subtracting one step gives
  // its start on each of them.
  const double stepStartGame = App::current().clocks().fixedTime - kFixedDeltaTime;
  const double stepStartSim = sim.time() - kFixedDeltaTime;
  if (sim.events().empty()) return;
  // Copy: handlers may step nothing, but they may change bindings and colliders.
  const std::vector<ContactEvent> events = sim.events();
  // The components of the collider's object and of its body's, less those whose class has no
  // handler of the event (most, for the many contacts that stay from step to step).
  std::vector<Component*> targets;
  auto gather = [&](Collider& c, std::uint16_t hook) {
    targets.clear();
    SceneObject& o = c.object();
    for (auto& comp : o.components())
      if (comp->hooks_ & hook) targets.push_back(comp.get());
    // A body on the collider's own object was covered by the loop above; the test keeps its
    // components from hearing the event twice.
    if (Rigidbody* rb = c.attachedRigidbody(); rb && &rb->object() != &o)
      for (auto& comp : rb->object().components())
        if (comp->hooks_ & hook) targets.push_back(comp.get());
  };
  auto hookOf = [](const ContactEvent& ev) -> std::uint16_t {
    switch (ev.phase) {
      case ContactPhase::Enter:
        return ev.trigger ? Component::kTriggerEnterHook : Component::kCollisionEnterHook;
      case ContactPhase::Stay:
        return ev.trigger ? Component::kTriggerStayHook : Component::kCollisionStayHook;
      case ContactPhase::Exit:
        break;
    }
    return ev.trigger ? Component::kTriggerExitHook : Component::kCollisionExitHook;
  };
  auto live = [](Component* comp) {
    // Asked again before each call, because an earlier handler may have destroyed the component or
    // switched its object off.
    return !comp->isDestroyed() && comp->object().activeInHierarchy();
  };
  for (const ContactEvent& ev : events) {
    // Two passes tell both partners: first A hears about B, then B about A.
    for (int side = 0; side < 2; ++side) {
      Collider* self = colliderFor(side == 0 ? ev.userA : ev.userB);
      Collider* other = colliderFor(side == 0 ? ev.userB : ev.userA);
      // Leaves the whole event, as the second pass would miss the same collider.
      if (!self || !other) break;
      if (self->isDestroyed() || other->isDestroyed()) break;
      gather(*self, hookOf(ev));
      // Only this partner has no listener, so the other one still gets its turn.
      if (targets.empty()) continue;
      if (ev.trigger) {
        for (Component* comp : targets) {
          if (!live(comp) || !colliderFor(other->key_)) continue;
          switch (ev.phase) {
            case ContactPhase::Enter:
              comp->onTriggerEnter(*other);
              break;
            case ContactPhase::Stay:
              comp->onTriggerStay(*other);
              break;
            case ContactPhase::Exit:
              comp->onTriggerExit(*other);
              break;
          }
        }
        continue;
      }
      Collision col;
      col.collider = other;
      col.rigidbody = other->attachedRigidbody();
      col.object = &other->object();
      col.thisCollider = self;
      col.point = ev.point;
      // The event is written from A's side, so B gets the directions reversed: a normal of (0, 1,
      // 0) for A is (0, -1, 0) for B. The plain velocities are swapped instead of negated.
      col.normal = side == 0 ? ev.normal : -ev.normal;
      col.relativeVelocity = side == 0 ? ev.relativeVelocity : -ev.relativeVelocity;
      col.velocity = side == 0 ? ev.velocityA : ev.velocityB;
      col.otherVelocity = side == 0 ? ev.velocityB : ev.velocityA;
      col.angularVelocity = side == 0 ? ev.angularVelocityA : ev.angularVelocityB;
      col.otherAngularVelocity = side == 0 ? ev.angularVelocityB : ev.angularVelocityA;
      // Shifts the contact from simulation time to game time. With a step of 0.02, clocks at 0.50
      // and 10.50 and a contact at 0.49, the step began at 0.48 and 10.48, which gives 10.49.
      col.time = stepStartGame + (ev.time - stepStartSim);
      for (Component* comp : targets) {
        if (!live(comp)) continue;
        switch (ev.phase) {
          case ContactPhase::Enter:
            comp->onCollisionEnter(col);
            break;
          case ContactPhase::Stay:
            comp->onCollisionStay(col);
            break;
          case ContactPhase::Exit:
            comp->onCollisionExit(col);
            break;
        }
      }
    }
  }
}

std::optional<RaycastHit> PhysicsWorld::sphereCast(Vec3 origin, float radius, Vec3 direction,
                                                   float maxDistance, std::uint32_t layerMask,
                                                   bool hitTriggers, const Collider* ignore) {
  syncIn();
  // The whole body is skipped, not just the one shape, when the ignored collider is a solid of a
  // Rigidbody.
  const Binding* skip = ignore ? bindingOf(*ignore) : nullptr;
  auto castIn = [&](bool side) -> std::optional<CastHit> {
    CastOptions o;
    // Splits the mask between the worlds: mask 0111 with separate layers 0110 asks the main world
    // for 0001 and the other for 0110. A world left with no layers is not searched.
    o.layerMask = layerMask & (side ? separate_ : ~separate_);
    o.hitTriggers = hitTriggers;
    // The id is passed only to the world it belongs to.
    if (skip && skip->side == side) o.ignore = skip->id;
    if (o.layerMask == 0) return std::nullopt;
    return (side ? side_ : sim_).sphereCast(origin, radius, direction, maxDistance, o);
  };
  auto hit = castIn(false);
  // The nearer hit wins; at equal distance the main world's is kept.
  if (auto there = castIn(true); there && (!hit || there->distance < hit->distance)) hit = there;
  if (!hit) return std::nullopt;
  Collider* c = colliderFor(hit->user);
  if (!c) return std::nullopt;
  RaycastHit r;
  r.collider = c;
  r.rigidbody = c->attachedRigidbody();
  r.object = &c->object();
  r.distance = hit->distance;
  r.point = hit->point;
  r.normal = hit->normal;
  return r;
}

std::optional<RaycastHit> PhysicsWorld::raycast(Vec3 origin, Vec3 direction, float maxDistance,
                                                std::uint32_t layerMask, bool hitTriggers) {
  // A ray is a sphere of radius zero, so both casts share one path.
  return sphereCast(origin, 0.f, direction, maxDistance, layerMask, hitTriggers, nullptr);
}

}  // namespace p8
