/*
 * Draws the interface's stock sprites pixel by pixel and hands them out by name. uiSprite looks in
 * its cache, then lets make pick a shape whose shader paint runs over a new SDL surface; the
 * shaders mostly turn a signed distance (negative inside) into alpha through cover. The drawing is
 * made even when a PNG replaces it, since its size decides whether the drawn borders still apply.
 * Shader coordinates run down from the top-left corner, while borders are listed left, bottom,
 * right, top.
 */
#include "platform/ui_sprites.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>

#include "platform/resources.h"

namespace p8 {

namespace {

// A colour per pixel centre (x, y from the top-left, in pixels): straight (not premultiplied).
using Shader = std::function<Color(float x, float y)>;

// The caller owns the returned surface; null means SDL could not create it.
SDL_Surface* paint(int w, int h, const Shader& shade) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  if (!s) return nullptr;
  SDL_LockSurface(s);
  for (int y = 0; y < h; ++y) {
    // Rows are stepped by pitch, not w * 4, because SDL may pad them.
    auto* row = reinterpret_cast<std::uint8_t*>(s->pixels) + y * s->pitch;
    for (int x = 0; x < w; ++x) {
      Color c = shade(x + 0.5f, y + 0.5f);
      // Clamping before the conversion keeps a shader value outside 0..1 from wrapping the byte:
      // 1.2 becomes 255.
      auto b = [](float v) { return static_cast<std::uint8_t>(std::lround(clamp01(v) * 255.f)); };
      row[x * 4 + 0] = b(c.r);
      row[x * 4 + 1] = b(c.g);
      row[x * 4 + 2] = b(c.b);
      row[x * 4 + 3] = b(c.a);
    }
  }
  SDL_UnlockSurface(s);
  return s;
}

// Signed distance to a rounded rectangle [x0, x1] x [y0, y1] with corner radius r.
float roundedBox(float x, float y, float x0, float y0, float x1, float y1, float r) {
  const float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
  // The half extents shrink by r, and the final - r grows the box back with round corners. For
  // Panel hx is 31.5 - 24 = 7.5; at the right edge (63.5, 32) qx is 24, so the result is 24 + 0 -
  // 24 = 0.
  const float hx = (x1 - x0) * 0.5f - r, hy = (y1 - y0) * 0.5f - r;
  const float qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
  const float ox = std::max(qx, 0.f), oy = std::max(qy, 0.f);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.f) - r;
}

// Pixel coverage of a shape with signed distance d (one pixel of smoothing).
float cover(float d) { return clamp01(0.5f - d); }

// Projects the point onto the line from a to b and clamps t to the ends, which gives strokes round
// caps. The ends must differ, as their squared distance is the divisor.
float segmentDistance(float px, float py, float ax, float ay, float bx, float by) {
  const float vx = bx - ax, vy = by - ay, wx = px - ax, wy = py - ay;
  const float t = clamp01((wx * vx + wy * vy) / (vx * vx + vy * vy));
  const float dx = wx - vx * t, dy = wy - vy * t;
  return std::sqrt(dx * dx + dy * dy);
}

// Coverage of an arbitrary inside test by 4 x 4 samples.
float supersample(float x, float y, const std::function<bool(float, float)>& inside) {
  // The samples lie at -0.375, -0.125, 0.125 and 0.375 from the pixel centre each way, so the
  // result moves in steps of 1/16.
  int n = 0;
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i)
      if (inside(x - 0.5f + (i + 0.5f) / 4.f, y - 0.5f + (j + 0.5f) / 4.f)) ++n;
  return n / 16.f;
}

bool inStar(float x, float y, float cx, float cy, float outer, float inner) {
  // Point in the star polygon by the crossing rule.
  float px[10], py[10];
  // Corners alternate between the outer and inner radius, 36 degrees apart. The first angle,
  // -pi/2, points up because y grows downwards.
  for (int i = 0; i < 10; ++i) {
    const float a = -kPi / 2 + i * kPi / 5;
    const float r = (i % 2 == 0) ? outer : inner;
    px[i] = cx + r * std::cos(a);
    py[i] = cy + r * std::sin(a);
  }
  // Each edge j to i that crosses the point's row to its right flips the answer. Edges with both
  // ends on the same side of the row are skipped first, so the division never meets a zero height.
  bool in = false;
  for (int i = 0, j = 9; i < 10; j = i++)
    if ((py[i] > y) != (py[j] > y) && x < (px[j] - px[i]) * (y - py[i]) / (py[j] - py[i]) + px[i])
      in = !in;
  return in;
}

// Holds the surface as a raw pointer: whoever receives a Made has to free it or pass it on.
struct Made {
  SDL_Surface* surface = nullptr;
  std::array<int, 4> border{0, 0, 0, 0};  // left, bottom, right, top
};

// Names match exactly, including case; an unknown one falls through to a Made with a null surface.
Made make(std::string_view name) {
  const Color white{1, 1, 1, 1};
  if (name == "Panel") {
    return {paint(64, 64,
                  [](float x, float y) {
                    return Color{1, 1, 1, cover(roundedBox(x, y, 0.5f, 0.5f, 63.5f, 63.5f, 24))};
                  }),
            {28, 28, 28, 28}};
  }
  if (name == "Button") {
    // A face over a darker lip: the lip shows as a thick bottom edge, the face gets lighter
    // towards the top with a thin highlight just inside its upper rim.
    const float w = 80, h = 92, r = 26, lip = 8;
    return {paint(80, 92,
                  [=](float x, float y) {
                    const float body = roundedBox(x, y, 0.5f, 0.5f, w - 0.5f, h - 0.5f, r);
                    // The face ends 8 px above the body, and that uncovered strip is the lip.
                    const float face = roundedBox(x, y, 0.5f, 0.5f, w - 0.5f, h - 0.5f - lip, r);
                    const float a = cover(body);
                    const float f = cover(face);
                    const float t = clamp01(y / (h - lip));
                    float v = lerp(1.0f, 0.84f, t);
                    // A thin highlight just inside the upper rim, fading out down the sides.
                    const float rim = clamp01(1.f - std::fabs(face + 2.f) / 1.5f);
                    // Full down to y = 18.4 and gone at 41.4, so only the upper part of the rim
                    // lights up.
                    const float upper = clamp01((h * 0.45f - y) / (h * 0.25f));
                    v = lerp(v, 1.0f, rim * upper);
                    const float lipShade = 0.58f;
                    // Blending by the face's coverage smooths the line between face and lip; alpha
                    // comes from the body alone.
                    const float g = lerp(lipShade, v, f);
                    return Color{g, g, g, a};
                  }),
            {30, 38, 30, 30}};
  }
  if (name == "Pill") {
    return {paint(136, 136,
                  [](float x, float y) {
                    return Color{1, 1, 1, cover(roundedBox(x, y, 0.5f, 0.5f, 135.5f, 135.5f, 64))};
                  }),
            {64, 64, 64, 64}};
  }
  if (name == "Inset") {
    return {paint(136, 136,
                  [](float x, float y) {
                    const float d = roundedBox(x, y, 0.5f, 0.5f, 135.5f, 135.5f, 64);
                    // Darker along the upper inner edge: a well seen from above.
                    const float edge = clamp01(1.f + d / 10.f);
                    const float top = clamp01(1.f - y / 68.f);
                    // At most 0.35 + 0.08 = 0.43 darker at the top rim. The edge part ends 10 px
                    // inside the outline, and both parts vanish from y = 68 down.
                    const float g = 1.f - 0.35f * edge * top - 0.08f * top;
                    return Color{g, g, g, cover(d)};
                  }),
            {64, 64, 64, 64}};
  }
  if (name == "Circle") {
    return {paint(96, 96,
                  [](float x, float y) {
                    const float d = std::hypot(x - 48, y - 48) - 46;
                    return Color{1, 1, 1, cover(d)};
                  }),
            {0, 0, 0, 0}};
  }
  if (name == "Knob") {
    return {paint(96, 96,
                  [](float x, float y) {
                    // Disc lit from the upper left, with a soft contact shadow below it.
                    const float d = std::hypot(x - 48, y - 46) - 40;
                    // The shadow is the same disc moved 6 px down, so it shows mostly under the
                    // knob.
                    const float sd = std::hypot(x - 48, y - 52) - 40;
                    const float shadow = 0.35f * clamp01(1.f - sd / 7.f) * (sd > 0 ? 1.f : 1.f);
                    const float lx = (x - 38) / 40.f, ly = (y - 34) / 40.f;
                    float g = 1.f - 0.16f * clamp01(std::sqrt(lx * lx + ly * ly));
                    if (d > -3.f) g *= 0.86f;  // rim
                    const float a = cover(d);
                    // The disc over its shadow (shadow is black).
                    const float outA = a + shadow * (1 - a);
                    // The surface holds straight alpha, so the mixed colour is divided by the
                    // joint alpha. With a = 0.5 and shadow = 0.35, outA is 0.675 and outG about
                    // 0.74 g.
                    const float outG = outA > 0 ? g * a / outA : 0;
                    return Color{outG, outG, outG, outA};
                  }),
            {0, 0, 0, 0}};
  }
  if (name == "Shadow") {
    return {paint(128, 128,
                  [](float x, float y) {
                    const float d = roundedBox(x, y, 34, 34, 94, 94, 20);
                    // Gaussian falloff with a sigma of 11 px. The box stands 34 px from the image
                    // edge, where this has dropped to about 0.01, so no hard border shows.
                    const float a = d <= 0 ? 1.f : std::exp(-(d * d) / (2 * 11.f * 11.f));
                    return Color{0, 0, 0, 0.55f * a};
                  }),
            {52, 52, 52, 52}};
  }
  if (name == "Frame") {
    return {paint(64, 64,
                  [](float x, float y) {
                    const float d = roundedBox(x, y, 0.5f, 0.5f, 63.5f, 63.5f, 24);
                    // The second factor cuts out everything deeper than 5 px: d = -2.5 gives 1, d
                    // = -6 gives 0.
                    return Color{1, 1, 1, cover(d) * cover(-(d + 5.f))};
                  }),
            {28, 28, 28, 28}};
  }
  if (name == "Glow") {
    return {paint(128, 128,
                  [](float x, float y) {
                    const float r = std::hypot(x - 64, y - 64) / 64.f;
                    const float a = clamp01(1.f - r);
                    return Color{1, 1, 1, a * a};
                  }),
            {0, 0, 0, 0}};
  }
  if (name == "Star") {
    return {paint(128, 128,
                  [](float x, float y) {
                    // The centre sits below the middle because the star reaches 62 px up but only
                    // about 50 px down.
                    return Color{1, 1, 1, supersample(x, y, [](float u, float v) {
                                   return inStar(u, v, 64, 68, 62, 26);
                                 })};
                  }),
            {0, 0, 0, 0}};
  }
  if (name == "Lock") {
    return {paint(96, 96,
                  [](float x, float y) {
                    const float body = roundedBox(x, y, 18, 44, 78, 90, 9);
                    // The shackle: a ring around (48, 44) above the body, 8 px thick.
                    const float ring = std::fabs(std::hypot(x - 48, y - 40) - 20) - 5;
                    // Below y = 48 a large distance stands for outside, leaving only the ring's
                    // upper part; the legs, as wide as the ring (x 23..33 and 63..73), carry it
                    // into the body.
                    const float shackle = y < 48 ? ring : 1e3f;
                    const float legs = std::min(roundedBox(x, y, 23, 38, 33, 50, 1),
                                                roundedBox(x, y, 63, 38, 73, 50, 1));
                    const float keyhole = std::min(std::hypot(x - 48, y - 62) - 6,
                                                   roundedBox(x, y, 45, 62, 51, 78, 2));
                    float a = std::max({cover(body), cover(shackle), cover(legs)});
                    a *= 1.f - cover(keyhole) * cover(body + 2);
                    return Color{1, 1, 1, a};
                  }),
            {0, 0, 0, 0}};
  }
  if (name == "Check") {
    return {paint(96, 96,
                  [](float x, float y) {
                    // Both strokes share the point (40, 72), so the smaller distance joins them;
                    // subtracting 8 makes them 16 px wide.
                    const float d = std::min(segmentDistance(x, y, 18, 50, 40, 72),
                                             segmentDistance(x, y, 40, 72, 80, 26)) -
                                    8;
                    return Color{1, 1, 1, cover(d)};
                  }),
            {0, 0, 0, 0}};
  }
  (void)white;
  return {};
}

}  // namespace

// The transparent comparator lets find take the string_view without building a string.
SpriteRef uiSprite(std::string_view name) {
  static std::map<std::string, SpriteRef, std::less<>> cache;
  if (auto it = cache.find(name); it != cache.end()) return it->second;
  Made m = make(name);
  // Nothing is cached on this path, so asking again draws and logs again.
  if (!m.surface) {
    SDL_Log("uiSprite: no stock sprite '%.*s'", static_cast<int>(name.size()), name.data());
    return nullptr;
  }
  const std::string file = "ui/" + std::string(name);
  SpriteRef s;
  if (Resources::exists("textures/" + file + ".png")) {
    s = Sprite::load(file);
    // A file of another size keeps the border Sprite::load gave it, since the drawn border is
    // measured in the drawn image's pixels.
    if (s && s->texture && s->texture->width() == m.surface->w &&
        s->texture->height() == m.surface->h)
      s->border = m.border;
    SDL_FreeSurface(m.surface);
  } else {
    // The size is read before the surface is handed to the texture, after which this function no
    // longer touches or frees it.
    const int w = m.surface->w, h = m.surface->h;
    auto tex = Texture::fromSurface(m.surface, file);
    s = Sprite::region(std::move(tex), SDL_Rect{0, 0, w, h});
    s->name = file;
    s->border = m.border;
  }
  cache.emplace(std::string(name), s);
  return s;
}

}  // namespace p8
