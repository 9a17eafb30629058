// Scene objects, their transforms and the components that give them behaviour.
//
// A scene object has a name, a tag, a layer (0..31), an active flag, a transform with
// children, and a list of components. The app owns every object; objects never move in
// memory once created and are freed at the end of the frame in which they are destroyed.
// Anything that may outlive its target holds a `Weak<T>` and checks it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "platform/math.h"

namespace p8 {

class SceneObject;

// Bumped whenever the tree of objects changes shape anywhere: a parent set, a component
// added, a component or object marked destroyed or freed. What is derived from the tree
// alone (the interface layout) can be kept while it stands.
std::uint64_t treeRevision();
void touchTree();
class Component;
class Transform;
struct Collision;  // defined by the physics module
class Collider;    // defined by the physics module

// Shared liveness token of an object or component; weak handles keep it, not the target.
struct Life {
  bool alive = true;
};

// Debug builds stop here when an empty or dead Weak is dereferenced (see Weak::operator->).
[[noreturn]] void weakDereferencedEmpty();

// A handle that reports a destroyed target: get() gives nullptr once the target is freed.
// `->` and `*` expect a live target; check the handle (or use get()) where it may be gone.
// Debug builds log and abort on an empty handle instead of reading through null.
template <class T>
class Weak {
 public:
  Weak() = default;
  Weak(T* target) : ptr_(target) {  // NOLINT: implicit from a pointer on purpose
    if (target) life_ = target->life();
  }
  T* get() const { return (ptr_ && life_ && life_->alive) ? ptr_ : nullptr; }
  T* operator->() const { return live(); }
  T& operator*() const { return *live(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Weak& o) const { return get() == o.get(); }
  void reset() {
    ptr_ = nullptr;
    life_.reset();
  }

 private:
  T* live() const {
    T* t = get();
#ifndef NDEBUG
    if (!t) weakDereferencedEmpty();
#endif
    return t;
  }
  T* ptr_ = nullptr;
  std::shared_ptr<Life> life_;
};

// Column-major 4x4 affine matrix, enough for transforms and their inverses.
struct Mat4 {
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  static Mat4 trs(Vec3 t, Quat r, Vec3 s);
  Mat4 operator*(const Mat4& o) const;
  Vec3 multiplyPoint(Vec3 p) const;
  Vec3 multiplyVector(Vec3 v) const;
  Mat4 inverseAffine() const;
  // Length of the image of one unit of the x axis, in the xy plane (a 2D scale).
  float unitLength() const { return std::hypot(m[0], m[1]); }
};

// Named operations of a component class, for delayed calls by name.
using NamedOps = std::unordered_map<std::string, std::function<void(Component&)>>;

// Builds a class's table from member functions:
//   opsOf<Ball>({{"deactiveWhite", &Ball::deactiveWhite}})
template <class T>
NamedOps opsOf(std::initializer_list<std::pair<const char*, void (T::*)()>> list) {
  NamedOps ops;
  for (auto& [name, fn] : list) {
    auto f = fn;
    ops.emplace(name, [f](Component& c) { (static_cast<T&>(c).*f)(); });
  }
  return ops;
}

// Position, rotation and scale relative to the parent; world values are derived on demand.
class Transform {
 public:
  explicit Transform(SceneObject& owner) : owner_(owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  SceneObject& object() const { return owner_; }

  Vec3 localPosition() const { return localPosition_; }
  void setLocalPosition(Vec3 p);
  Quat localRotation() const { return localRotation_; }
  void setLocalRotation(Quat q);
  Vec3 localScale() const { return localScale_; }
  void setLocalScale(Vec3 s);
  Vec3 localEulerAngles() const;  // degrees
  void setLocalEulerAngles(Vec3 deg);

  Vec3 position() const;  // world
  void setPosition(Vec3 world);
  Quat rotation() const;  // world
  void setRotation(Quat world);
  Vec3 eulerAngles() const;  // world, degrees
  void setEulerAngles(Vec3 deg);
  Vec3 lossyScale() const;  // world scale, ignoring shear

  Mat4 localToWorldMatrix() const;
  Mat4 worldToLocalMatrix() const;
  Vec3 transformPoint(Vec3 local) const;
  Vec3 inverseTransformPoint(Vec3 world) const;
  Vec3 transformDirection(Vec3 local) const;  // rotation only
  Vec3 inverseTransformDirection(Vec3 world) const;
  Vec3 right() const { return rotation().rotate({1, 0, 0}); }
  Vec3 up() const { return rotation().rotate({0, 1, 0}); }
  Vec3 forward() const { return rotation().rotate({0, 0, 1}); }

  Transform* parent() const { return parent_; }
  // Re-parents; with worldPositionStays the world placement is kept, else the local one.
  void setParent(Transform* parent, bool worldPositionStays = true);
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* child(int i) const;
  int siblingIndex() const;
  void setSiblingIndex(int i);
  void setAsLastSibling() { setSiblingIndex(-1); }
  void setAsFirstSibling() { setSiblingIndex(0); }
  bool isChildOf(const Transform& ancestor) const;
  // Direct child by name; "a/b" walks down the hierarchy.
  Transform* find(std::string_view path) const;

  // Bumped on every change of this transform's local values (not its parent's).
  std::uint64_t revision() const { return revision_; }

 private:
  friend class SceneObject;
  friend class App;
  void touch();
  SceneObject& owner_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  Vec3 localPosition_;
  Quat localRotation_;
  Vec3 localScale_{1, 1, 1};
  std::uint64_t revision_ = 0;
};

// Behaviour attached to a scene object. The app calls the hooks; see App::frame for when.
class Component {
 public:
  Component() = default;
  virtual ~Component() = default;

  SceneObject& object() const { return *owner_; }
  Transform& transform() const;
  bool enabled() const { return enabled_; }
  void setEnabled(bool on);
  bool isActiveAndEnabled() const;
  const std::shared_ptr<Life>& life() const { return life_; }
  // Lower runs first, in start, frame and fixed-step hooks; ties keep creation order.
  virtual int executionOrder() const { return 0; }
  // The operations of this class that can be called by name after a delay (see invoke.h).
  virtual const NamedOps* namedOps() const { return nullptr; }
  // A copy for instantiate(); classes that can be copied return one (see Clonable).
  virtual std::unique_ptr<Component> clone() const { return nullptr; }

  template <class T>
  T* getComponent() const;

  // Lifecycle hooks.
  virtual void awake() {}      // once, when the object is first active with this component
  virtual void onEnable() {}   // whenever it becomes active and enabled
  virtual void onDisable() {}  // whenever it stops being active and enabled
  virtual void start() {}      // once, before its first frame hook
  // The frame hooks here note that the class has none of its own, so the app stops calling them.
  virtual void update() { hooks_ &= ~kUpdateHook; }            // every frame
  virtual void lateUpdate() { hooks_ &= ~kLateUpdateHook; }    // every frame, after all updates
  virtual void fixedUpdate() { hooks_ &= ~kFixedUpdateHook; }  // every fixed step, before physics
  virtual void onDestroy() {}                                  // when freed (only if awake ran)

  // Physics events, raised after each fixed step. As with the frame hooks, the ones here
  // note that the class has none of its own, and the physics stops offering it the event.
  virtual void onCollisionEnter(const Collision&) { hooks_ &= ~kCollisionEnterHook; }
  virtual void onCollisionStay(const Collision&) { hooks_ &= ~kCollisionStayHook; }
  virtual void onCollisionExit(const Collision&) { hooks_ &= ~kCollisionExitHook; }
  virtual void onTriggerEnter(Collider&) { hooks_ &= ~kTriggerEnterHook; }
  virtual void onTriggerStay(Collider&) { hooks_ &= ~kTriggerStayHook; }
  virtual void onTriggerExit(Collider&) { hooks_ &= ~kTriggerExitHook; }

  // Pointer events on this object's collider, raised by the input module.
  virtual void onPointerDown() {}
  virtual void onPointerDrag() {}
  virtual void onPointerUp() {}
  virtual void onPointerOver() {}

 protected:
  // Copies keep settings but not identity: the copy gets its own owner and life token.
  Component(const Component& o) : enabled_(o.enabled_) {}
  Component& operator=(const Component&) = delete;

 private:
  friend class SceneObject;
  friend class App;
  friend class PhysicsWorld;
  friend struct ObjectStore;
  SceneObject* owner_ = nullptr;
  std::shared_ptr<Life> life_ = std::make_shared<Life>();
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;  // onEnable ran without a matching onDisable
  bool destroyed_ = false;
  std::uint64_t seq_ = 0;  // creation order
  static constexpr std::uint8_t kUpdateHook = 1, kLateUpdateHook = 2, kFixedUpdateHook = 4;
  static constexpr std::uint16_t kCollisionEnterHook = 8, kCollisionStayHook = 16,
                                 kCollisionExitHook = 32, kTriggerEnterHook = 64,
                                 kTriggerStayHook = 128, kTriggerExitHook = 256;
  std::uint16_t hooks_ = 0x1FF;  // every hook above: each maybe overridden
 public:
  // Bumped when the host stops (deactivated or destroyed); routines started before are dropped.
  std::uint32_t routineEpoch_ = 0;
  bool isDestroyed() const { return destroyed_; }
  std::uint64_t creationSeq() const { return seq_; }
  bool hasStarted() const { return started_; }
};

// Mixin giving a component class a clone() through its copy constructor.
template <class Derived, class Base = Component>
class Clonable : public Base {
 public:
  using Base::Base;
  std::unique_ptr<Component> clone() const override {
    return std::make_unique<Derived>(static_cast<const Derived&>(*this));
  }
};

class SceneObject {
 public:
  // A new active object in the active scene, at the parent's origin (or the world's).
  static SceneObject& create(std::string name = "GameObject", SceneObject* parent = nullptr);
  // First active object with this name, or a path "a/b/c" from a root.
  static SceneObject* find(std::string_view name);
  static SceneObject* findWithTag(std::string_view tag);  // first active object with the tag
  static std::vector<SceneObject*> findAllWithTag(std::string_view tag);

  SceneObject(const SceneObject&) = delete;
  SceneObject& operator=(const SceneObject&) = delete;
  ~SceneObject();

  const std::string& name() const { return name_; }
  void setName(std::string n) { name_ = std::move(n); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string t) { tag_ = std::move(t); }
  bool compareTag(std::string_view t) const { return tag_ == t; }
  int layer() const { return layer_; }
  void setLayer(int layer);  // clamped to 0..31
  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const;
  void setActive(bool on);
  std::uint64_t id() const { return id_; }
  int sceneId() const { return sceneId_; }
  bool isDestroyed() const { return destroyed_; }
  const std::shared_ptr<Life>& life() const { return life_; }

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  SceneObject* parent() const;
  int childCount() const { return transform_.childCount(); }
  SceneObject* child(int i) const;
  SceneObject* findChild(std::string_view path) const;

  template <class T, class... Args>
  T& addComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *c;
    attach(std::move(c));
    return ref;
  }
  // Attaches an existing component (a copy made by clone()).
  Component& addComponent(std::unique_ptr<Component> c) {
    Component& ref = *c;
    attach(std::move(c));
    return ref;
  }
  template <class T>
  T* getComponent() const {
    for (auto& c : components_)
      if (!c->destroyed_)
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> getComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (!c->destroyed_)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  // Depth first from this object; inactive objects only with includeInactive.
  template <class T>
  T* getComponentInChildren(bool includeInactive = false) const {
    T* found = nullptr;
    visit(includeInactive, [&](const SceneObject& o) {
      if (!found) found = o.getComponent<T>();
      return found == nullptr;
    });
    return found;
  }
  template <class T>
  std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    visit(includeInactive, [&](const SceneObject& o) {
      for (T* t : o.getComponents<T>()) out.push_back(t);
      return true;
    });
    return out;
  }
  template <class T>
  T* getComponentInParent() const {
    for (const SceneObject* o = this; o; o = o->parent())
      if (T* t = o->getComponent<T>()) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Keeps this root object (and its children) across scene loads.
  void dontDestroyOnLoad();

  // Depth-first walk; the visitor returns false to stop.
  void visit(bool includeInactive, const std::function<bool(const SceneObject&)>& fn) const;

 private:
  friend class App;
  friend struct ObjectStore;
  friend class Transform;
  friend SceneObject& instantiate(const SceneObject&, SceneObject*);
  SceneObject(std::string name, std::uint64_t id, int sceneId);
  void attach(std::unique_ptr<Component> c);
  void activationChanged(bool nowActive);
  void markDestroyed();

  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool destroyed_ = false;
  std::uint64_t id_;
  int sceneId_;
  std::shared_ptr<Life> life_ = std::make_shared<Life>();
  Transform transform_{*this};
  std::vector<std::unique_ptr<Component>> components_;
};

template <class T>
T* Component::getComponent() const {
  return owner_->getComponent<T>();
}

// Destroys an object with its children, or one component, at the end of this frame.
void destroy(SceneObject& obj);
void destroy(Component& c);

// A copy of an object tree: names, tags, layers, transforms and every clonable component.
SceneObject& instantiate(const SceneObject& original, SceneObject* parent = nullptr);

// Where `part` sits under `root`, as the child indices from the root down among the children
// a copy keeps (empty for the root itself); nullopt when `part` is not in root's tree. A copy
// made by instantiate has every part's counterpart at the same place, which atChildPath finds
// (null when the tree has no such place).
std::optional<std::vector<int>> childPath(const SceneObject& root, const SceneObject& part);
SceneObject* atChildPath(SceneObject& root, const std::vector<int>& path);

// Named recipes that build object trees ("Star", "Flag").
class Prefabs {
 public:
  using Builder = std::function<SceneObject&(SceneObject* parent)>;
  static void add(const std::string& name, Builder builder);
  static bool has(const std::string& name);
  static void clear();
  // Builds the prefab under parent; logs and returns nullptr for an unknown name.
  static SceneObject* instantiate(const std::string& name, SceneObject* parent = nullptr);
};

}  // namespace p8
