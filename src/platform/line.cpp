/*
 * Turns a list of points into triangles on the screen: draw projects each point, measures the
 * running length, then widens the path into pairs of vertices. worldPoint applies the world or
 * local choice for bounds, the depth test and drawing alike, so these agree on where the line is.
 * The vertex and index lists are members that draw clears and refills; the order in which strip
 * appends to them is the order in which the bands are submitted.
 */
#include "platform/line.h"

#include <cmath>

#include "platform/camera.h"

namespace p8 {

// An index outside the range gives the zero vector, with no log line.
Vec3 LineDrawer::getPosition(int i) const {
  return i >= 0 && i < positionCount() ? points_[std::size_t(i)] : Vec3{};
}

void LineDrawer::setPosition(int i, Vec3 p) {
  if (i < 0 || i >= positionCount()) {
    SDL_Log("line '%s': point %d out of range (%d points)", object().name().c_str(), i,
            positionCount());
    return;
  }
  points_[std::size_t(i)] = p;
}

// There is no range check here, so the caller must pass 0 <= i < positionCount().
Vec3 LineDrawer::worldPoint(int i) const {
  const Vec3 p = points_[std::size_t(i)];
  return worldSpace_ ? p : transform().transformPoint(p);
}

Bounds LineDrawer::bounds() const {
  if (points_.empty()) return {transform().position(), {}};
  Vec3 lo = worldPoint(0), hi = lo;
  for (int i = 1; i < positionCount(); ++i) {
    lo = Vec3::min(lo, worldPoint(i));
    hi = Vec3::max(hi, worldPoint(i));
  }
  const float w = std::max(startWidth_, endWidth_) * 0.5f;
  return Bounds::fromMinMax(lo - Vec3{w, w, 0}, hi + Vec3{w, w, 0});
}

void LineDrawer::draw(DrawContext& dc) {
  Camera* cam = dc.camera();
  const int n = positionCount();
  if (!cam || n < 2) return;
  // The first point decides for the whole line.
  if (!inDepthRange(*cam, worldPoint(0))) return;
  const Material* m = material_.get();
  const Color mc = m ? m->color : Color{1, 1, 1, 1};
  Texture* tex = m && m->mainTexture ? m->mainTexture.get() : nullptr;
  const Blend blend = m && m->shader == ShaderKind::Additive ? Blend::Additive : Blend::Alpha;
  const float ppu = dc.pixelsPerUnit();

  std::vector<Vec2> pts;
  pts.reserve(std::size_t(n) + 1);
  for (int i = 0; i < n; ++i) pts.push_back(dc.worldToScreen(worldPoint(i)));
  // The closing point repeats the first, so a ring of 4 points has 5 entries and pts[count - 2] is
  // its last distinct point.
  if (loop_) pts.push_back(pts.front());
  const int count = int(pts.size());
  float total = 0;
  std::vector<float> along(std::size_t(count), 0.f);
  for (int i = 1; i < count; ++i) {
    total += (pts[std::size_t(i)] - pts[std::size_t(i - 1)]).length();
    along[std::size_t(i)] = total;
  }
  // total divides the running length below, so points that all fall on one spot must stop here.
  if (total < 1e-4f) return;

  // A strip with mitred joins (limited, so sharp turns do not spike). An outline is two bands
  // along the strip's edges, drawn first: the line's own pixels keep the line's colour.
  verts_.clear();
  idx_.clear();
  // The band from `from` to `to` half-widths across the strip, plus `out` outline widths.
  auto strip = [&](float from, float to, float fromOut, float toOut, const Color* tint) {
    const int first = int(verts_.size());
    for (int i = 0; i < count; ++i) {
      const Vec2 p = pts[std::size_t(i)];
      Vec2 dPrev = i > 0 ? (p - pts[std::size_t(i - 1)]).normalized() : Vec2{};
      Vec2 dNext = i + 1 < count ? (pts[std::size_t(i + 1)] - p).normalized() : Vec2{};
      // Both copies of a ring's first point get the same two neighbours, hence the same mitre, and
      // the seam closes without a notch.
      if (loop_ && i == 0) dPrev = (p - pts[std::size_t(count - 2)]).normalized();
      if (loop_ && i == count - 1) dNext = (pts[1] - p).normalized();
      Vec2 dir = (dPrev + dNext).normalized();
      // When the path doubles back, the two directions cancel and one segment's own direction has
      // to serve.
      if (dir.sqrLength() < 1e-8f) dir = dNext.sqrLength() > 0 ? dNext : dPrev;
      const Vec2 normal{-dir.y, dir.x};
      const Vec2 segNormal =
          dNext.sqrLength() > 0 ? Vec2{-dNext.y, dNext.x} : Vec2{-dPrev.y, dPrev.x};
      // This is the cosine of half the turn; dividing by it keeps the edges parallel at full
      // width. A 90 degree turn gives 0.707, so the corner reaches 1.41 times as far; the floor of
      // 0.3 stops that at 3.33 times.
      const float cosHalf = std::max(0.3f, std::fabs(Vec2::dot(normal, segNormal)));
      const float t = along[std::size_t(i)] / total;
      const float half = 0.5f * lerp(startWidth_, endWidth_, t) * ppu / cosHalf;
      const float band = outlineWidth_ * ppu / cosHalf;
      const Color c = Color::lerp(startColor_, endColor_, t);
      const Color col = tint ? Color{tint->r, tint->g, tint->b, tint->a * c.a * mc.a}
                             : Color{c.r * mc.r, c.g * mc.g, c.b * mc.b, c.a * mc.a};
      verts_.push_back({p + normal * (from * half + fromOut * band), col, {t, 1}});
      verts_.push_back({p + normal * (to * half + toOut * band), col, {t, 0}});
    }
    // Point i owns vertices first + 2i and first + 2i + 1. With first = 0, segment 0 becomes
    // triangles 0, 2, 3 and 0, 3, 1.
    for (int i = 0; i + 1 < count; ++i) {
      const int a = first + i * 2;
      idx_.insert(idx_.end(), {a, a + 2, a + 3, a, a + 3, a + 1});
    }
  };
  // An additive line adds light: a dark band beside it would add nothing.
  if (outlineWidth_ > 0 && blend == Blend::Alpha) {
    strip(-1, -1, -1, 0, &outlineColor_);
    strip(1, 1, 0, 1, &outlineColor_);
  }
  strip(-1, 1, 0, 0, nullptr);
  dc.triangles(tex, verts_, idx_, blend);
}

}  // namespace p8
