/*
 * Implements the scene tree: matrix arithmetic, transforms, the life cycle of objects and
 * components, copying, and a registry of prefab builders. A transform stores only its local pose;
 * world values are worked out through the parents at each call. setActive and setParent compare
 * the effective active state before and after, and pass a change to activationChanged, which runs
 * the hooks down the tree; attach does it for a new component. Destruction here only sets flags,
 * which searches, walks and copies respect. instantiate copies the objects first, then their
 * components, and activates the result last.
 */
#include "platform/object.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <typeinfo>

#include "platform/app.h"

namespace p8 {

void weakDereferencedEmpty() {
  SDL_Log("Weak: dereferenced a handle whose target is gone or was never set");
  std::abort();
}

// ---------------------------------------------------------------- Mat4
Mat4 Mat4::trs(Vec3 t, Quat q, Vec3 s) {
  // Stored by columns: element (row, column) is m[column * 4 + row]. Each rotation column is
  // multiplied by its own axis scale, so a point is scaled, then rotated, then moved: with s.x =
  // 2, no rotation and t.x = 5, x = 1 becomes 7. q must have unit length, or the rotation part
  // would scale as well.
  Mat4 r;
  const float x = q.x, y = q.y, z = q.z, w = q.w;
  const float r00 = 1 - 2 * (y * y + z * z), r01 = 2 * (x * y - w * z), r02 = 2 * (x * z + w * y);
  const float r10 = 2 * (x * y + w * z), r11 = 1 - 2 * (x * x + z * z), r12 = 2 * (y * z - w * x);
  const float r20 = 2 * (x * z - w * y), r21 = 2 * (y * z + w * x), r22 = 1 - 2 * (x * x + y * y);
  r.m[0] = r00 * s.x;
  r.m[1] = r10 * s.x;
  r.m[2] = r20 * s.x;
  r.m[3] = 0;
  r.m[4] = r01 * s.y;
  r.m[5] = r11 * s.y;
  r.m[6] = r21 * s.y;
  r.m[7] = 0;
  r.m[8] = r02 * s.z;
  r.m[9] = r12 * s.z;
  r.m[10] = r22 * s.z;
  r.m[11] = 0;
  r.m[12] = t.x;
  r.m[13] = t.y;
  r.m[14] = t.z;
  r.m[15] = 1;
  return r;
}

// The product applies o first and this matrix second, which is why parents stand on the left in
// localToWorldMatrix.
Mat4 Mat4::operator*(const Mat4& o) const {
  Mat4 r;
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) {
      float v = 0;
      for (int k = 0; k < 4; ++k) v += m[k * 4 + row] * o.m[c * 4 + k];
      r.m[c * 4 + row] = v;
    }
  return r;
}

// Takes the bottom row as (0, 0, 0, 1), so there is no division by w.
Vec3 Mat4::multiplyPoint(Vec3 p) const {
  return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
          m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
          m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

// Leaves the translation out but keeps the scale, so the length of v may change.
Vec3 Mat4::multiplyVector(Vec3 v) const {
  return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
          m[2] * v.x + m[6] * v.y + m[10] * v.z};
}

Mat4 Mat4::inverseAffine() const {
  // A flattened axis (a window scaled to (1, 1, 0) while it opens) has no inverse; treat that
  // axis as unscaled so the other two still map exactly, instead of sending every point to 0.
  Vec3 col[3] = {{m[0], m[1], m[2]}, {m[4], m[5], m[6]}, {m[8], m[9], m[10]}};
  // Compared with squared lengths: an axis scaled to about 1e-6 or less counts as flat.
  const float eps = 1e-12f;
  for (int k = 0; k < 3; ++k) {
    if (col[k].sqrLength() > eps) continue;
    // The cross product of the other two columns is perpendicular to both. For scale (1, 1, 0)
    // without rotation, column 2 becomes (1, 0, 0) x (0, 1, 0) = (0, 0, 1). If another column is
    // flat too, the product is zero and the plain unit axis k stands in.
    Vec3 other = Vec3::cross(col[(k + 1) % 3], col[(k + 2) % 3]);
    if (other.sqrLength() <= eps)
      other = Vec3{k == 0 ? 1.f : 0.f, k == 1 ? 1.f : 0.f, k == 2 ? 1.f : 0.f};
    col[k] = other.normalized();
  }
  // The letters name the 3 x 3 part row by row (a b c, d e f, g h i). A, B and C are the cofactors
  // of its first row; the inverse is the transposed cofactor matrix divided by the determinant.
  const float a = col[0].x, b = col[1].x, c = col[2].x, d = col[0].y, e = col[1].y, f = col[2].y,
              g = col[0].z, h = col[1].z, i = col[2].z;
  const float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
  const float det = a * A + b * B + c * C;
  Mat4 r;
  if (std::fabs(det) < 1e-30f) {
    for (float& v : r.m) v = 0;
    r.m[15] = 1;
    return r;
  }
  const float inv = 1.f / det;
  r.m[0] = A * inv;
  r.m[4] = -(b * i - c * h) * inv;
  r.m[8] = (b * f - c * e) * inv;
  r.m[1] = B * inv;
  r.m[5] = (a * i - c * g) * inv;
  r.m[9] = -(a * f - c * d) * inv;
  r.m[2] = C * inv;
  r.m[6] = -(a * h - b * g) * inv;
  r.m[10] = (a * e - b * d) * inv;
  r.m[3] = r.m[7] = r.m[11] = 0;
  r.m[15] = 1;
  // The inverse has to undo the translation after the linear part is inverted, so its own
  // translation is minus the inverted part times the old one. With scale 2 and offset 6 it is -3:
  // x = 1 maps to 8, and 8 * 0.5 - 3 gives 1 back.
  Vec3 t = r.multiplyVector({m[12], m[13], m[14]});
  r.m[12] = -t.x;
  r.m[13] = -t.y;
  r.m[14] = -t.z;
  return r;
}

// ---------------------------------------------------------------- Transform
namespace {
// Euler angles (degrees) of q = Ry * Rx * Rz.
Vec3 toEuler(Quat q) {
  const float x = q.x, y = q.y, z = q.z, w = q.w;
  const float r12 = 2 * (y * z - w * x);
  // Rounding can push the value slightly past 1, where asin would return NaN.
  const float sx = std::clamp(-r12, -1.f, 1.f);
  float ax = std::asin(sx), ay, az;
  if (std::fabs(sx) < 0.99999f) {
    ay = std::atan2(2 * (x * z + w * y), 1 - 2 * (x * x + y * y));
    az = std::atan2(2 * (x * y + w * z), 1 - 2 * (x * x + z * z));
  } else {
    // Within about a quarter of a degree of x = +-90, the y and z turns share one axis and can't
    // be told apart. The whole turn goes into y and z is reported as 0, so angles read back may
    // differ from those set while meaning the same rotation.
    ay = std::atan2(-(2 * (x * z - w * y)), 1 - 2 * (y * y + z * z));
    az = 0;
  }
  return {ax * kRad2Deg, ay * kRad2Deg, az * kRad2Deg};
}
}  // namespace

namespace {
std::atomic<std::uint64_t> treeRevision_{1};
}  // namespace
// Relaxed order is enough for a bare counter: it tells that the tree changed, but does not make
// other data written by another thread visible.
std::uint64_t treeRevision() { return treeRevision_.load(std::memory_order_relaxed); }
void touchTree() { treeRevision_.fetch_add(1, std::memory_order_relaxed); }

// Counts changes to this transform alone. A child's count stays the same when its parent moves,
// although the child's world pose changes.
void Transform::touch() { ++revision_; }
void Transform::setLocalPosition(Vec3 p) {
  localPosition_ = p;
  touch();
}
void Transform::setLocalRotation(Quat q) {
  // Normalized because Mat4::trs relies on a unit quaternion.
  localRotation_ = q.normalized();
  touch();
}
void Transform::setLocalScale(Vec3 s) {
  localScale_ = s;
  touch();
}
Vec3 Transform::localEulerAngles() const { return toEuler(localRotation_); }
void Transform::setLocalEulerAngles(Vec3 d) { setLocalRotation(Quat::euler(d.x, d.y, d.z)); }

Vec3 Transform::position() const {
  return parent_ ? parent_->localToWorldMatrix().multiplyPoint(localPosition_) : localPosition_;
}
void Transform::setPosition(Vec3 world) {
  // Goes through the parent's inverse matrix, so along a flattened parent axis the offset is taken
  // as unscaled.
  setLocalPosition(parent_ ? parent_->worldToLocalMatrix().multiplyPoint(world) : world);
}
Quat Transform::rotation() const {
  return parent_ ? (parent_->rotation() * localRotation_).normalized() : localRotation_;
}
void Transform::setRotation(Quat world) {
  // World rotation is parent * local, so the local one is the parent's inverse * world.
  setLocalRotation(parent_ ? parent_->rotation().inverse() * world : world);
}
Vec3 Transform::eulerAngles() const { return toEuler(rotation()); }
void Transform::setEulerAngles(Vec3 d) { setRotation(Quat::euler(d.x, d.y, d.z)); }
// Multiplies the scales axis by axis and ignores rotation, so it is only approximate for a turned
// child of an unevenly scaled parent. Under a parent scaled (2, 1, 1), a child turned 90 degrees
// about z reports 2 on x, though its x axis lies along the parent's unstretched y.
Vec3 Transform::lossyScale() const {
  return parent_ ? Vec3::scale(parent_->lossyScale(), localScale_) : localScale_;
}
Mat4 Transform::localToWorldMatrix() const {
  Mat4 local = Mat4::trs(localPosition_, localRotation_, localScale_);
  return parent_ ? parent_->localToWorldMatrix() * local : local;
}
Mat4 Transform::worldToLocalMatrix() const { return localToWorldMatrix().inverseAffine(); }
Vec3 Transform::transformPoint(Vec3 p) const { return localToWorldMatrix().multiplyPoint(p); }
Vec3 Transform::inverseTransformPoint(Vec3 p) const {
  return worldToLocalMatrix().multiplyPoint(p);
}
// Rotation only: unlike transformPoint, neither scale nor position plays a part, and the length is
// kept.
Vec3 Transform::transformDirection(Vec3 v) const { return rotation().rotate(v); }
Vec3 Transform::inverseTransformDirection(Vec3 v) const { return rotation().inverse().rotate(v); }

void Transform::setParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_ || parent == this) return;
  // A cycle would make the loops and recursions that climb through parent_ run without end.
  if (parent && parent->isChildOf(*this)) {
    SDL_Log("setParent: '%s' cannot become a child of its own descendant", owner_.name().c_str());
    return;
  }
  // Active state and world pose depend on the parent chain, so they must be read before the links
  // change.
  const bool wasActive = owner_.activeInHierarchy();
  Vec3 wp = position();
  Quat wr = rotation();
  Vec3 ws = lossyScale();
  if (parent_) {
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  }
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  touchTree();
  if (worldPositionStays) {
    setPosition(wp);
    setRotation(wr);
    Vec3 ps = parent_ ? parent_->lossyScale() : Vec3::one();
    // Dividing by the new parent's scale keeps the world scale: 3 under a parent of 2 becomes 1.5
    // locally. Where the parent's scale is about zero, the world value is stored undivided.
    auto safeDiv = [](float a, float b) { return std::fabs(b) > 1e-12f ? a / b : a; };
    setLocalScale({safeDiv(ws.x, ps.x), safeDiv(ws.y, ps.y), safeDiv(ws.z, ps.z)});
  }
  touch();
  // Hooks run last, when links and pose are final, and only if the move changed the effective
  // state, such as an active object going under an inactive parent.
  const bool nowActive = owner_.activeInHierarchy();
  if (wasActive != nowActive) owner_.activationChanged(nowActive);
}

Transform* Transform::child(int i) const {
  if (i < 0 || i >= childCount()) return nullptr;
  return children_[static_cast<std::size_t>(i)];
}

int Transform::siblingIndex() const {
  if (!parent_) return 0;
  auto& s = parent_->children_;
  return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::setSiblingIndex(int i) {
  if (!parent_) return;
  auto& s = parent_->children_;
  s.erase(std::remove(s.begin(), s.end(), this), s.end());
  // The index counts places after this transform has been taken out: moving A to 1 in A, B, C
  // gives B, A, C. A negative or too large index means the end.
  if (i < 0 || i > static_cast<int>(s.size())) i = static_cast<int>(s.size());
  s.insert(s.begin() + i, this);
}

// A transform counts as a child of itself here.
bool Transform::isChildOf(const Transform& a) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == &a) return true;
  return false;
}

// Follows names separated by '/', taking the first live child that matches at each level, inactive
// ones included. It doesn't go back: if the first "a" has no "b", "a/b" fails even when a second
// "a" has one. An empty path gives this transform.
Transform* Transform::find(std::string_view path) const {
  const Transform* cur = this;
  while (!path.empty()) {
    auto slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    for (Transform* c : cur->children_)
      if (!c->owner_.isDestroyed() && c->owner_.name() == part) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    cur = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<Transform*>(cur);
}

// ---------------------------------------------------------------- Component
Transform& Component::transform() const { return owner_->transform(); }

bool Component::isActiveAndEnabled() const {
  return enabled_ && !destroyed_ && owner_ && owner_->activeInHierarchy();
}

void Component::setEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  // The flag is kept even when no hook can run yet; activationChanged reads it once the object
  // becomes active.
  if (!owner_ || !awoken_ || destroyed_ || !owner_->activeInHierarchy()) return;
  // enabledCalled_ pairs each onDisable with an earlier onEnable. It is set before the hook, so a
  // hook that switches the component off again still gets its onDisable.
  if (on && !enabledCalled_) {
    enabledCalled_ = true;
    onEnable();
    App::current().componentActivationChanged(*this, true);
  } else if (!on && enabledCalled_) {
    enabledCalled_ = false;
    onDisable();
  }
}

// ---------------------------------------------------------------- SceneObject
SceneObject::SceneObject(std::string name, std::uint64_t id, int sceneId)
    : name_(std::move(name)), id_(id), sceneId_(sceneId) {}

SceneObject::~SceneObject() { life_->alive = false; }

SceneObject& SceneObject::create(std::string name, SceneObject* parent) {
  return App::current().newObject(std::move(name), parent);
}

SceneObject* SceneObject::find(std::string_view name) {
  auto slash = name.find('/');
  std::string_view root = name.substr(0, slash);
  for (auto& o : App::current().objects()) {
    if (o->destroyed_ || o->name_ != root) continue;
    // A bare name matches at any depth. With a slash the first part must name a root, and the
    // search moves on to the next root of that name if the rest of the path is not there or ends
    // at an inactive object.
    if (slash == std::string_view::npos) {
      if (o->activeInHierarchy()) return o.get();
      continue;
    }
    if (o->parent()) continue;
    if (Transform* t = o->transform_.find(name.substr(slash + 1)))
      if (t->object().activeInHierarchy()) return &t->object();
  }
  return nullptr;
}

SceneObject* SceneObject::findWithTag(std::string_view tag) {
  for (auto& o : App::current().objects())
    if (!o->destroyed_ && o->tag_ == tag && o->activeInHierarchy()) return o.get();
  return nullptr;
}

std::vector<SceneObject*> SceneObject::findAllWithTag(std::string_view tag) {
  std::vector<SceneObject*> out;
  for (auto& o : App::current().objects())
    if (!o->destroyed_ && o->tag_ == tag && o->activeInHierarchy()) out.push_back(o.get());
  return out;
}

void SceneObject::setLayer(int layer) { layer_ = std::clamp(layer, 0, 31); }

bool SceneObject::activeInHierarchy() const {
  for (const Transform* t = &transform_; t; t = t->parent_)
    if (!t->owner_.activeSelf_) return false;
  return true;
}

void SceneObject::setActive(bool on) {
  if (activeSelf_ == on) return;
  const bool was = activeInHierarchy();
  activeSelf_ = on;
  const bool now = activeInHierarchy();
  // Under an inactive parent only the flag changes; the hooks wait until the parent is activated.
  if (was != now) activationChanged(now);
}

void SceneObject::activationChanged(bool nowActive) {
  if (destroyed_) return;
  // Indexed, with the size read anew on each pass, because a hook may add components and so move
  // the vector's storage.
  for (std::size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (c->destroyed_) continue;
    if (nowActive) {
      if (!c->awoken_) {
        c->awoken_ = true;
        c->awake();
      }
      // The active state is checked again because awake may have deactivated the object.
      if (c->enabled_ && !c->enabledCalled_ && activeInHierarchy()) {
        c->enabledCalled_ = true;
        c->onEnable();
        App::current().componentActivationChanged(*c, true);
      }
    } else {
      // Raised even for a disabled component, but not by setEnabled(false): the epoch marks the
      // object going inactive or being destroyed, not the component being switched off.
      ++c->routineEpoch_;
      if (c->enabledCalled_) {
        c->enabledCalled_ = false;
        c->onDisable();
      }
    }
  }
  for (std::size_t i = 0; i < transform_.children_.size(); ++i) {
    SceneObject& ch = transform_.children_[i]->owner_;
    // A child that is switched off itself was inactive before and stays so, and its whole branch
    // is skipped.
    if (ch.activeSelf_) ch.activationChanged(nowActive);
  }
}

SceneObject* SceneObject::parent() const {
  return transform_.parent_ ? &transform_.parent_->owner_ : nullptr;
}

SceneObject* SceneObject::child(int i) const {
  Transform* t = transform_.child(i);
  return t ? &t->owner_ : nullptr;
}

SceneObject* SceneObject::findChild(std::string_view path) const {
  Transform* t = transform_.find(path);
  return t ? &t->owner_ : nullptr;
}

void SceneObject::attach(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  raw->owner_ = this;
  // A component added to a destroyed object counts as destroyed from the start and gets no hooks.
  if (destroyed_) raw->destroyed_ = true;
  touchTree();
  components_.push_back(std::move(c));
  App::current().registerComponent(*raw);
  if (activeInHierarchy() && !destroyed_) {
    raw->awoken_ = true;
    raw->awake();
    // awoken_ is already set during awake, so a setEnabled call in there may have run onEnable;
    // the second check keeps it from running twice.
    if (raw->enabled_ && !raw->enabledCalled_ && !raw->destroyed_) {
      raw->enabledCalled_ = true;
      raw->onEnable();
    }
  }
}

// Marks the object, its components and its whole subtree, but frees nothing and runs no hooks.
void SceneObject::markDestroyed() {
  if (destroyed_) return;
  destroyed_ = true;
  touchTree();
  for (auto& c : components_) {
    c->destroyed_ = true;
    ++c->routineEpoch_;
  }
  for (Transform* ch : transform_.children_) ch->owner_.markDestroyed();
}

void SceneObject::dontDestroyOnLoad() {
  if (parent()) {
    SDL_Log("dontDestroyOnLoad: '%s' is not a root object; keeping its root instead",
            name_.c_str());
    SceneObject* root = this;
    while (root->parent()) root = root->parent();
    root->dontDestroyOnLoad();
    return;
  }
  // The whole tree, inactive objects included, gets scene id 0, so that no child keeps an id
  // different from its root's.
  visit(true, [](const SceneObject& o) {
    const_cast<SceneObject&>(o).sceneId_ = 0;
    return true;
  });
}

void SceneObject::visit(bool includeInactive,
                        const std::function<bool(const SceneObject&)>& fn) const {
  // Iterative depth-first walk that can stop early.
  std::vector<const SceneObject*> stack{this};
  while (!stack.empty()) {
    const SceneObject* o = stack.back();
    stack.pop_back();
    // Skipping an object also skips everything below it, since its children are not pushed.
    if (o->destroyed_) continue;
    if (!includeInactive && !o->activeInHierarchy()) continue;
    // A false result ends the whole walk, not just this branch.
    if (!fn(*o)) return;
    // Pushed in reverse so that the first child is popped, and visited, first.
    for (auto it = o->transform_.children_.rbegin(); it != o->transform_.children_.rend(); ++it)
      stack.push_back(&(*it)->owner_);
  }
}

void destroy(SceneObject& obj) { App::current().requestDestroy(obj); }
void destroy(Component& c) { App::current().requestDestroy(c); }

namespace {
void copyTree(const SceneObject& from, SceneObject& to) {
  to.setTag(from.tag());
  to.setLayer(from.layer());
  to.transform().setLocalPosition(from.transform().localPosition());
  to.transform().setLocalRotation(from.transform().localRotation());
  to.transform().setLocalScale(from.transform().localScale());
  for (int i = 0; i < from.childCount(); ++i) {
    const SceneObject* src = from.child(i);
    if (src->isDestroyed()) continue;
    SceneObject& dst = SceneObject::create(src->name(), &to);
    // Runs no hooks, because instantiate keeps the root inactive meanwhile.
    dst.setActive(src->activeSelf());
    copyTree(*src, dst);
  }
}
}  // namespace

namespace {
void copyComponents(const SceneObject& from, SceneObject& to);
}

SceneObject& instantiate(const SceneObject& original, SceneObject* parent) {
  // Build the whole tree inactive, then activate it, so every copied component can see
  // its siblings from its first hook.
  SceneObject& root = SceneObject::create(original.name(), parent);
  root.activeSelf_ = false;
  copyTree(original, root);
  // The copied local pose was relative to the original's parent. Without a parent the copy takes
  // the world position and rotation instead: local x = 1 under a plain parent at x = 10 gives 11.
  // The scale stays the local one.
  if (!parent) {
    root.transform().setPosition(original.transform().position());
    root.transform().setRotation(original.transform().rotation());
  }
  copyComponents(original, root);
  // The first awake and onEnable hooks run here, unless the original is switched off or the new
  // parent is inactive.
  root.setActive(original.activeSelf());
  return root;
}

std::optional<std::vector<int>> childPath(const SceneObject& root, const SceneObject& part) {
  std::vector<int> path;
  for (const SceneObject* o = &part; o != &root; o = o->parent()) {
    const SceneObject* up = o->parent();
    if (!up) return std::nullopt;
    // Counted as instantiate copies them: destroyed children are left out.
    int index = 0;
    // With children destroyed, A, B the index of B is 1, its place in the copy.
    for (int i = 0; i < up->childCount() && up->child(i) != o; ++i)
      if (!up->child(i)->isDestroyed()) ++index;
    path.push_back(index);
  }
  // Collected from the part upwards, so it is reversed to lead down from the root. If part is root
  // itself the path is empty.
  return std::vector<int>(path.rbegin(), path.rend());
}

// Counts children as they stand, destroyed ones included, so a path from childPath fits a fresh
// copy rather than an original that has destroyed children.
SceneObject* atChildPath(SceneObject& root, const std::vector<int>& path) {
  SceneObject* o = &root;
  for (int i : path) {
    if (i < 0 || i >= o->childCount()) return nullptr;
    o = o->child(i);
  }
  return o;
}

namespace {
void copyComponents(const SceneObject& from, SceneObject& to) {
  for (auto& c : from.components()) {
    if (c->isDestroyed()) continue;
    auto copy = c->clone();
    if (!copy) {
      SDL_Log("instantiate: a component %s of '%s' cannot be copied; left out", typeid(*c).name(),
              from.name().c_str());
      continue;
    }
    // The target is still inactive, so attaching runs no hook yet.
    to.addComponent(std::move(copy));
  }
  int j = 0;
  for (int i = 0; i < from.childCount(); ++i) {
    const SceneObject* src = from.child(i);
    if (src->isDestroyed()) continue;
    // j advances only for live children, just as copyTree created them. Counting destroyed ones
    // would put components on the wrong object or run past the last child.
    copyComponents(*src, *to.child(j++));
  }
}
}  // namespace

}  // namespace p8

namespace p8 {

namespace {
std::unordered_map<std::string, Prefabs::Builder>& prefabRegistry() {
  // Built at the first call, so prefabs can be added even while other static objects are being
  // initialized.
  static std::unordered_map<std::string, Prefabs::Builder> registry;
  return registry;
}
}  // namespace

void Prefabs::add(const std::string& name, Builder builder) {
  // A second builder under the same name replaces the first.
  prefabRegistry()[name] = std::move(builder);
}

bool Prefabs::has(const std::string& name) { return prefabRegistry().count(name) > 0; }

void Prefabs::clear() { prefabRegistry().clear(); }

SceneObject* Prefabs::instantiate(const std::string& name, SceneObject* parent) {
  auto it = prefabRegistry().find(name);
  if (it == prefabRegistry().end()) {
    SDL_Log("instantiate: no prefab named '%s'", name.c_str());
    return nullptr;
  }
  return &it->second(parent);
}

}  // namespace p8
