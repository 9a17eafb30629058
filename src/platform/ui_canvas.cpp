/*
 * Turns a canvas's object tree into a flat list of graphics with screen matrices, tints and clip
 * rectangles, then uses that list both to paint and to find what lies under the pointer. Each
 * frame's input pass lays out the canvases, raycasts from the top-most one down, and turns the
 * result into hover, press, click and drag calls on handler components. Drawing runs the layout
 * again and rebuilds the list before painting. Both walks share a per-object cache of component
 * pointers and matrices owned by the event system, so cached pointers may be used only while the
 * component list still matches. Canvases are held by raw pointer and must leave the event system
 * before they die.
 */
#include "platform/ui_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "platform/camera.h"
#include "platform/input.h"
#include "platform/ui_graphic.h"
#include "platform/ui_widgets.h"

namespace p8 {

namespace {

constexpr float kDefaultPixelsPerUnit = kDesignHeight / 10.f;  // a camera of orthographic size 5

// Relies on a new Mat4 being the identity, so only the differing entries are set. Storage is by
// column: x, y and z offsets sit at 12, 13 and 14.
Mat4 translation(Vec3 t) {
  Mat4 m;
  m.m[12] = t.x;
  m.m[13] = t.y;
  m.m[14] = t.z;
  return m;
}

// Uniform scale by k about the screen point c.
Mat4 scaleAbout(Vec2 c, float k) {
  // Maps p to c + k(p - c), so c itself stays put. With c.x = 100 and k = 0.9 the offset is 10: x
  // = 100 stays at 100 and x = 200 goes to 190.
  Mat4 m;
  m.m[0] = k;
  m.m[5] = k;
  m.m[12] = c.x * (1 - k);
  m.m[13] = c.y * (1 - k);
  return m;
}

// Solves the x/y part of the matrix by its 2x2 determinant and ignores z. With scale 2 and offset
// (640, 360), screen point (660, 360) gives local (10, 0). A matrix flattened to nearly zero area
// returns false and leaves local unchanged.
bool invert2d(const Mat4& m, Vec2 screen, Vec2& local) {
  const float det = m.m[0] * m.m[5] - m.m[4] * m.m[1];
  if (std::fabs(det) < 1e-12f) return false;
  const float dx = screen.x - m.m[12], dy = screen.y - m.m[13];
  local = {(m.m[5] * dx - m.m[4] * dy) / det, (-m.m[1] * dx + m.m[0] * dy) / det};
  return true;
}

// The axis-aligned box around the four transformed corners. For a rotated rectangle it is larger
// than the rectangle itself, and a mask clips to this box.
Rect screenBox(const Mat4& m, const Rect& r) {
  const Vec3 c[4] = {
      {r.x, r.y, 0}, {r.x + r.w, r.y, 0}, {r.x + r.w, r.y + r.h, 0}, {r.x, r.y + r.h, 0}};
  Vec2 lo = m.multiplyPoint(c[0]).xy(), hi = lo;
  for (const Vec3& p : c) {
    const Vec2 s = m.multiplyPoint(p).xy();
    lo = {std::min(lo.x, s.x), std::min(lo.y, s.y)};
    hi = {std::max(hi.x, s.x), std::max(hi.y, s.y)};
  }
  return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

Rect intersect(const Rect& a, const Rect& b) {
  const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  return {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}

// The nearest object, from o upwards, with an active component implementing T. Inactive handlers
// are passed over, so a disabled one lets the event reach an ancestor.
template <class T>
SceneObject* findHandler(SceneObject* o) {
  for (; o; o = o->parent())
    for (auto& c : o->components())
      if (c->isActiveAndEnabled() && dynamic_cast<T*>(c.get())) return o;
  return nullptr;
}

// Calls fn on every active T of this one object, without climbing to parents; findHandler picks
// the object beforehand.
template <class T, class F>
void execute(SceneObject* o, F&& fn) {
  if (!o || o->isDestroyed()) return;
  // Targets are gathered as weak references first, because a handler may destroy components or
  // change the list being walked. Each is checked again just before its call, so one handler can
  // disable the next.
  std::vector<Weak<Component>> targets;
  for (auto& c : o->components())
    if (dynamic_cast<T*>(c.get())) targets.emplace_back(c.get());
  for (auto& w : targets) {
    Component* c = w.get();
    if (c && c->isActiveAndEnabled()) fn(*dynamic_cast<T*>(c));
  }
}

}  // namespace

// The interface components of an object, found once and kept while its component list is
// unchanged: type checks are the dearest part of a layout or hit pass.
struct UINode {
  // The fields down to lastSeq are the fingerprint that nodeOf compares. Addresses can be reused
  // after an object or component dies, so ids and creation numbers are compared along with them.
  // The pointers below are not owned and hold only while the fingerprint matches.
  std::uint64_t id = 0;
  std::size_t count = 0;
  const Component* first = nullptr;
  const Component* last = nullptr;
  std::uint64_t firstSeq = 0, lastSeq = 0;
  RectTransform* rect = nullptr;
  Selectable* selectable = nullptr;
  RectMask2D* mask = nullptr;
  std::vector<CanvasGroup*> groups;
  std::vector<Graphic*> graphics;
  std::vector<LayoutGroup*> layouts;
  // The matrices of the last pass and what they were made from, compared bit for bit: most
  // frames nothing in the interface moves, and the products are the dearest part of a pass.
  struct Placement {
    // world says worldMatrix matches local and parentWorld; screen says screenMatrix matches
    // toScreen as well. A new world matrix must clear screen, or the old placement would be drawn.
    bool world = false, screen = false;
    // Position (3), rotation (4) and scale (3), in that order.
    float local[10] = {};
    Mat4 parentWorld, worldMatrix, toScreen, screenMatrix;
  };
  // Mutable because nodeOf hands out const nodes, while the collecting pass still stores its
  // matrices here.
  mutable Placement placed;
};

// Per app (object ids restart with each), emptied when a scene unloads.
struct UINodeCache {
  std::unordered_map<const SceneObject*, UINode> nodes;
  std::uint64_t lookups = 0;
};

namespace {

// The returned reference survives later insertions, but a later call may empty the map. Callers
// that recurse into children must therefore not touch the node afterwards.
const UINode& nodeOf(UINodeCache& cache, const SceneObject& o) {
  // Objects come and go; now and then start afresh rather than keep dead entries.
  if (++cache.lookups % 65536 == 0 && cache.nodes.size() > 4096) cache.nodes.clear();
  const auto& comps = o.components();
  const Component* first = comps.empty() ? nullptr : comps.front().get();
  const Component* last = comps.empty() ? nullptr : comps.back().get();
  const std::uint64_t firstSeq = first ? first->creationSeq() : 0;
  const std::uint64_t lastSeq = last ? last->creationSeq() : 0;
  UINode& n = cache.nodes[&o];
  if (n.id == o.id() && n.count == comps.size() && n.first == first && n.last == last &&
      n.firstSeq == firstSeq && n.lastSeq == lastSeq)
    return n;
  n = UINode{};
  n.id = o.id();
  n.count = comps.size();
  n.first = first;
  n.last = last;
  n.firstSeq = firstSeq;
  n.lastSeq = lastSeq;
  // Each component is filed under the first kind it matches. For the rectangle, selectable and
  // mask the first one found wins; groups, graphics and layout groups keep all of theirs in
  // component order.
  for (auto& c : comps) {
    Component* p = c.get();
    if (auto* r = dynamic_cast<RectTransform*>(p)) {
      if (!n.rect) n.rect = r;
    } else if (auto* g = dynamic_cast<Graphic*>(p)) {
      n.graphics.push_back(g);
    } else if (auto* cg = dynamic_cast<CanvasGroup*>(p)) {
      n.groups.push_back(cg);
    } else if (auto* sel = dynamic_cast<Selectable*>(p)) {
      if (!n.selectable) n.selectable = sel;
    } else if (auto* m = dynamic_cast<RectMask2D*>(p)) {
      if (!n.mask) n.mask = m;
    } else if (auto* lg = dynamic_cast<LayoutGroup*>(p)) {
      n.layouts.push_back(lg);
    }
  }
  return n;
}

// Tests the component's own switch only, not whether its object is active: the tree walks skip
// inactive children themselves.
bool live(const Component* c) { return c && c->enabled() && !c->isDestroyed(); }

// Bit for bit: a matrix made again from the same bits is the same matrix.
template <class T>
bool same(const T& a, const T& b) {
  // 0 and -0 count as different here, which costs one needless rebuild but never keeps a stale
  // matrix.
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Works from the top down: an object's layout groups and its own rectangle are settled before its
// children, whose rectangles depend on it.
void layoutTree(UINodeCache& cache, SceneObject& o) {
  const UINode& n = nodeOf(cache, o);
  for (LayoutGroup* g : n.layouts)
    if (live(g)) g->apply();
  if (n.rect && !n.rect->isDestroyed()) n.rect->sync();
  for (int i = 0; i < o.childCount(); ++i) {
    SceneObject* c = o.child(i);
    if (c && !c->isDestroyed() && c->activeSelf()) layoutTree(cache, *c);
  }
}

}  // namespace

// ---------------------------------------------------------------- Canvas
Canvas::~Canvas() {
  // The app may already be gone when a canvas is destroyed. While it exists, the event system must
  // drop its raw pointer to this canvas.
  if (App::exists())
    if (auto* es = App::current().findSystem<EventSystem>()) es->remove(*this);
}

void Canvas::awake() { rectOf(object()); }

void Canvas::onEnable() {
  registerDrawable();
  EventSystem::get().add(*this);
}

void Canvas::onDisable() {
  unregisterDrawable();
  if (auto* es = App::current().findSystem<EventSystem>()) es->remove(*this);
}

void Canvas::onDestroy() { onDisable(); }

// The search starts at o itself and passes over disabled canvases, so a canvas further up can be
// the answer.
Canvas* Canvas::of(const SceneObject& o) {
  for (const SceneObject* p = &o; p; p = p->parent())
    if (auto* c = p->getComponent<Canvas>(); c && c->enabled()) return c;
  return nullptr;
}

void Canvas::fitToCamera() {
  Camera* cam = Camera::main();
  Transform& t = transform();
  const float ppu = cam ? cam->pixelsPerUnit() : kDefaultPixelsPerUnit;
  const Vec3 pos =
      cam ? cam->screenToWorldPoint({kDesignWidth * 0.5f, kDesignHeight * 0.5f, planeDistance_})
          : Vec3{0, 0, 0};
  const Quat rot = cam ? cam->transform().rotation() : Quat::identity();
  // Position, rotation and scale are written only when they differ, so a still camera leaves the
  // transform untouched.
  if (t.position() != pos) t.setPosition(pos);
  if (t.rotation() != rot) t.setRotation(rot);
  const Vec3 scale = Vec3::one() * (1.f / ppu);
  if (t.lossyScale() != scale) {
    // The wanted scale is a world scale, so the parent's is divided out. At 72 pixels per unit
    // under a parent scaled by 2, the local scale becomes 1/144.
    const Vec3 ps = t.parent() ? t.parent()->lossyScale() : Vec3::one();
    t.setLocalScale({scale.x / ps.x, scale.y / ps.y, scale.z / ps.z});
  }
  // Anchors and pivot are forced to the centre because the position set above is the centre of the
  // frame; another pivot would shift the whole interface.
  RectTransform& r = rectTransform();
  r.setAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
  r.setPivot({0.5f, 0.5f});
  r.setSizeDelta({float(kDesignWidth), float(kDesignHeight)});
}

void Canvas::updateLayout() {
  if (mode_ == CanvasMode::Screen) fitToCamera();
  layoutTree(EventSystem::get().nodes(), object());
}

void Canvas::forceUpdateCanvases() {
  if (auto* es = App::current().findSystem<EventSystem>())
    for (Canvas* c : es->canvases()) c->updateLayout();
}

Mat4 Canvas::canvasToScreen() const {
  if (mode_ == CanvasMode::Screen) {
    // Canvas pixels are screen points, measured from the centre of the frame.
    return translation({kDesignWidth * 0.5f, kDesignHeight * 0.5f, 0}) *
           uiWorldToLocal(transform());
  }
  // Builds the matrix by projecting the world origin and one unit along each axis; the differences
  // become the columns. This is exact for an orthographic camera. Screen depth is dropped, as only
  // x and y are used for placing and hit tests.
  Mat4 m;
  if (Camera* cam = Camera::main()) {
    const Vec3 o = cam->worldToScreenPoint({0, 0, 0});
    const Vec3 x = cam->worldToScreenPoint({1, 0, 0}) - o;
    const Vec3 y = cam->worldToScreenPoint({0, 1, 0}) - o;
    const Vec3 z = cam->worldToScreenPoint({0, 0, 1}) - o;
    m.m[0] = x.x, m.m[1] = x.y, m.m[2] = 0;
    m.m[4] = y.x, m.m[5] = y.y, m.m[6] = 0;
    m.m[8] = z.x, m.m[9] = z.y, m.m[10] = 1;
    m.m[12] = o.x, m.m[13] = o.y, m.m[14] = 0;
  } else {
    m.m[0] = m.m[5] = kDefaultPixelsPerUnit;
    m.m[12] = kDesignWidth * 0.5f;
    m.m[13] = kDesignHeight * 0.5f;
  }
  return m;
}

Mat4 Canvas::localToScreen(const Transform& t) const {
  return canvasToScreen() * t.localToWorldMatrix();
}

float Canvas::rasterScale() const {
  // The smaller ratio is the one at which the whole design frame fits: a 2560 x 1080 output
  // against 1280 x 720 gives min(2, 1.5) = 1.5.
  float output = 1;
  if (auto* rs = App::current().findSystem<RenderSystem>())
    if (SDL_Renderer* r = rs->sdlRenderer()) {
      int w = 0, h = 0;
      if (SDL_GetRendererOutputSize(r, &w, &h) == 0 && w > 0 && h > 0)
        output = std::min(float(w) / kDesignWidth, float(h) / kDesignHeight);
    }
  const float s = localToScreen(transform()).unitLength() * output;
  // A canvas scaled to almost nothing reports 1, so painters never get a raster scale of zero.
  return s > 1e-4f ? s : 1.f;
}

// Walks the tree depth first, emitting an object's graphics before its children's, which gives
// back-to-front order. Both lists are rebuilt from empty, and a UIItem's clip index has meaning
// only with the clips filled by the same call.
void Canvas::collect(std::vector<UIItem>& out, std::vector<Rect>& clips) {
  out.clear();
  clips.clear();
  const Mat4 toScreen = canvasToScreen();
  // Passed by value down the walk, so what an object changes reaches its descendants but not its
  // siblings.
  struct State {
    Mat4 post;  // the pressed looks of buttons above
    bool scaled = false;
    float alpha = 1;
    bool blocks = true;
    int clip = -1;
  };
  // A selectable's tint is added before its own object's graphics are emitted, so it applies to a
  // target on the same object or drawn later. If several selectables name one graphic, the last
  // one visited wins.
  std::vector<std::pair<const Graphic*, Color>> tints;
  UINodeCache& cache = EventSystem::get().nodes();
  // Matrices are built down the tree (parent's world x own local), not from the root for each.
  auto visit = [&](auto& self, SceneObject& o, State st, const Mat4& parentWorld) -> void {
    const UINode& node = nodeOf(cache, o);
    for (CanvasGroup* g : node.groups) {
      if (!live(g)) continue;
      // Nested groups multiply: 0.5 inside 0.5 shows at 0.25. A group that ignores its parents
      // starts afresh from its own alpha and blocking instead.
      if (g->ignoreParentGroups()) {
        st.alpha = g->alpha();
        st.blocks = g->blocksRaycasts();
      } else {
        st.alpha *= g->alpha();
        st.blocks = st.blocks && g->blocksRaycasts();
      }
    }
    // raycast() comes here without updateLayout(), so the rectangle is brought up to date before
    // its transform is read.
    if (live(node.rect)) node.rect->sync();
    const Transform& t = o.transform();
    const Vec3 lp = t.localPosition(), ls = t.localScale();
    const Quat lr = t.localRotation();
    const float local[10] = {lp.x, lp.y, lp.z, lr.x, lr.y, lr.z, lr.w, ls.x, ls.y, ls.z};
    UINode::Placement& pl = node.placed;
    // A moved parent changes parentWorld for its children, so the rebuild spreads down by itself
    // and untouched branches keep their matrices.
    if (!pl.world || !same(pl.local, local) || !same(pl.parentWorld, parentWorld)) {
      std::memcpy(pl.local, local, sizeof local);
      pl.parentWorld = parentWorld;
      pl.worldMatrix = parentWorld * Mat4::trs(lp, lr, ls);
      pl.world = true;
      pl.screen = false;
    }
    // A copy, not a reference: it is still needed while the children are visited, and their nodeOf
    // calls may empty the cache that holds the original.
    const Mat4 world = pl.worldMatrix;
    Selectable* sel = node.selectable;
    if (sel && !sel->isActiveAndEnabled()) sel = nullptr;
    if (sel)
      if (Graphic* g = sel->targetGraphic()) tints.emplace_back(g, sel->currentTint());
    const bool masks = live(node.mask) && node.rect;
    const bool scales = sel && sel->visualScale() != 1.f;
    // An object that draws nothing, clips nothing and scales nothing needs no screen matrix
    // of its own: its children build theirs from its world matrix.
    if (masks || scales || !node.graphics.empty()) {
      // Kept apart from the world matrix so that a camera move over a world canvas redoes only
      // this product.
      if (!pl.screen || !same(pl.toScreen, toScreen)) {
        pl.toScreen = toScreen;
        pl.screenMatrix = toScreen * world;
        pl.screen = true;
      }
      const Mat4 raw = pl.screenMatrix;
      if (scales) {
        // The pivot is the object's origin as already scaled by any pressed ancestor. The new
        // scale goes in front, so nested scales multiply: 0.9 inside 0.9 gives 0.81. It stays out
        // of the cached matrix, so a press animation does not invalidate the cache.
        const Vec2 pivot = (st.post * raw).multiplyPoint({0, 0, 0}).xy();
        st.post = scaleAbout(pivot, sel->visualScale()) * st.post;
        st.scaled = true;
      }
      const Mat4 m = st.scaled ? st.post * raw : raw;
      if (masks) {
        // Each clip is already cut by the enclosing one, so a single index stands for the whole
        // chain of masks. It is set before the graphics loop, so a mask clips its own object's
        // graphics too.
        Rect r = screenBox(m, node.rect->rect());
        if (st.clip >= 0) r = intersect(r, clips[static_cast<std::size_t>(st.clip)]);
        clips.push_back(r);
        st.clip = static_cast<int>(clips.size()) - 1;
      }
      for (Graphic* g : node.graphics) {
        if (!live(g)) continue;
        Color mul{1, 1, 1, st.alpha};
        for (auto& [tg, tint] : tints)
          if (tg == g) mul = {tint.r, tint.g, tint.b, tint.a * st.alpha};
        out.push_back({g, m, mul, st.clip, st.blocks});
      }
    }
    for (int i = 0; i < o.childCount(); ++i) {
      SceneObject* c = o.child(i);
      if (c && !c->isDestroyed() && c->activeSelf()) self(self, *c, st, world);
    }
  };
  if (!object().activeInHierarchy()) return;
  const Transform* parent = transform().parent();
  visit(visit, object(), State{}, parent ? parent->localToWorldMatrix() : Mat4{});
}

// Goes through the list from last to first, so the top-most graphic is tested first. The point is
// tested in the graphic's own space, which keeps rotated rectangles exact. Alpha plays no part: a
// fully transparent graphic still catches the pointer if it is a raycast target.
Graphic* Canvas::raycast(Vec2 screen) {
  collect(items_, clips_);
  for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
    if (!it->blocksRaycasts || !it->graphic->raycastTarget()) continue;
    if (it->clip >= 0 && !clips_[static_cast<std::size_t>(it->clip)].contains(screen)) continue;
    Vec2 local;
    if (!invert2d(it->toScreen, screen, local)) continue;
    if (it->graphic->rectTransform().rect().contains(local)) return it->graphic;
  }
  return nullptr;
}

DrawKey Canvas::drawKey() const {
  DrawKey k;
  k.layer =
      sortingLayer_ >= 0 && mode_ == CanvasMode::World ? sortingLayer_ : SortingLayers::id("UI");
  k.order = sortingOrder_;
  // Only world canvases get a camera depth; screen canvases sort by layer and order alone.
  if (mode_ == CanvasMode::World)
    if (Camera* cam = Camera::main()) k.depth = cam->worldToView(transform().position()).z;
  return k;
}

void Canvas::draw(DrawContext& dc) {
  updateLayout();
  collect(items_, clips_);
  const float raster = rasterScale();
  int clip = -1;
  for (const UIItem& it : items_) {
    // At most one clip is pushed at a time, since nested clips are already intersected. The old
    // one is popped before the new one is pushed, and the last is popped after the loop to keep
    // the pairs balanced.
    if (it.clip != clip) {
      if (clip >= 0) dc.popClip();
      clip = it.clip;
      if (clip >= 0) dc.pushClip(clips_[static_cast<std::size_t>(clip)]);
    }
    UIPaint p{dc, it.toScreen, it.multiply, raster};
    it.graphic->paint(p);
  }
  if (clip >= 0) dc.popClip();
}

// ---------------------------------------------------------------- EventSystem
EventSystem::EventSystem() : nodes_(std::make_unique<UINodeCache>()) {
  // The input asks the interface first at every press; the token keeps the question safe
  // once this system is gone.
  std::shared_ptr<bool> alive = alive_;
  Input::get().setInterfaceHitTest([this, alive](Vec2 screen) {
    if (!*alive) return false;
    // The input asks right after this system dispatched; when nothing could have moved since
    // (no handler ran, no hover changed), the answer is the one found then.
    if (frameHit_.valid && frameHit_.position == screen) {
      // The kept answer serves one question only; a second one at the same point casts afresh,
      // since something may have changed in between.
      frameHit_.valid = false;
      return frameHit_.graphic != nullptr;
    }
    frameHit_.valid = false;
    return raycast(screen) != nullptr;
  });
}

// The input keeps its callback after this system dies. The flag it shares turns later questions
// into "no hit" before the dead pointer is used.
EventSystem::~EventSystem() { *alive_ = false; }

UINodeCache& EventSystem::nodes() { return *nodes_; }

EventSystem& EventSystem::get() { return App::current().system<EventSystem>(); }

void EventSystem::add(Canvas& c) {
  // Adding a canvas twice keeps its place. One that was removed and added again gets a new number,
  // so it lands on top of others with the same sorting order.
  if (std::find(canvases_.begin(), canvases_.end(), &c) != canvases_.end()) return;
  c.seq_ = nextSeq_++;
  canvases_.push_back(&c);
}

void EventSystem::remove(Canvas& c) {
  canvases_.erase(std::remove(canvases_.begin(), canvases_.end(), &c), canvases_.end());
}

// Returns a sorted copy, so callers can loop over it while canvases register or leave. Sorting
// orders 0, 5, 0 registered in that order come out as first, third, second.
std::vector<Canvas*> EventSystem::canvases() {
  std::vector<Canvas*> out = canvases_;
  std::stable_sort(out.begin(), out.end(), [](const Canvas* a, const Canvas* b) {
    if (a->sortingOrder() != b->sortingOrder()) return a->sortingOrder() < b->sortingOrder();
    return a->registrationSeq() < b->registrationSeq();
  });
  return out;
}

Graphic* EventSystem::raycast(Vec2 screen) {
  auto list = canvases();
  for (auto it = list.rbegin(); it != list.rend(); ++it)
    if (Graphic* g = (*it)->raycast(screen)) return g;
  return nullptr;
}

void EventSystem::dispatchInput() {
  frameHit_.valid = false;
  // Layout runs before the pointer is handled, so hits are tested against this frame's positions.
  for (Canvas* c : canvases()) c->updateLayout();
  processPointer();
}

// Drops the press, drag and hover without calling any handler. The cache must go too, since it
// holds raw pointers to the scene's components.
void EventSystem::sceneWillUnload() {
  nodes_->nodes.clear();
  pressed_.reset();
  dragged_.reset();
  hovered_.reset();
  havePress_ = dragging_ = eligibleForClick_ = false;
  frameHit_.valid = false;
}

// Hover belongs to the nearest active selectable above the hit, so pointing at a label inside a
// button hovers the button. A touch has no hover and clears whatever was hovered before.
void EventSystem::updateHover(SceneObject* hit, bool touch) {
  Selectable* now = nullptr;
  if (!touch)
    for (SceneObject* o = hit; o && !now; o = o->parent())
      if (auto* s = o->getComponent<Selectable>(); s && s->isActiveAndEnabled()) now = s;
  Selectable* before = hovered_.get();
  if (before == now) return;
  if (before) before->setHovered(false);
  if (now) now->setHovered(true);
  hovered_ = now;
}

void EventSystem::cancelPointer() {
  PointerEvent e;
  e.position = lastPosition_;
  e.pressPosition = pressPosition_;
  releasePointer(e, false);
}

// Calls run in the order up, click, end of drag. State is cleared only afterwards, so
// pressedObject() and dragging() still describe this press inside the handlers.
void EventSystem::releasePointer(PointerEvent& e, bool click) {
  if (SceneObject* p = pressed_.get()) {
    execute<PointerUpHandler>(p, [&](PointerUpHandler& h) { h.pointerUp(e); });
    if (click) execute<PointerClickHandler>(p, [&](PointerClickHandler& h) { h.pointerClick(e); });
  }
  if (dragging_)
    if (SceneObject* d = dragged_.get())
      execute<DragHandler>(d, [&](DragHandler& h) { h.endDrag(e); });
  pressed_.reset();
  dragged_.reset();
  havePress_ = dragging_ = eligibleForClick_ = false;
}

void EventSystem::processPointer() {
  const Vec2 pos = Input::mousePosition();
  const bool down = Input::getMouseButtonDown(0);
  const bool up = Input::getMouseButtonUp(0);
  const bool touch = Input::pointerIsTouch();
  Graphic* g = raycast(pos);
  SceneObject* hit = g ? &g->object() : nullptr;
  const Selectable* hoverBefore = hovered_.get();
  updateHover(hit, touch);
  // Kept for the input's hit test only while no handler runs below and the hover stood still.
  frameHit_ = {g, pos, !down && !up && hovered_.get() == hoverBefore};

  PointerEvent e;
  e.position = pos;
  e.delta = pos - lastPosition_;
  e.hit = hit;
  e.touch = touch;
  // Stored before any handler runs, so a cancelPointer() call from inside one reports this frame's
  // position.
  lastPosition_ = pos;

  if (down) {
    // A press still held here never saw its release; its object gets pointerUp before the new
    // press takes over.
    if (havePress_) cancelPointer();
    pressPosition_ = pos;
    e.pressPosition = pos;
    e.eligibleForClick = true;
    // A down handler takes the press first; only when there is none from the hit upwards does the
    // nearest click handler hold it.
    SceneObject* target = findHandler<PointerDownHandler>(hit);
    if (target) {
      e.pressed = target;
      execute<PointerDownHandler>(target, [&](PointerDownHandler& h) { h.pointerDown(e); });
    } else {
      target = findHandler<PointerClickHandler>(hit);
    }
    pressed_ = target;
    e.pressed = target;
    // Looked up separately from the press, so a button inside a scroll view can hold the press
    // while the scroll view waits for a drag.
    SceneObject* dragTarget = findHandler<DragHandler>(hit);
    dragged_ = dragTarget;
    if (dragTarget)
      execute<DragHandler>(dragTarget, [&](DragHandler& h) { h.initializePotentialDrag(e); });
    // Read after initializePotentialDrag, where a handler may change the flag in the event.
    useDragThreshold_ = e.useDragThreshold;
    havePress_ = true;
    dragging_ = false;
    eligibleForClick_ = true;
  }
  if (!havePress_) return;
  e.pressPosition = pressPosition_;
  e.pressed = pressed_.get();
  e.eligibleForClick = eligibleForClick_;

  if (SceneObject* d = dragged_.get()) {
    // Straight-line distance from the press point, not the path travelled: with a threshold of 10,
    // an offset of (6, 8) starts the drag. Without the threshold any movement does.
    const float moved = (pos - pressPosition_).length();
    if (!dragging_ && (useDragThreshold_ ? moved >= kDragThreshold : moved > 0)) {
      dragging_ = true;
      e.dragging = true;
      frameHit_.valid = false;
      execute<DragHandler>(d, [&](DragHandler& h) { h.beginDrag(e); });
      // The press belongs to the drag now: release it without a click.
      if (SceneObject* p = pressed_.get(); p && p != d) {
        // An object that is both pressed and dragged skips this and gets its pointerUp at the real
        // release. The click is lost in either case.
        execute<PointerUpHandler>(p, [&](PointerUpHandler& h) { h.pointerUp(e); });
        pressed_.reset();
        e.pressed = nullptr;
      }
      eligibleForClick_ = false;
      e.eligibleForClick = false;
    }
    // Can follow beginDrag in the same frame. The delta covers this frame's movement only, so the
    // distance since the press has to be taken from pressPosition.
    if (dragging_ && (e.delta.x != 0 || e.delta.y != 0)) {
      e.dragging = true;
      frameHit_.valid = false;
      execute<DragHandler>(d, [&](DragHandler& h) { h.drag(e); });
    }
  }

  if (up) {
    // A click needs the release to resolve to the same object that took the press. Pressing a
    // button's label and releasing over its icon still counts; releasing elsewhere, or after a
    // drag began, gives only pointerUp.
    SceneObject* p = pressed_.get();
    releasePointer(e, p && eligibleForClick_ && findHandler<PointerClickHandler>(hit) == p);
  }
}

// ---------------------------------------------------------------- helpers
bool screenPointToLocal(const RectTransform& rt, Vec2 screen, Vec2& local) {
  const Canvas* c = Canvas::of(rt.object());
  if (!c) return false;
  return invert2d(c->localToScreen(rt.transform()), screen, local);
}

}  // namespace p8
