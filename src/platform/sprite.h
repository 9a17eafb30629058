// The sprite drawer: shows a sprite in the world at its object's transform, tinted by a
// colour (alpha included), optionally mirrored, sorted by layer and order.
#pragma once

#include <optional>

#include "platform/render.h"

namespace p8 {

class SpriteDrawer : public Clonable<SpriteDrawer, Drawer> {
 public:
  SpriteDrawer() = default;
  explicit SpriteDrawer(SpriteRef s, Color c = {1, 1, 1, 1}) : sprite_(std::move(s)), color_(c) {}

  const SpriteRef& sprite() const { return sprite_; }
  void setSprite(SpriteRef s) { sprite_ = std::move(s); }
  Color color() const { return color_; }
  void setColor(Color c) { color_ = c; }
  float alpha() const { return color_.a; }
  void setAlpha(float a) { color_.a = a; }
  bool flipX() const { return flipX_; }
  void setFlipX(bool f) { flipX_ = f; }
  bool flipY() const { return flipY_; }
  void setFlipY(bool f) { flipY_ = f; }
  // When set, the sprite is stretched to this size in local units instead of its own.
  void setSize(Vec2 size) { size_ = size; }
  Vec2 size() const;
  // When set, only the part of the sprite inside this box's extent in the world's x-y plane
  // is drawn: a window the sprite slides behind (the power cue in its slot).
  void setClip(std::optional<Bounds> window) { clip_ = window; }
  const std::optional<Bounds>& clip() const { return clip_; }

  Bounds bounds() const override;
  void draw(DrawContext& dc) override;

 private:
  std::array<Vec3, 4> worldCorners() const;
  SpriteRef sprite_;
  Color color_{1, 1, 1, 1};
  bool flipX_ = false, flipY_ = false;
  Vec2 size_{0, 0};
  std::optional<Bounds> clip_;
};

}  // namespace p8
