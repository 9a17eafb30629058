// The line drawer: a polyline through its points (two for a guide line, more for a ring),
// with a width in world units and a colour from its start and end colours times the
// material colour. Points are in world space, or in the object's local space when
// useWorldSpace is off. An outline, when set, is drawn under the line: a band of its own colour
// (its alpha times the line's) that far past each edge, so a line keeps its colour and still
// stands out on a ground of much the same colour.
#pragma once

#include <vector>

#include "platform/render.h"

namespace p8 {

class LineDrawer : public Clonable<LineDrawer, Drawer> {
 public:
  LineDrawer() { points_.resize(2); }

  int positionCount() const { return int(points_.size()); }
  void setPositionCount(int n) { points_.resize(std::size_t(n < 0 ? 0 : n)); }
  Vec3 getPosition(int i) const;
  void setPosition(int i, Vec3 p);  // out-of-range indices are logged and ignored
  void setPositions(std::vector<Vec3> pts) { points_ = std::move(pts); }
  bool useWorldSpace() const { return worldSpace_; }
  void setUseWorldSpace(bool on) { worldSpace_ = on; }
  bool loop() const { return loop_; }
  void setLoop(bool on) { loop_ = on; }

  float startWidth() const { return startWidth_; }
  float endWidth() const { return endWidth_; }
  void setWidth(float w) { startWidth_ = endWidth_ = w; }
  void setStartWidth(float w) { startWidth_ = w; }
  void setEndWidth(float w) { endWidth_ = w; }
  Color startColor() const { return startColor_; }
  Color endColor() const { return endColor_; }
  void setColor(Color c) { startColor_ = endColor_ = c; }
  void setStartColor(Color c) { startColor_ = c; }
  void setEndColor(Color c) { endColor_ = c; }
  // `width` world units on each side; 0 (the default) draws none.
  void setOutline(Color c, float width) {
    outlineColor_ = c;
    outlineWidth_ = width;
  }
  Color outlineColor() const { return outlineColor_; }
  float outlineWidth() const { return outlineWidth_; }

  Bounds bounds() const override;
  void draw(DrawContext& dc) override;

 private:
  Vec3 worldPoint(int i) const;
  std::vector<Vec3> points_;
  bool worldSpace_ = true;
  bool loop_ = false;
  float startWidth_ = 0.05f, endWidth_ = 0.05f;
  Color startColor_{1, 1, 1, 1}, endColor_{1, 1, 1, 1};
  Color outlineColor_{0, 0, 0, 1};
  float outlineWidth_ = 0;
  std::vector<Vertex> verts_;
  std::vector<int> idx_;
};

}  // namespace p8
