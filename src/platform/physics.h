// Physics as components: rigid bodies, sphere and box colliders, triggers, contacts, casts.
//
// A scene object with a `Rigidbody` is a body the world moves; its non-trigger colliders on the
// same object are its shape. Colliders on objects without a body (in their parents either)
// are static. Trigger colliders, and colliders on child objects of a body, ride along with
// the body without adding to its mass (so a child's solid collider pushes others but does not
// move its parent). The `PhysicsWorld` system, once per fixed step: reads what changed in the
// scene (transforms, scales, layers, collider settings), steps the simulation of
// physics_sim.h, writes the bodies' poses back into their transforms, then raises
// onCollisionEnter/Stay/Exit and onTriggerEnter/Stay/Exit on the components of both objects
// of every pair (disabled components too, so a handler can switch its object back on).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/app.h"
#include "platform/object.h"
#include "platform/physics_sim.h"

namespace p8 {

class Rigidbody;
class PhysicsWorld;

// How a force given to a body is applied.
enum class ForceMode {
  Force,           // newtons over the next fixed step
  Acceleration,    // like Force, mass ignored
  Impulse,         // at once: Δv = F/m
  VelocityChange,  // at once, mass ignored
};

// Base of the colliders. Settings take effect at the next fixed step (or the next cast).
class Collider : public Component {
 public:
  bool isTrigger() const { return trigger_; }
  void setTrigger(bool on);
  const PhysicsMaterial& material() const { return material_; }
  void setMaterial(const PhysicsMaterial& m);
  Vec3 center() const { return center_; }  // offset in the object's frame, before scale
  void setCenter(Vec3 c);
  // The body this collider belongs to: the first Rigidbody on its object or a parent.
  Rigidbody* attachedRigidbody() const;
  const std::string& tag() const { return object().tag(); }

  void onEnable() override;
  void onDisable() override;

  // The shape in world units for the object's current world scale.
  virtual ShapeDesc shape(Vec3 lossyScale) const = 0;

 protected:
  Collider() = default;
  Collider(const Collider& o)
      : Component(o), trigger_(o.trigger_), material_(o.material_), center_(o.center_) {}
  void changed();

 private:
  friend class PhysicsWorld;
  bool trigger_ = false;
  PhysicsMaterial material_;
  Vec3 center_;
  std::uint64_t key_ = 0;  // the world's handle for events
};

class SphereCollider : public Clonable<SphereCollider, Collider> {
 public:
  float radius() const { return radius_; }
  void setRadius(float r);
  // Radius times the largest absolute axis of the world scale.
  ShapeDesc shape(Vec3 lossyScale) const override;

 private:
  float radius_ = 0.5f;
};

class BoxCollider : public Clonable<BoxCollider, Collider> {
 public:
  Vec3 size() const { return size_; }  // full edge lengths before scale
  void setSize(Vec3 s);
  ShapeDesc shape(Vec3 lossyScale) const override;

 private:
  Vec3 size_{1, 1, 1};
};

// What a component hears about one contact, from its own side.
struct Collision {
  Collider* collider = nullptr;      // the other collider
  Rigidbody* rigidbody = nullptr;    // the other collider's body, or nullptr
  SceneObject* object = nullptr;     // the object that owns the other collider
  Collider* thisCollider = nullptr;  // ours
  Vec3 point;                        // on the other collider's surface
  Vec3 normal;                       // from the other collider towards ours
  Vec3 relativeVelocity;             // ours minus theirs at the contact, just before it
  Vec3 velocity, otherVelocity;      // after the contact was resolved (zero for non-bodies)
  Vec3 angularVelocity, otherAngularVelocity;
  double time = 0;  // game time of the contact
};

// A dynamic or kinematic body. Velocities are world units per second and radians per second.
class Rigidbody final : public Clonable<Rigidbody> {
 public:
  float mass() const { return mass_; }
  void setMass(float m);
  Vec3 velocity() const;
  void setVelocity(Vec3 v);  // a non-zero velocity wakes the body
  Vec3 angularVelocity() const;
  void setAngularVelocity(Vec3 w);
  // |ω| is capped here after every substep (default: no cap).
  float maxAngularVelocity() const { return maxAngular_; }
  void setMaxAngularVelocity(float w);
  int constraints() const { return constraints_; }  // BodyConstraints bits
  void setConstraints(int c);
  bool isKinematic() const { return kinematic_; }
  void setKinematic(bool on);
  bool useGravity() const { return useGravity_; }
  void setUseGravity(bool on);
  float drag() const { return drag_; }
  float angularDrag() const { return angularDrag_; }
  void setDrag(float linear);  // linear damping per second, 0..1
  void setAngularDrag(float angular);

  // Sleep: velocities read zero until the body is touched by a moving body, given a velocity,
  // pushed, moved or woken.
  void sleep();
  bool isSleeping() const;
  void wakeUp();

  // The body's pose; setting it moves the body and its transform at once.
  Vec3 position() const;
  void setPosition(Vec3 p);
  Quat rotation() const;
  void setRotation(Quat q);
  // A kinematic body travels to the pose over the next fixed step, pushing what it meets.
  void movePosition(Vec3 p);

  void addForce(Vec3 force, ForceMode mode = ForceMode::Force);
  void addForceAtPosition(Vec3 force, Vec3 worldPoint, ForceMode mode = ForceMode::Force);

  void onEnable() override;
  void onDisable() override;

 private:
  friend class PhysicsWorld;
  // The body and the world it lives in, in one look-up (null while it has none): the
  // accessors below are called for every ball many times a step.
  PhysicsSim* live(BodyId& id) const;
  float mass_ = 1;
  float maxAngular_ = std::numeric_limits<float>::infinity();
  int constraints_ = kFreezeNone;
  bool kinematic_ = false;
  bool useGravity_ = true;
  float drag_ = 0, angularDrag_ = 0;
};

struct RaycastHit {
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;
  SceneObject* object = nullptr;
  float distance = 0;
  Vec3 point, normal;
};

// The engine system that runs the physics of the current app.
class PhysicsWorld : public App::System {
 public:
  PhysicsWorld();  // the project's layer matrix (data/physics_layers.json)
  explicit PhysicsWorld(PhysicsConfig config);
  // The world of the separate layers (below) made with its own settings; its layer matrix is
  // the main world's.
  PhysicsWorld(PhysicsConfig config, PhysicsConfig separate);
  ~PhysicsWorld() override;

  static PhysicsWorld& current();  // of App::current()

  void fixedStep(float dt) override;
  int order() const override { return system_order::kPhysics; }

  // Casts against the colliders as they stand now (changed transforms are read first). What
  // they do with colliders at their origin and with triggers: CastOptions in physics_sim.h.
  std::optional<RaycastHit> sphereCast(Vec3 origin, float radius, Vec3 direction, float maxDistance,
                                       std::uint32_t layerMask = 0xFFFFFFFFu,
                                       bool hitTriggers = false, const Collider* ignore = nullptr);
  std::optional<RaycastHit> raycast(Vec3 origin, Vec3 direction, float maxDistance,
                                    std::uint32_t layerMask = 0xFFFFFFFFu,
                                    bool hitTriggers = false);

  const LayerMatrix& layers() const { return sim_.config().layers; }
  void setLayerMatrix(const LayerMatrix& m);  // next step
  void ignoreLayerCollision(int a, int b, bool ignore = true);

  // Layers whose bodies are simulated in a world of their own, beside the main one (bit n:
  // layer n). They must meet no layer outside the set; a set that does is refused (logged).
  // Bodies there cost the main world nothing: its substeps, contact scan and copies do not
  // see them, so what happens on the main layers never depends on them. A body whose layer
  // moves it across takes its motion along; its contacts on the old side end without events.
  // The project's world keeps the potted balls and their tray apart.
  bool setSeparateLayers(std::uint32_t layers);
  std::uint32_t separateLayers() const { return separate_; }

  // The main world, and the one of the separate layers.
  PhysicsSim& sim() { return sim_; }
  PhysicsSim& separateSim() { return side_; }
  // The world a body lives in (the main one for a body not yet made).
  PhysicsSim& simOf(const Rigidbody& rb);
  std::size_t bindingCount() const { return bindings_.size(); }

  // Called by the components.
  void attach(Rigidbody& rb);
  void detach(Rigidbody& rb);
  void attach(Collider& c);
  void detach(Collider& c);
  void changed(Collider& c);
  BodyId bodyOf(const Rigidbody& rb);
  // The body a collider makes in the main world: its own for a static collider or trigger, its
  // rigidbody's otherwise. None while it has none, or when it lives in the separate world.
  BodyId bodyOf(const Collider& c);
  // bodyOf and simOf together; null while the body has none.
  PhysicsSim* liveBody(const Rigidbody& rb, BodyId& id);
  void syncRigidbody(Rigidbody& rb);

 private:
  struct Binding;
  Binding* bindingOf(const Rigidbody& rb);
  Binding* bindingOf(const Collider& c);
  // The body's binding with its body made, as bodyOf leaves it.
  Binding* builtBinding(const Rigidbody& rb);
  void build(Binding& b);
  void syncIn();
  void writeBack();
  Collider* colliderFor(std::uint64_t key) const;
  bool separate(int layer) const { return layer >= 0 && layer < 32 && ((separate_ >> layer) & 1u); }
  PhysicsSim& simOf(const Binding& b);
  // Moves a binding's body to the world its side says, when it is elsewhere.
  void settleSide(Binding& b, bool side);
  void dispatch(PhysicsSim& sim);

  PhysicsSim sim_;
  PhysicsSim side_;
  std::uint32_t separate_ = 0;
  std::vector<std::unique_ptr<Binding>> bindings_;
  std::unordered_map<const Rigidbody*, Binding*> bodies_;  // the Body bindings, by component
  std::unordered_map<std::uint64_t, Weak<Collider>> colliders_;
  std::uint64_t nextKey_ = 1;
  bool regroupAll_ = false;
};

}  // namespace p8
