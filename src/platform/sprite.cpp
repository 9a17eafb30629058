/*
 * Turns a sprite's size, pivot and transform into four world corners, which bounds encloses in a
 * box and draw projects to the screen. Both use worldCorners, so the reported bounds follow the
 * drawn shape before clipping.
 */
#include "platform/sprite.h"

#include <algorithm>
#include <cmath>

#include "platform/camera.h"

namespace p8 {

Vec2 SpriteDrawer::size() const {
  // Both sides must be positive for the override to count; otherwise the sprite's own size is
  // used.
  if (size_.x > 0 && size_.y > 0) return size_;
  return sprite_ ? sprite_->size() : Vec2{0, 0};
}

std::array<Vec3, 4> SpriteDrawer::worldCorners() const {
  const Vec2 sz = size();
  const Vec2 pivot = sprite_ ? sprite_->pivot : Vec2{0.5f, 0.5f};
  // The pivot is the fraction of the size that lies on the local origin: width 4 with pivot 0.25
  // spans -1 to 3.
  const float x0 = -pivot.x * sz.x, x1 = (1 - pivot.x) * sz.x;
  const float y0 = -pivot.y * sz.y, y1 = (1 - pivot.y) * sz.y;
  const Mat4 m = transform().localToWorldMatrix();
  return {m.multiplyPoint({x0, y0, 0}), m.multiplyPoint({x1, y0, 0}), m.multiplyPoint({x1, y1, 0}),
          m.multiplyPoint({x0, y1, 0})};
}

Bounds SpriteDrawer::bounds() const {
  auto c = worldCorners();
  Vec3 lo = c[0], hi = c[0];
  for (const Vec3& p : c) lo = Vec3::min(lo, p), hi = Vec3::max(hi, p);
  return Bounds::fromMinMax(lo, hi);
}

void SpriteDrawer::draw(DrawContext& dc) {
  Camera* cam = dc.camera();
  if (!sprite_ || !cam || color_.a <= 0) return;
  if (!inDepthRange(*cam, transform().position())) return;
  auto c = worldCorners();
  std::array<Vec2, 4> s;
  for (int i = 0; i < 4; ++i) s[std::size_t(i)] = dc.worldToScreen(c[std::size_t(i)]);
  if (clip_) {
    // The window is projected at the sprite's own depth, whatever the box's z extent.
    const float z = transform().position().z;
    const Vec2 a = dc.worldToScreen({clip_->min().x, clip_->min().y, z});
    const Vec2 b = dc.worldToScreen({clip_->max().x, clip_->max().y, z});
    // Projection can reverse an axis, so the corner and size are taken without assuming which
    // point is smaller.
    dc.pushClip(
        {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)});
  }
  dc.sprite(*sprite_, s, color_, material_.get(), flipX_, flipY_);
  if (clip_) dc.popClip();
}

}  // namespace p8
