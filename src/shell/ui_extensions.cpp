/*
 * Scrolling is worked out in the view's local space: world corners of the content and of the item
 * are brought there and boxed, the content's overhang gives the scrollable length, and the centre
 * offset divided by it becomes a change of normalised position. Each boxing overwrites the shared
 * corners array, so callers keep the returned Bounds instead.
 */
#include "shell/ui_extensions.h"

#include <algorithm>
#include <limits>

namespace p8 {

std::array<Vec3, 4> UIExtensions::corners{};

namespace {
// The scroll view's viewport, or its own rectangle when it has none.
RectTransform& viewOf(ScrollRect& s) { return s.viewRect(); }

// Content length hidden outside the view along an axis.
float hiddenLength(ScrollRect& s, int axis) {
  RectTransform& view = viewOf(s);
  const Rect r = view.rect();
  const Bounds viewBox = boundsOf({r.center().x, r.center().y, 0}, {r.w, r.h, 0});
  const Bounds contentBox =
      s.content() ? UIExtensions::TransformBoundsTo(s.content(), view.transform()) : Bounds{};
  return contentBox.size()[axis] - viewBox.size()[axis];
}
}  // namespace

Bounds UIExtensions::TransformBoundsTo(const RectTransform* source, const Transform& target) {
  if (!source) return Bounds{};
  source->getWorldCorners(corners.data());
  const Mat4 m = uiWorldToLocal(target);
  // Inverted extremes let the first corner set both lo and hi.
  constexpr float big = std::numeric_limits<float>::max();
  Vec3 lo{big, big, big}, hi{-big, -big, -big};
  for (const Vec3& c : corners) {
    const Vec3 v = m.multiplyPoint(c);
    lo = Vec3::min(lo, v);
    hi = Vec3::max(hi, v);
  }
  Bounds b = boundsOf(lo, Vec3::zero());
  encapsulate(b, hi);
  return b;
}

float UIExtensions::NormalizeScrollDistance(ScrollRect& scrollView, int axis, float distance) {
  if (axis < 0 || axis > 2) return 0;
  const float hidden = hiddenLength(scrollView, axis);
  // Written as a negation so that a NaN length also gives 0.
  if (!(hidden > 0)) return 0;
  return distance / hidden;
}

void UIExtensions::ScrollToCenter(ScrollRect* scrollView, RectTransform* target, ScrollAxis) {
  if (!scrollView || !target) return;
  // Nothing to scroll: the item already shows wherever it is.
  if (!(hiddenLength(*scrollView, 0) > 0)) return;
  RectTransform& view = viewOf(*scrollView);
  const float viewCentre = view.rect().center().x;
  const float targetCentre = TransformBoundsTo(target, view.transform()).center.x;
  const float offset = viewCentre - targetCentre;
  // An item right of centre has a negative offset, so subtracting moves the position up: with 600
  // hidden, an item 150 to the right turns 0.5 into 0.75.
  const float p =
      scrollView->horizontalNormalizedPosition() - NormalizeScrollDistance(*scrollView, 0, offset);
  scrollView->setHorizontalNormalizedPosition(std::clamp(p, 0.f, 1.f));
}

}  // namespace p8
