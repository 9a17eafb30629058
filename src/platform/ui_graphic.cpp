/*
 * Turns interface elements into draw calls on a DrawContext. The canvas hands an image a UIPaint.
 * The image multiplies its colour by the tint in it, fits its rectangle to the sprite's aspect if
 * asked, lays down the shadow and then takes one of the plain, nine-slice or filled routes.
 * Nine-slices, the shadow's included, go through drawSliced, which works in screen points, while
 * rectangles stay in the element's own space until UIPaint::screen converts them. Colour, group
 * alpha and materials live on the components and are read afresh at each paint, so setters need no
 * redraw call.
 */
#include "platform/ui_graphic.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/ui_canvas.h"
#include "platform/ui_sprites.h"

namespace p8 {

namespace {
Color mul(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// Texture coordinates of a point of a sprite's region, given as fractions from its
// bottom-left corner (v runs from the image's top, as the drawing module expects).
Vec2 spriteUv(const Sprite* s, Vec2 n) {
  // Without a usable texture the fraction goes back unchanged, which also keeps the divisions
  // below away from zero.
  if (!s || !s->texture || s->texture->width() <= 0 || s->texture->height() <= 0) return n;
  const SDL_Rect px = s->pixelRect();
  const float tw = static_cast<float>(s->texture->width());
  const float th = static_cast<float>(s->texture->height());
  // For a region at (10, 20) of 100 x 50 in a 200 x 100 texture, n = (0.5, 1) gives u = 60 / 200 =
  // 0.3 and v = 20 / 100 = 0.2, the middle of the region's top edge.
  return {(px.x + n.x * px.w) / tw, (px.y + (1.f - n.y) * px.h) / th};
}

// The mesh of a nine-slice: a grid over the slice edges xs, ys (screen) and their texture
// coordinates us, vs; `fine` cuts the columns further so a shine band can vary across them.
void slicedMesh(const float xs[4], const float ys[4], const float us[4], const float vs[4],
                Color col, bool fine, std::vector<Vertex>& v, std::vector<int>& idx) {
  std::vector<float> cx, cu;
  for (int i = 0; i < 3; ++i) {
    // Fine cutting gives 4 + 16 + 4 = 24 columns, so 25 vertices in each of the four rows;
    // otherwise 3 columns and 4 vertices. Each step adds just its left edge, so neighbouring
    // slices share one, and the last right edge is added after the loop.
    const int parts = fine ? (i == 1 ? 16 : 4) : 1;
    for (int k = 0; k < parts; ++k) {
      const float t = float(k) / float(parts);
      cx.push_back(lerp(xs[i], xs[i + 1], t));
      cu.push_back(lerp(us[i], us[i + 1], t));
    }
  }
  cx.push_back(xs[3]);
  cu.push_back(us[3]);
  const int cols = static_cast<int>(cx.size());
  v.clear();
  idx.clear();
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < cols; ++i) v.push_back({{cx[i], ys[j]}, col, {cu[i], vs[j]}});
  for (int j = 0; j < 3; ++j) {
    // Slices without height or width are left out of the indices but keep their vertices, because
    // the index arithmetic below counts on full rows. With 4 vertices per row, j = 1 and i = 2
    // give the corners 6, 7, 11 and 10.
    if (ys[j + 1] - ys[j] <= 0) continue;
    for (int i = 0; i + 1 < cols; ++i) {
      if (cx[i + 1] - cx[i] <= 0) continue;
      const int a = j * cols + i, b = a + 1, c = a + cols + 1, d = a + cols;
      idx.insert(idx.end(), {a, b, c, a, c, d});
    }
  }
}

// A nine-slice sprite stretched over a screen rectangle, its borders at `scale` screen points
// per sprite pixel (shrunk evenly when the rectangle is too small for them). The slice edges
// sit on whole screen points, so the pieces meet without hairline seams however the drawing
// module fills them. A shine material adds its sweeping band on the sprite's opaque parts.
void drawSliced(DrawContext& dc, const Sprite& s, Rect r, Color c, float scale, const Material* m) {
  Texture* tex = s.texture.get();
  if (!tex || r.w <= 0 || r.h <= 0) return;
  const SDL_Rect pr = s.pixelRect();
  const auto& b = s.border;  // left, bottom, right, top
  const float bw = float(b[0] + b[2]), bh = float(b[1] + b[3]);
  // Both limits act on the one scale, so corners keep their proportions. Borders of 30 + 30 at
  // scale 1 in a width of 40 bring it to 0.667, which leaves 20 for each side and no middle.
  if (bw > 0) scale = std::min(scale, r.w / bw);
  if (bh > 0) scale = std::min(scale, r.h / bh);
  float xs[4] = {r.x, r.x + b[0] * scale, r.x + r.w - b[2] * scale, r.x + r.w};
  float ys[4] = {r.y, r.y + b[1] * scale, r.y + r.h - b[3] * scale, r.y + r.h};
  for (int i = 0; i < 4; ++i) {
    xs[i] = std::round(xs[i]);
    ys[i] = std::round(ys[i]);
    // Keeps the edges in ascending order when float error in a shrunk slice would let the inner
    // ones cross; slices that end up empty are then skipped by slicedMesh.
    if (i > 0) xs[i] = std::max(xs[i], xs[i - 1]), ys[i] = std::max(ys[i], ys[i - 1]);
  }
  const float W = float(std::max(1, tex->width())), H = float(std::max(1, tex->height()));
  const float us[4] = {pr.x / W, (pr.x + b[0]) / W, (pr.x + pr.w - b[2]) / W, (pr.x + pr.w) / W};
  // v grows downwards in the texture while ys starts at the bottom edge, so this list runs from
  // the region's lowest row to its top one.
  const float vs[4] = {(pr.y + pr.h) / H, (pr.y + pr.h - b[1]) / H, (pr.y + b[3]) / H, pr.y / H};
  const Color col =
      m ? Color{c.r * m->color.r, c.g * m->color.g, c.b * m->color.b, c.a * m->color.a} : c;
  std::vector<Vertex> v;
  std::vector<int> idx;
  slicedMesh(xs, ys, us, vs, col, false, v, idx);
  if (idx.empty()) return;
  dc.triangles(tex, v, idx);
  if (!m || m->shader != ShaderKind::Shine) return;

  static const int locId = Shader::propertyToID("_ShineLocation");
  static const int widthId = Shader::propertyToID("_ShineWidth");
  const float loc = m->getFloat(locId, -1.f);
  const float w = std::max(0.02f, m->getFloat(widthId, 0.25f));
  const float skew = 0.35f;  // the band leans right going up, as on plain sprites
  // The band is just outside at both ends of the sweep. With w = 0.25, location 0 gives -0.6, so
  // at the top edge (t = 1) the band is centred on -0.25 and ends at 0; location 1 gives 1.25, so
  // at the bottom it begins at 1. A location of -1 lies far to the left and lights nothing.
  const float centre = -w - skew + loc * (1 + 2 * w + skew);
  slicedMesh(xs, ys, us, vs, col, true, v, idx);
  bool any = false;
  for (Vertex& vx : v) {
    const float sx = (vx.pos.x - r.x) / r.w, t = (vx.pos.y - r.y) / r.h;
    const float dist = std::fabs(sx - (centre + skew * t)) / w;
    // Brightness falls off with the square of the distance: halfway out it is 0.25 of the peak. It
    // is worked out per vertex and blended between them, which is why this pass needs the fine
    // columns.
    const float k = dist < 1 ? (1 - dist) * (1 - dist) : 0.f;
    any = any || k > 0;
    vx.color = {1, 1, 1, k * 0.85f * col.a};
  }
  if (any) dc.triangles(tex, v, idx, Blend::Additive);
}
}  // namespace

// ---------------------------------------------------------------- Graphic
Canvas* Graphic::canvas() const { return Canvas::of(object()); }

float Graphic::groupAlpha() const {
  float a = 1;
  for (const SceneObject* o = &object(); o; o = o->parent()) {
    bool stop = false;
    // A disabled group neither fades nor stops the walk. A group that ignores its parents still
    // applies its own alpha, and so do the others on the same object; the walk ends after them.
    // Alphas 0.5 here and 0.8 on the parent give 0.4, or 0.5 if the lower group ignores its
    // parents.
    for (CanvasGroup* g : o->getComponents<CanvasGroup>()) {
      if (!g->enabled()) continue;
      a *= g->alpha();
      stop = stop || g->ignoreParentGroups();
    }
    if (stop) break;
  }
  return a;
}

// For callers outside painting: paint() gets the groups' alpha through UIPaint::multiply, so using
// this colour there would apply it twice.
Color Graphic::drawnColor() const {
  Color c = color_;
  c.a *= groupAlpha();
  return c;
}

// ---------------------------------------------------------------- Image
SpriteRef uiLoadSprite(std::string_view name) {
  if (name.empty()) return nullptr;
  // The match is by exact spelling, capitals included. Names under "ui/" that are not in the list
  // go on to Sprite::load with their prefix intact.
  if (name.rfind("ui/", 0) == 0) {
    static const char* stock[] = {"Panel",  "Button", "Pill", "Inset", "Circle", "Knob",
                                  "Shadow", "Frame",  "Glow", "Star",  "Lock",   "Check"};
    for (const char* s : stock)
      if (name.substr(3) == s) return uiSprite(s);
  }
  return Sprite::load(name);
}

// An owned material is duplicated so that changes to one image's material don't show on its clone;
// a shared one stays shared until material() is called. Fields are listed by hand, so a new one
// must be added here or clones get its default.
Image::Image(const Image& o)
    : Clonable<Image, Graphic>(o),
      sprite_(o.sprite_),
      type_(o.type_),
      fillMethod_(o.fillMethod_),
      fillOrigin_(o.fillOrigin_),
      fillClockwise_(o.fillClockwise_),
      fillAmount_(o.fillAmount_),
      preserveAspect_(o.preserveAspect_),
      borderScale_(o.borderScale_),
      material_(o.material_ && o.ownMaterial_ ? o.material_->copy() : o.material_),
      ownMaterial_(o.ownMaterial_),
      shadowColor_(o.shadowColor_),
      shadowOffset_(o.shadowOffset_),
      shadowSpread_(o.shadowSpread_) {}

void Image::setSprite(std::string_view textureName) { sprite_ = uiLoadSprite(textureName); }

// Asking for the material is what detaches the image from a shared one: later changes to the
// shared material no longer reach it. Use sharedMaterial() to look without copying.
Material& Image::material() {
  if (!material_) {
    material_ = Material::create(ShaderKind::Sprite);
    ownMaterial_ = true;
  } else if (!ownMaterial_) {
    material_ = material_->copy();
    ownMaterial_ = true;
  }
  return *material_;
}

void Image::setNativeSize() {
  if (!sprite_) return;
  const SDL_Rect px = sprite_->pixelRect();
  const float k = kWorldCanvasPixelsPerUnit / std::max(1e-3f, sprite_->pixelsPerUnit);
  // This equals the final size when the anchors coincide; with stretched anchors the parent's
  // share is added on top of it.
  rectTransform().setSizeDelta({px.w * k, px.h * k});
}

Rect Image::drawnRect() const {
  Rect r = rectTransform().rect();
  if (!preserveAspect_ || !sprite_) return r;
  const SDL_Rect px = sprite_->pixelRect();
  if (px.w <= 0 || px.h <= 0 || r.w <= 0 || r.h <= 0) return r;
  const float spriteRatio = static_cast<float>(px.w) / static_cast<float>(px.h);
  const float rectRatio = r.w / r.h;
  const Vec2 pivot = rectTransform().pivot();
  // The spare room is split by the pivot, so the pivot point stays put. A square sprite in a 200 x
  // 100 rectangle becomes 100 wide and moves right by 50 with pivot 0.5, or by 0 with pivot 0.
  if (rectRatio > spriteRatio) {
    const float w = r.h * spriteRatio;
    r.x += (r.w - w) * pivot.x;
    r.w = w;
  } else {
    const float h = r.w / spriteRatio;
    r.y += (r.h - h) * pivot.y;
    r.h = h;
  }
  return r;
}

void Image::paint(UIPaint& p) {
  const Color c = mul(color_, p.multiply);
  if (c.a <= 0.f) return;
  const Rect r = drawnRect();
  if (r.w <= 0 || r.h <= 0) return;
  // Painted first so that it lies under the image. It takes the whole drawn rectangle, even for a
  // partly filled or empty Filled image.
  if (shadowColor_.a > 0) paintShadow(p, r, c.a);
  if (type_ == ImageType::Filled) {
    paintFilled(p, r, c);
    return;
  }
  const std::array<Vec2, 4> corners{p.screen({r.x, r.y, 0}), p.screen({r.x + r.w, r.y, 0}),
                                    p.screen({r.x + r.w, r.y + r.h, 0}),
                                    p.screen({r.x, r.y + r.h, 0})};
  if (!sprite_) {
    p.dc.quad(nullptr, corners, {0, 1}, {1, 0}, c);
    return;
  }
  const auto& b = sprite_->border;
  if (type_ == ImageType::Sliced && (b[0] || b[1] || b[2] || b[3])) {
    // Taking minima and maxima keeps the width and height positive when the transform mirrors the
    // element.
    float x0 = corners[0].x, x1 = corners[0].x, y0 = corners[0].y, y1 = corners[0].y;
    for (const Vec2& v : corners) {
      x0 = std::min(x0, v.x), x1 = std::max(x1, v.x);
      y0 = std::min(y0, v.y), y1 = std::max(y1, v.y);
    }
    const Rect sr{x0, y0, x1 - x0, y1 - y0};
    // Sprite pixels to screen points: through canvas pixels (100 per unit of the sprite's
    // density), then the element's own scale; corners shrink to fit a small rectangle.
    float scale = p.toScreen.unitLength() * kWorldCanvasPixelsPerUnit /
                  std::max(1e-3f, sprite_->pixelsPerUnit) * borderScale_;
    drawSliced(p.dc, *sprite_, sr, c, scale, material_.get());
    return;
  }
  p.dc.sprite(*sprite_, corners, c, material_.get());
}

void Image::paintShadow(UIPaint& p, Rect r, float alpha) {
  static SpriteRef shadow = uiSprite("Shadow");
  if (!shadow) return;
  // The stock shadow's shape starts 34 px inside its edge: grow the rectangle by that much.
  const float unit = p.toScreen.unitLength();
  const float grow = shadowSpread_;
  const Rect s{r.x - grow + shadowOffset_.x, r.y - grow + shadowOffset_.y, r.w + 2 * grow,
               r.h + 2 * grow};
  const Vec2 a = p.screen({s.x, s.y, 0}), b = p.screen({s.x + s.w, s.y + s.h, 0});
  const Rect sr{std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
  const Color c{shadowColor_.r, shadowColor_.g, shadowColor_.b, shadowColor_.a * alpha};
  // At this scale the 34 px inset covers exactly the margin added above, so the shadow's shape
  // starts at the image's own edge before the offset. With spread 17 and unit 2 the scale is 1,
  // and 34 points are 17 canvas pixels.
  drawSliced(p.dc, *shadow, sr, c, unit * grow / 34.f, nullptr);
}

void Image::paintFilled(UIPaint& p, Rect r, Color c) {
  const float f = fillAmount_;
  if (f <= 0.f) return;
  // A nine-slice sprite filled along an axis: the whole sliced shape, cut by a clip, so its
  // rounded ends keep their shape.
  if (sprite_ && fillMethod_ != FillMethod::Radial360) {
    const auto& b = sprite_->border;
    if (b[0] || b[1] || b[2] || b[3]) {
      // With width 200, amount 0.25 and origin 1, the clip is 50 wide and starts 150 from the
      // left, while the sprite is still laid out over the full 200.
      Rect part = r;
      if (fillMethod_ == FillMethod::Horizontal) {
        part.w = r.w * f;
        if (fillOrigin_ == 1) part.x = r.x + r.w - part.w;
      } else {
        part.h = r.h * f;
        if (fillOrigin_ == 1) part.y = r.y + r.h - part.h;
      }
      auto box = [&](Rect q) {
        const Vec2 a = p.screen({q.x, q.y, 0}), bb = p.screen({q.x + q.w, q.y + q.h, 0});
        return Rect{std::min(a.x, bb.x), std::min(a.y, bb.y), std::fabs(bb.x - a.x),
                    std::fabs(bb.y - a.y)};
      };
      const Rect whole = box(r);
      float scale = p.toScreen.unitLength() * kWorldCanvasPixelsPerUnit /
                    std::max(1e-3f, sprite_->pixelsPerUnit) * borderScale_;
      p.dc.pushClip(box(part));
      drawSliced(p.dc, *sprite_, whole, c, scale, material_.get());
      p.dc.popClip();
      return;
    }
  }
  Texture* tex = sprite_ ? sprite_->texture.get() : nullptr;
  std::vector<Vertex> v;
  std::vector<int> idx;
  // One fraction sets both the position and the texture point, so a partial fill uncovers the
  // picture instead of squeezing it.
  auto vert = [&](Vec2 n) {
    v.push_back({p.screen({r.x + n.x * r.w, r.y + n.y * r.h, 0}), c, spriteUv(sprite_.get(), n)});
    return static_cast<int>(v.size()) - 1;
  };
  auto quadN = [&](Vec2 n0, Vec2 n1) {
    const int a = vert(n0), b = vert({n1.x, n0.y}), cc = vert(n1), d = vert({n0.x, n1.y});
    idx.insert(idx.end(), {a, b, cc, a, cc, d});
  };
  switch (fillMethod_) {
    case FillMethod::Horizontal:
      if (fillOrigin_ == 1)
        quadN({1 - f, 0}, {1, 1});
      else
        quadN({0, 0}, {f, 1});
      break;
    case FillMethod::Vertical:
      if (fillOrigin_ == 1)
        quadN({0, 1 - f}, {1, 1});
      else
        quadN({0, 0}, {1, f});
      break;
    case FillMethod::Radial360: {
      // A fan from the centre over the swept part of the square, angles measured in the
      // image's own 0..1 square (so a wide image sweeps evenly over its corners).
      static const float starts[4] = {-kPi / 2, 0, kPi / 2, kPi};
      // setFillOrigin stores any number, so it is clamped here before it indexes the table.
      const float a0 = starts[std::clamp(fillOrigin_, 0, 3)];
      const float dir = fillClockwise_ ? -1.f : 1.f;
      const float sweep = f * 2 * kPi;
      auto edge = [](float a) {
        const float dx = std::cos(a), dy = std::sin(a);
        // Lengthens the direction until its larger part is 0.5, which puts the point on the
        // square's border: 45 degrees gives (1, 1). The larger part is at least about 0.7, so the
        // division is sound.
        const float t = 0.5f / std::max(std::fabs(dx), std::fabs(dy));
        return Vec2{0.5f + dx * t, 0.5f + dy * t};
      };
      std::vector<std::pair<float, Vec2>> pts;
      pts.push_back({0.f, edge(a0)});
      const Vec2 corners[4] = {{1, 1}, {0, 1}, {0, 0}, {1, 0}};
      const float cornerAngles[4] = {kPi / 4, 3 * kPi / 4, 5 * kPi / 4, 7 * kPi / 4};
      for (int i = 0; i < 4; ++i) {
        // Corners inside the sweep must become fan points, or a triangle would cut straight across
        // them. fmod keeps the sign, hence the added turn. From the top, clockwise, at amount 0.5,
        // the corner (1, 1) lies at pi/4 and (1, 0) at 3 pi/4, both below the sweep of pi; the
        // left corners come out at 5 pi/4 and 7 pi/4 and are dropped.
        float rel = std::fmod((cornerAngles[i] - a0) * dir, 2 * kPi);
        if (rel < 0) rel += 2 * kPi;
        if (rel > 0 && rel < sweep) pts.push_back({rel, corners[i]});
      }
      // The corners are tabled counter-clockwise from the upper right, so another origin or
      // direction meets them in a different order. The start point stays first, and the end is
      // added afterwards because its angle is the largest.
      std::sort(pts.begin() + 1, pts.end(),
                [](const auto& a, const auto& b) { return a.first < b.first; });
      pts.push_back({sweep, edge(a0 + dir * sweep)});
      const int centre = vert({0.5f, 0.5f});
      for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
        const int a = vert(pts[i].second), b = vert(pts[i + 1].second);
        idx.insert(idx.end(), {centre, a, b});
      }
      break;
    }
  }
  if (!idx.empty()) p.dc.triangles(tex, v, idx);
}

}  // namespace p8
