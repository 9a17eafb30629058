// Horizontal centring of a scroll view on one of its items (the level map rests on the
// reached level with it), and the two helpers it is built from.
//
// Boxes are the engine's Bounds (centre and extents): boundsOf(centre, size) makes one and
// encapsulate(box, point) grows one to include a point (platform/ui_rect.h).
#pragma once

#include <array>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/ui_rect.h"
#include "platform/ui_widgets.h"

namespace p8 {

enum class ScrollAxis { Horizontal, Vertical };

struct UIExtensions {
  // Reused by every bounds computation; the interface runs on the main thread only.
  static std::array<Vec3, 4> corners;

  // Sets the horizontal normalised position, clamped to 0..1, so that target's centre lines up
  // with the centre of the view. Always works horizontally (the axis is accepted for the
  // callers' sake). Content no wider than the view, or a missing view or target, leaves the
  // position as it is.
  static void ScrollToCenter(ScrollRect* scrollView, RectTransform* target,
                             ScrollAxis axis = ScrollAxis::Horizontal);
  // The box in target's local space enclosing source's four world corners; all zero for no
  // source.
  static Bounds TransformBoundsTo(const RectTransform* source, const Transform& target);
  // distance as a fraction of the content length lying outside the view along axis (0 x,
  // 1 y, 2 z). 0 when nothing lies outside (content no longer than the view) or for another
  // axis, where the plain ratio would divide by zero or less.
  static float NormalizeScrollDistance(ScrollRect& scrollView, int axis, float distance);
};

}  // namespace p8
