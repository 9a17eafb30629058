// Layout rectangles: where an interface element sits inside its parent's rectangle.
//
// A RectTransform drives the object's Transform. Its local position is the pivot's place in
// the parent's rectangle: anchorRef + anchoredPosition, where anchorRef is the point between
// the two anchors picked by the pivot. The element's size is the anchors' span of the parent
// size plus sizeDelta. Units are canvas pixels; a canvas scales them into world units (see
// ui_canvas.h, 100 canvas pixels to one world unit), so a widget's world position means the
// same as any scene object's.
//
// A new element starts at anchored position (0, 0); a copy (instantiate) keeps the local
// position it was given. The anchored position is the stored truth: when the parent's size, the
// anchors or the pivot change, the local position follows so the anchored position is kept. Moving
// the Transform directly (a tween of the world x, say) changes the anchored position accordingly.
#pragma once

#include <cstdint>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/render.h"

namespace p8 {

// Rect (x, y, w, h from the lower-left corner, y up) and Bounds (centre and extents) are the
// drawing module's; a layout rectangle's Rect is in canvas pixels of its own space.

// The box with this centre and size.
inline Bounds boundsOf(Vec3 center, Vec3 size) { return {center, size * 0.5f}; }
inline bool sameBounds(const Bounds& a, const Bounds& b) {
  return a.center == b.center && a.extents == b.extents;
}
// Grows the box so that it contains p.
inline void encapsulate(Bounds& b, Vec3 p) {
  b = Bounds::fromMinMax(Vec3::min(b.min(), p), Vec3::max(b.max(), p));
}

// Where something sits inside a rectangle: text alignment, a layout group's children.
enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight,
};
// Fractions 0..1 from the left and from the bottom.
inline Vec2 anchorFraction(TextAnchor a) {
  const int i = static_cast<int>(a);
  return {(i % 3) * 0.5f, 1.f - (i / 3) * 0.5f};
}

class RectTransform : public Clonable<RectTransform> {
 public:
  RectTransform() = default;
  RectTransform(const RectTransform& o);

  Vec2 anchorMin() const { return anchorMin_; }
  Vec2 anchorMax() const { return anchorMax_; }
  Vec2 pivot() const { return pivot_; }
  Vec2 sizeDelta() const { return sizeDelta_; }
  Vec2 anchoredPosition() const;
  void setAnchorMin(Vec2 a);
  void setAnchorMax(Vec2 a);
  void setAnchors(Vec2 min, Vec2 max);
  void setPivot(Vec2 p);
  void setSizeDelta(Vec2 s);
  void setAnchoredPosition(Vec2 p);
  void setAnchoredX(float x) { setAnchoredPosition({x, anchoredPosition().y}); }
  void setAnchoredY(float y) { setAnchoredPosition({anchoredPosition().x, y}); }

  // Helpers for building scenes.
  // Anchored at one point of the parent (0..1 each way), the pivot there too, a fixed size.
  void place(Vec2 anchor, Vec2 size, Vec2 anchoredPosition = {});
  // Stretched over the parent with insets (left, bottom, right, top) in canvas pixels.
  void stretch(float left = 0, float bottom = 0, float right = 0, float top = 0);
  // Sets the size along one axis (0 = x, 1 = y) whatever the anchors' span.
  void setSizeWithCurrentAnchors(int axis, float size);

  // The element's size in canvas pixels.
  Vec2 size() const;
  // The rectangle in the element's own space, relative to the pivot.
  Rect rect() const;
  // World corners: lower-left, upper-left, upper-right, lower-right.
  void getWorldCorners(Vec3 out[4]) const;
  // Local rectangle corners in the same order.
  void getLocalCorners(Vec3 out[4]) const;
  // Whether a world point, seen straight along z, falls inside the rectangle.
  bool containsWorldPoint(Vec3 world) const;

  // The parent's layout rectangle, or null when the parent is no layout element.
  RectTransform* parentRect() const;
  // Brings the local position up to date with the parent's rectangle.
  void sync() const;
  // sync() for this element and every layout element below it.
  void syncTree() const;
  // Bumped when size, anchors or pivot change (layout groups, text and images watch it).
  std::uint64_t layoutRevision() const { return layoutRevision_; }

  void awake() override { sync(); }

 private:
  Vec2 anchorRef() const;  // in the parent's local space
  void changed();          // re-lay out after a size, anchor or pivot change

  Vec2 anchorMin_{0.5f, 0.5f};
  Vec2 anchorMax_{0.5f, 0.5f};
  Vec2 pivot_{0.5f, 0.5f};
  Vec2 sizeDelta_{100, 100};
  // The anchor reference the Transform's local position is currently relative to.
  mutable Vec2 refUsed_;
  mutable std::uint64_t refParentId_ = 0;  // object id of that parent, 0 for none
  mutable bool refValid_ = false;
  // The tree and layout revisions the last sync saw: while neither moved, the anchor
  // reference is the one it left, and a sync has nothing to do.
  mutable std::uint64_t syncedTree_ = 0, syncedLayout_ = 0;
  // A new element starts at anchored position (0, 0); a copy keeps its copied local position.
  bool fresh_ = true;
  struct ParentCache {
    std::uint64_t id = 0;  // the parent object's id
    std::size_t count = 0;
    std::uint64_t lastSeq = 0;
    RectTransform* rect = nullptr;
  };
  mutable ParentCache parentCache_;
  std::uint64_t layoutRevision_ = 0;
};

// World to local space of a transform that stays usable when one axis is scaled to nothing
// (interface tweens scale to (1, 1, 0)): the flat axis is inverted as if unscaled, so x and y
// still map exactly. A transform flat in x or y maps everything to its origin.
Mat4 uiWorldToLocal(const Transform& t);

// The layout rectangle of an object, added when it has none.
RectTransform& rectOf(SceneObject& o);
// A new object with a layout rectangle under parent.
RectTransform& createRect(std::string name, SceneObject* parent);

}  // namespace p8
