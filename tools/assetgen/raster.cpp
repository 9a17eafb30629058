/*
 * Evaluates shapes, noise and pixel operations on the CPU and writes the result as PNG. Signed
 * distances become Mask coverage, masks are combined, shifted or blurred, and Canvas mixes
 * straight colours through them into premultiplied pixels. Working premultiplied lets sampling,
 * resizing and layering average pixels without tinting edges; savePng converts back to straight
 * alpha before writeAtomically stores the image. Masks used together, or with a canvas, must share
 * its size, because at() and pm() do no range check.
 */
#include "raster.h"

#include <SDL.h>
#include <SDL_image.h>

#include "output.h"

namespace p8::assetgen {

// --- Signed distances ------------------------------------------------------------------------

float sdCircle(Vec2 p, Vec2 c, float r) { return (p - c).length() - r; }

// half reaches the outer edge, rounding included. With half 10 by 10, radius 3 and a point 12
// right of the centre, qx is 5 and qy -7, so the result is 5 + 0 - 3 = 2 pixels outside. The min()
// term matters only when both are negative, where hypot gives 0.
float sdRoundBox(Vec2 p, Vec2 c, Vec2 half, float radius) {
  float qx = std::fabs(p.x - c.x) - half.x + radius;
  float qy = std::fabs(p.y - c.y) - half.y + radius;
  float outside = std::hypot(std::max(qx, 0.f), std::max(qy, 0.f));
  return outside + std::min(std::max(qx, qy), 0.f) - radius;
}

float sdSegment(Vec2 p, Vec2 a, Vec2 b) {
  Vec2 pa = p - a, ba = b - a;
  // The floor on the divisor makes a segment with a == b act as a single point instead of dividing
  // by zero.
  float h = clamp01(Vec2::dot(pa, ba) / std::max(Vec2::dot(ba, ba), 1e-9f));
  return (pa - ba * h).length();
}

float sdPolygon(Vec2 p, const std::vector<Vec2>& v) {
  const size_t n = v.size();
  if (n < 3) return 1e9f;
  float d = Vec2::dot(p - v[0], p - v[0]);
  float s = 1.f;
  for (size_t i = 0, j = n - 1; i < n; j = i, ++i) {
    Vec2 e = v[j] - v[i];
    Vec2 w = p - v[i];
    Vec2 b = w - e * clamp01(Vec2::dot(w, e) / std::max(Vec2::dot(e, e), 1e-9f));
    d = std::min(d, Vec2::dot(b, b));
    // An edge counts as crossed only when p.y lies between its ends, one end inclusive and the
    // other not, so a shared corner is not counted twice. Each crossing flips s; an odd number
    // leaves it negative, meaning inside, for either winding.
    bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
  }
  return s * std::sqrt(d);
}

std::vector<Vec2> starPoints(Vec2 c, float rOuter, float rInner, int points, float rotDeg) {
  std::vector<Vec2> v;
  for (int i = 0; i < points * 2; ++i) {
    // The -90 degrees puts the first point straight up, as y grows downward. Five points give ten
    // corners 36 degrees apart, the outer ones at even i.
    float ang = (rotDeg - 90.f) * kDeg2Rad + i * kPi / points;
    float r = (i % 2 == 0) ? rOuter : rInner;
    v.push_back({c.x + std::cos(ang) * r, c.y + std::sin(ang) * r});
  }
  return v;
}

std::vector<Vec2> regularPolygon(Vec2 c, float r, int sides, float rotDeg) {
  std::vector<Vec2> v;
  for (int i = 0; i < sides; ++i) {
    float ang = (rotDeg - 90.f) * kDeg2Rad + i * 2.f * kPi / sides;
    v.push_back({c.x + std::cos(ang) * r, c.y + std::sin(ang) * r});
  }
  return v;
}

// --- Noise -----------------------------------------------------------------------------------

uint32_t hash3(int x, int y, uint32_t seed) {
  uint32_t h = seed * 0x9E3779B1u ^ uint32_t(x) * 0x85EBCA77u ^ uint32_t(y) * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return h;
}

static int wrapIndex(int i, int period) {
  if (period <= 0) return i;
  // % keeps the sign of i: -1 with period 8 gives -1, which becomes 7.
  int m = i % period;
  return m < 0 ? m + period : m;
}

float valueNoise(float x, float y, uint32_t seed, int periodX, int periodY) {
  float fx = std::floor(x), fy = std::floor(y);
  int ix = int(fx), iy = int(fy);
  float tx = x - fx, ty = y - fy;
  tx = tx * tx * tx * (tx * (tx * 6 - 15) + 10);
  ty = ty * ty * ty * (ty * (ty * 6 - 15) + 10);
  // Both corners wrap separately: with period 4, cell 3 interpolates towards column 0, which
  // closes the tile.
  int x0 = wrapIndex(ix, periodX), x1 = wrapIndex(ix + 1, periodX);
  int y0 = wrapIndex(iy, periodY), y1 = wrapIndex(iy + 1, periodY);
  float a = hashf(x0, y0, seed), b = hashf(x1, y0, seed);
  float c = hashf(x0, y1, seed), d = hashf(x1, y1, seed);
  return lerp(lerp(a, b, tx), lerp(c, d, tx), ty);
}

float fbm(float x, float y, int octaves, uint32_t seed, int periodX, int periodY) {
  float sum = 0, amp = 0.5f, norm = 0;
  for (int o = 0; o < octaves; ++o) {
    sum += amp * valueNoise(x, y, seed + o * 7919u, periodX, periodY);
    norm += amp;
    x *= 2.f;
    y *= 2.f;
    // Periods double with the coordinates, so every octave repeats over the same span; a period of
    // 0 stays off.
    periodX *= 2;
    periodY *= 2;
    amp *= 0.5f;
  }
  // Two octaves weigh 0.5 + 0.25 = 0.75, and dividing by that restores 0..1. At least one octave
  // is required, or norm is zero.
  return sum / norm;
}

// --- Mask ------------------------------------------------------------------------------------

float Mask::atClamped(int x, int y) const {
  if (x < 0 || y < 0 || x >= w_ || y >= h_) return 0.f;
  return at(x, y);
}

float Mask::sample(float x, float y) const {
  // Pixel centres sit at +0.5, so x = 3.5 lands on column 3 with tx 0.
  x -= 0.5f;
  y -= 0.5f;
  int x0 = int(std::floor(x)), y0 = int(std::floor(y));
  float tx = x - x0, ty = y - y0;
  return lerp(lerp(atClamped(x0, y0), atClamped(x0 + 1, y0), tx),
              lerp(atClamped(x0, y0 + 1), atClamped(x0 + 1, y0 + 1), tx), ty);
}

// Running-sum box filter of width 2k + 1, so its cost per pixel does not grow with k. Pixels
// beyond the edge count as 0 while the divisor stays full, so shapes fade towards the border.
static void boxPass(std::vector<float>& data, int w, int h, int k, bool horizontal) {
  if (k <= 0) return;
  const int n = horizontal ? w : h, lines = horizontal ? h : w;
  std::vector<float> line(n), out(n);
  const float inv = 1.f / float(2 * k + 1);
  for (int l = 0; l < lines; ++l) {
    for (int i = 0; i < n; ++i)
      line[i] = horizontal ? data[size_t(l) * w + i] : data[size_t(i) * w + l];
    float sum = 0;
    for (int i = -k; i <= k; ++i) sum += (i >= 0 && i < n) ? line[i] : 0.f;
    for (int i = 0; i < n; ++i) {
      out[i] = sum * inv;
      // With k = 1, out[0] used columns -1..1; before moving on, the sum gains column 2 and would
      // lose column -1, which was never added.
      int add = i + k + 1, rem = i - k;
      if (add < n) sum += line[add];
      if (rem >= 0) sum -= line[rem];
    }
    for (int i = 0; i < n; ++i) {
      if (horizontal)
        data[size_t(l) * w + i] = out[i];
      else
        data[size_t(i) * w + l] = out[i];
    }
  }
}

void Mask::blur(float radius) {
  if (radius <= 0.f) return;
  // Three box passes of this width approximate a gaussian with sigma = radius.
  float ideal = std::sqrt(12.f * radius * radius / 3.f + 1.f);
  // Radius 4 gives an ideal width of 8.06 and k = 4, nine pixels. The minimum of 1 makes any
  // positive radius blur a little.
  int k = std::max(1, int(std::lround((ideal - 1.f) / 2.f)));
  for (int pass = 0; pass < 3; ++pass) {
    boxPass(a_, w_, h_, k, true);
    boxPass(a_, w_, h_, k, false);
  }
}

// Each target pixel reads back from x - dx, so positive offsets move right and down; what leaves
// the image is lost.
Mask Mask::shifted(float dx, float dy) const {
  Mask m(w_, h_);
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) m.at(x, y) = sample(x + .5f - dx, y + .5f - dy);
  return m;
}

// unite, subtract and intersect walk a_ by index, so both masks need equal sizes.
Mask& Mask::unite(const Mask& o) {
  for (size_t i = 0; i < a_.size(); ++i) a_[i] = std::max(a_[i], o.a_[i]);
  return *this;
}
Mask& Mask::subtract(const Mask& o) {
  for (size_t i = 0; i < a_.size(); ++i) a_[i] = std::min(a_[i], 1.f - o.a_[i]);
  return *this;
}
Mask& Mask::intersect(const Mask& o) {
  // The product thins soft edges: two half-covered pixels give 0.25, where min would give 0.5.
  for (size_t i = 0; i < a_.size(); ++i) a_[i] *= o.a_[i];
  return *this;
}
Mask& Mask::scale(float s) {
  for (float& v : a_) v = clamp01(v * s);
  return *this;
}

// --- Canvas ----------------------------------------------------------------------------------

Rgba Canvas::straight(int x, int y) const {
  const Rgba& p = pm(x, y);
  if (p.a <= 1e-6f) return {0, 0, 0, 0};
  return {p.r / p.a, p.g / p.a, p.b / p.a, p.a};
}

Rgba Canvas::samplePm(float x, float y) const {
  x -= 0.5f;
  y -= 0.5f;
  int x0 = int(std::floor(x)), y0 = int(std::floor(y));
  float tx = x - x0, ty = y - y0;
  auto get = [&](int xx, int yy) -> Rgba {
    if (xx < 0 || yy < 0 || xx >= w_ || yy >= h_) return {0, 0, 0, 0};
    return pm(xx, yy);
  };
  Rgba a = mix(get(x0, y0), get(x0 + 1, y0), tx);
  Rgba b = mix(get(x0, y0 + 1), get(x0 + 1, y0 + 1), tx);
  return mix(a, b, ty);
}

Rgba Canvas::sampleStraight(float x, float y) const {
  // Dividing after filtering lets clear neighbours lower alpha without darkening the colour.
  Rgba p = samplePm(x, y);
  if (p.a <= 1e-6f) return {0, 0, 0, 0};
  return {p.r / p.a, p.g / p.a, p.b / p.a, p.a};
}

// c is straight and gets premultiplied here. Half-covered white over opaque black ends as 0.5 grey
// with alpha 0.5 + 1 * 0.5 = 1.
void Canvas::blend(int x, int y, Rgba c, float cov) {
  float a = clamp01(c.a * cov);
  if (a <= 0.f) return;
  Rgba& d = pm(x, y);
  float k = 1.f - a;
  d.r = c.r * a + d.r * k;
  d.g = c.g * a + d.g * k;
  d.b = c.b * a + d.b * k;
  d.a = a + d.a * k;
}

void Canvas::add(int x, int y, Rgba c, float cov) {
  float a = c.a * cov;
  if (a <= 0.f) return;
  Rgba& d = pm(x, y);
  d.r += c.r * a;
  d.g += c.g * a;
  d.b += c.b * a;
  // Light added over transparency becomes visible, so it brings its own alpha.
  d.a = std::max(d.a, std::min(1.f, std::max({d.r, d.g, d.b})));
  // Premultiplied colour must not exceed alpha, so overbright channels are cut: red 0.5 plus 0.8
  // on an opaque pixel stops at 1.
  d.r = std::min(d.r, d.a);
  d.g = std::min(d.g, d.a);
  d.b = std::min(d.b, d.a);
}

void Canvas::fill(const Mask& m, Rgba c) {
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) {
      float cov = m.at(x, y);
      if (cov > 0.f) blend(x, y, c, cov);
    }
}

void Canvas::shadow(const Mask& shape, float blurRadius, float dx, float dy, Rgba c) {
  Mask s = shape.shifted(dx, dy);
  s.blur(blurRadius);
  fill(s, c);
}

void Canvas::over(const Canvas& src, int dx, int dy) {
  for (int y = 0; y < src.h_; ++y) {
    int ty = y + dy;
    if (ty < 0 || ty >= h_) continue;
    for (int x = 0; x < src.w_; ++x) {
      int tx = x + dx;
      if (tx < 0 || tx >= w_) continue;
      const Rgba& s = src.pm(x, y);
      Rgba& d = pm(tx, ty);
      float k = 1.f - s.a;
      d = {s.r + d.r * k, s.g + d.g * k, s.b + d.b * k, s.a + d.a * k};
    }
  }
}

void Canvas::clipTo(const Mask& m) {
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) {
      float k = m.at(x, y);
      Rgba& d = pm(x, y);
      d = {d.r * k, d.g * k, d.b * k, d.a * k};
    }
}

Mask Canvas::alphaMask() const {
  Mask m(w_, h_);
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) m.at(x, y) = pm(x, y).a;
  return m;
}

Canvas Canvas::resized(int w, int h) const {
  Canvas out(w, h);
  float sx = float(w_) / w, sy = float(h_) / h;
  // Shrinking 256 to 64 takes 4 x 4 samples, which fall exactly on source pixel centres; enlarging
  // has a ratio below 1 and takes one bilinear sample.
  int kx = std::max(1, int(std::ceil(sx))), ky = std::max(1, int(std::ceil(sy)));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Rgba acc{0, 0, 0, 0};
      for (int j = 0; j < ky; ++j)
        for (int i = 0; i < kx; ++i) {
          Rgba s = samplePm((x + (i + .5f) / kx) * sx, (y + (j + .5f) / ky) * sy);
          acc = {acc.r + s.r, acc.g + s.g, acc.b + s.b, acc.a + s.a};
        }
      float n = float(kx * ky);
      out.pm(x, y) = {acc.r / n, acc.g / n, acc.b / n, acc.a / n};
    }
  return out;
}

bool Canvas::savePng(const std::filesystem::path& file) const {
  const size_t n = size_t(w_) * h_;
  std::vector<uint8_t> alpha(n);
  std::vector<float> rgb(n * 3, 0.f);
  std::vector<uint8_t> known(n, 0);
  for (size_t i = 0; i < n; ++i) {
    const Rgba& p = px_[i];
    alpha[i] = uint8_t(std::lround(clamp01(p.a) * 255.f));
    if (alpha[i] > 0) {
      float inv = 1.f / std::max(p.a, 1e-6f);
      rgb[i * 3 + 0] = clamp01(p.r * inv);
      rgb[i * 3 + 1] = clamp01(p.g * inv);
      rgb[i * 3 + 2] = clamp01(p.b * inv);
      known[i] = 1;
    }
  }
  // Bleed colour a few pixels into the transparent area, then fill the rest with the mean.
  double mean[3] = {0, 0, 0};
  size_t knownCount = 0;
  for (size_t i = 0; i < n; ++i)
    if (known[i]) {
      for (int c = 0; c < 3; ++c) mean[c] += rgb[i * 3 + c];
      ++knownCount;
    }
  // A fully clear image has no colour to spread and stays black; one without clear pixels has no
  // gap to fill.
  if (knownCount > 0 && knownCount < n) {
    for (int c = 0; c < 3; ++c) mean[c] /= double(knownCount);
    std::vector<uint8_t> next;
    for (int pass = 0; pass < 8; ++pass) {
      // Marks go to a copy, so pixels filled in this pass are not sources until the next, and
      // colour grows by one even ring per pass, eight at most.
      next = known;
      bool changed = false;
      for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x) {
          size_t i = size_t(y) * w_ + x;
          if (known[i]) continue;
          float acc[3] = {0, 0, 0};
          int cnt = 0;
          for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
              int xx = x + dx, yy = y + dy;
              if (xx < 0 || yy < 0 || xx >= w_ || yy >= h_) continue;
              size_t j = size_t(yy) * w_ + xx;
              if (!known[j]) continue;
              for (int c = 0; c < 3; ++c) acc[c] += rgb[j * 3 + c];
              ++cnt;
            }
          if (cnt) {
            for (int c = 0; c < 3; ++c) rgb[i * 3 + c] = acc[c] / cnt;
            next[i] = 1;
            changed = true;
          }
        }
      known.swap(next);
      if (!changed) break;
    }
    for (size_t i = 0; i < n; ++i)
      if (!known[i])
        for (int c = 0; c < 3; ++c) rgb[i * 3 + c] = float(mean[c]);
  }

  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w_, h_, 32, SDL_PIXELFORMAT_RGBA32);
  if (!s) {
    SDL_Log("assetgen: cannot create a %dx%d surface: %s", w_, h_, SDL_GetError());
    return false;
  }
  for (int y = 0; y < h_; ++y) {
    uint8_t* row = static_cast<uint8_t*>(s->pixels) + size_t(y) * s->pitch;
    for (int x = 0; x < w_; ++x) {
      size_t i = size_t(y) * w_ + x;
      for (int c = 0; c < 3; ++c) row[x * 4 + c] = uint8_t(std::lround(rgb[i * 3 + c] * 255.f));
      row[x * 4 + 3] = alpha[i];
    }
  }
  bool ok = writeAtomically(file, [&](const std::filesystem::path& tmp) {
    if (IMG_SavePNG(s, tmp.c_str()) != 0) {
      SDL_Log("assetgen: IMG_SavePNG %s: %s", tmp.c_str(), IMG_GetError());
      return false;
    }
    return true;
  });
  // The lambda has finished by now, so the surface can be freed here on success and failure alike.
  SDL_FreeSurface(s);
  return ok;
}

}  // namespace p8::assetgen
