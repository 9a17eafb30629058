#include "platform/ui_rect.h"

#include <atomic>
#include <cmath>

namespace p8 {

namespace {
// Bumped on every change of any element's size, anchors or pivot: with the tree revision it
// covers all that an anchor reference is made from (the parent chain's rectangles).
std::atomic<std::uint64_t> layoutEpoch{1};
}  // namespace

RectTransform::RectTransform(const RectTransform& o)
    : Clonable<RectTransform>(o),
      anchorMin_(o.anchorMin_),
      anchorMax_(o.anchorMax_),
      pivot_(o.pivot_),
      sizeDelta_(o.sizeDelta_),
      fresh_(false) {}

RectTransform* RectTransform::parentRect() const {
  Transform* p = transform().parent();
  if (!p) return nullptr;
  // Asked for at every layout step; looked up again only when the parent or its list of
  // components changed.
  const SceneObject& po = p->object();
  const auto& comps = po.components();
  const std::uint64_t lastSeq = comps.empty() ? 0 : comps.back()->creationSeq();
  if (parentCache_.id != po.id() || parentCache_.count != comps.size() ||
      parentCache_.lastSeq != lastSeq) {
    parentCache_ = {po.id(), comps.size(), lastSeq, po.getComponent<RectTransform>()};
  }
  RectTransform* r = parentCache_.rect;
  return r && !r->isDestroyed() ? r : nullptr;
}

Vec2 RectTransform::size() const {
  Vec2 ps;
  if (const RectTransform* p = parentRect()) ps = p->size();
  return {(anchorMax_.x - anchorMin_.x) * ps.x + sizeDelta_.x,
          (anchorMax_.y - anchorMin_.y) * ps.y + sizeDelta_.y};
}

Rect RectTransform::rect() const {
  const Vec2 s = size();
  return {-pivot_.x * s.x, -pivot_.y * s.y, s.x, s.y};
}

Vec2 RectTransform::anchorRef() const {
  const RectTransform* p = parentRect();
  if (!p) return {};
  const Rect pr = p->rect();
  const float ax = lerp(anchorMin_.x, anchorMax_.x, pivot_.x);
  const float ay = lerp(anchorMin_.y, anchorMax_.y, pivot_.y);
  return {pr.x + ax * pr.w, pr.y + ay * pr.h};
}

void RectTransform::sync() const {
  const std::uint64_t tree = treeRevision();
  const std::uint64_t layout = layoutEpoch.load(std::memory_order_relaxed);
  // (A reference that is not a number never equals itself: such a sync goes the long way.)
  if (refValid_ && tree == syncedTree_ && layout == syncedLayout_ && refUsed_ == refUsed_) return;
  syncedTree_ = tree;
  syncedLayout_ = layout;
  const Transform* parent = transform().parent();
  const std::uint64_t parentId = parent ? parent->object().id() : 0;
  const Vec2 ref = anchorRef();
  if (!refValid_ || parentId != refParentId_) {
    // First look, or a new parent: the local position as it stands is the placement,
    // except for a brand-new element, which starts on its anchor point.
    if (!refValid_ && fresh_) {
      Vec3 lp = transform().localPosition();
      transform().setLocalPosition({ref.x, ref.y, lp.z});
    }
    refUsed_ = ref;
    refParentId_ = parentId;
    refValid_ = true;
    return;
  }
  if (ref != refUsed_) {
    Vec3 lp = transform().localPosition();
    lp.x += ref.x - refUsed_.x;
    lp.y += ref.y - refUsed_.y;
    refUsed_ = ref;
    transform().setLocalPosition(lp);
  }
}

void RectTransform::syncTree() const {
  sync();
  const Transform& t = transform();
  for (int i = 0; i < t.childCount(); ++i) {
    SceneObject& c = t.child(i)->object();
    if (c.isDestroyed()) continue;
    if (auto* r = c.getComponent<RectTransform>()) r->syncTree();
  }
}

void RectTransform::changed() {
  ++layoutRevision_;
  layoutEpoch.fetch_add(1, std::memory_order_relaxed);
  syncTree();
}

Vec2 RectTransform::anchoredPosition() const {
  sync();
  return transform().localPosition().xy() - refUsed_;
}

void RectTransform::setAnchoredPosition(Vec2 p) {
  sync();
  Vec3 lp = transform().localPosition();
  if (lp.x == refUsed_.x + p.x && lp.y == refUsed_.y + p.y) return;
  transform().setLocalPosition({refUsed_.x + p.x, refUsed_.y + p.y, lp.z});
}

void RectTransform::setAnchorMin(Vec2 a) { setAnchors(a, anchorMax_); }
void RectTransform::setAnchorMax(Vec2 a) { setAnchors(anchorMin_, a); }

void RectTransform::setAnchors(Vec2 min, Vec2 max) {
  if (min == anchorMin_ && max == anchorMax_) return;
  sync();
  anchorMin_ = min;
  anchorMax_ = max;
  changed();
}

void RectTransform::setPivot(Vec2 p) {
  if (p == pivot_) return;
  sync();
  pivot_ = p;
  changed();
}

void RectTransform::setSizeDelta(Vec2 s) {
  if (s == sizeDelta_) return;
  sync();
  sizeDelta_ = s;
  changed();
}

void RectTransform::setSizeWithCurrentAnchors(int axis, float sz) {
  Vec2 ps;
  if (const RectTransform* p = parentRect()) ps = p->size();
  Vec2 d = sizeDelta_;
  if (axis == 0)
    d.x = sz - (anchorMax_.x - anchorMin_.x) * ps.x;
  else
    d.y = sz - (anchorMax_.y - anchorMin_.y) * ps.y;
  setSizeDelta(d);
}

void RectTransform::place(Vec2 anchor, Vec2 sz, Vec2 ap) {
  sync();
  anchorMin_ = anchorMax_ = anchor;
  pivot_ = anchor;
  sizeDelta_ = sz;
  changed();
  setAnchoredPosition(ap);
}

void RectTransform::stretch(float left, float bottom, float right, float top) {
  sync();
  anchorMin_ = {0, 0};
  anchorMax_ = {1, 1};
  pivot_ = {0.5f, 0.5f};
  sizeDelta_ = {-(left + right), -(bottom + top)};
  changed();
  setAnchoredPosition({(left - right) * 0.5f, (bottom - top) * 0.5f});
}

void RectTransform::getLocalCorners(Vec3 out[4]) const {
  const Rect r = rect();
  out[0] = {r.x, r.y, 0};
  out[1] = {r.x, r.y + r.h, 0};
  out[2] = {r.x + r.w, r.y + r.h, 0};
  out[3] = {r.x + r.w, r.y, 0};
}

void RectTransform::getWorldCorners(Vec3 out[4]) const {
  sync();
  getLocalCorners(out);
  const Mat4 m = transform().localToWorldMatrix();
  for (int i = 0; i < 4; ++i) out[i] = m.multiplyPoint(out[i]);
}

bool RectTransform::containsWorldPoint(Vec3 world) const {
  sync();
  const Mat4 m = transform().localToWorldMatrix();
  // A rectangle scaled to nothing (a closed popup) covers no point at all.
  const float det = m.m[0] * m.m[5] - m.m[4] * m.m[1];
  if (std::fabs(det) < 1e-12f) return false;
  // Invert the x-y part only: the pointer is a point on the screen, seen along z.
  const float dx = world.x - m.m[12], dy = world.y - m.m[13];
  const float lx = (m.m[5] * dx - m.m[4] * dy) / det;
  const float ly = (-m.m[1] * dx + m.m[0] * dy) / det;
  return rect().contains({lx, ly});
}

Mat4 uiWorldToLocal(const Transform& t) {
  Mat4 m = t.localToWorldMatrix();
  const Vec3 x{m.m[0], m.m[1], m.m[2]}, y{m.m[4], m.m[5], m.m[6]}, z{m.m[8], m.m[9], m.m[10]};
  const float det = Vec3::dot(x, Vec3::cross(y, z));
  if (std::fabs(det) < 1e-12f) {
    // Stand a unit axis in for the collapsed one: perpendicular to the two that remain.
    const Vec3 n = Vec3::cross(x, y);
    if (n.sqrLength() > 1e-18f) {
      const Vec3 u = n.normalized();
      m.m[8] = u.x, m.m[9] = u.y, m.m[10] = u.z;
    }
  }
  return m.inverseAffine();
}

RectTransform& rectOf(SceneObject& o) {
  if (auto* r = o.getComponent<RectTransform>()) return *r;
  auto& r = o.addComponent<RectTransform>();
  r.sync();
  return r;
}

RectTransform& createRect(std::string name, SceneObject* parent) {
  SceneObject& o = SceneObject::create(std::move(name), parent);
  return rectOf(o);
}

}  // namespace p8
