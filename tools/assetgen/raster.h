// Software raster for the asset generator: coverage masks built from signed distance
// functions, premultiplied RGBA canvases, blur, value noise, and PNG output.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/math.h"

namespace p8::assetgen {

// Straight-alpha colour with channels 0..1; canvases keep premultiplied values internally.
struct Rgba {
  float r = 0, g = 0, b = 0, a = 1;
};

constexpr Rgba hex(uint32_t rgb, float a = 1.f) {
  return {((rgb >> 16) & 0xff) / 255.f, ((rgb >> 8) & 0xff) / 255.f, (rgb & 0xff) / 255.f, a};
}
inline Rgba mix(Rgba p, Rgba q, float t) {
  return {p.r + (q.r - p.r) * t, p.g + (q.g - p.g) * t, p.b + (q.b - p.b) * t,
          p.a + (q.a - p.a) * t};
}
inline Rgba scaleRgb(Rgba c, float s) { return {c.r * s, c.g * s, c.b * s, c.a}; }
inline Rgba withAlpha(Rgba c, float a) { return {c.r, c.g, c.b, a}; }
inline float clamp01(float v) { return std::clamp(v, 0.f, 1.f); }
inline float smoothstep(float e0, float e1, float x) {
  float t = clamp01((x - e0) / (e1 - e0));
  return t * t * (3.f - 2.f * t);
}
// Pixel coverage of a shape whose signed distance (in pixels, negative inside) is d.
inline float coverage(float d, float aa = 1.f) { return clamp01(0.5f - d / aa); }

// --- Signed distance functions, all in pixel units -----------------------------------------
float sdCircle(Vec2 p, Vec2 c, float r);
float sdRoundBox(Vec2 p, Vec2 c, Vec2 half, float radius);
float sdSegment(Vec2 p, Vec2 a, Vec2 b);  // distance to the segment (not signed)
float sdPolygon(Vec2 p, const std::vector<Vec2>& v);
std::vector<Vec2> starPoints(Vec2 c, float rOuter, float rInner, int points, float rotDeg);
std::vector<Vec2> regularPolygon(Vec2 c, float r, int sides, float rotDeg);

// --- Deterministic noise --------------------------------------------------------------------
uint32_t hash3(int x, int y, uint32_t seed);
inline float hashf(int x, int y, uint32_t seed) {
  return (hash3(x, y, seed) & 0xffffff) / 16777216.f;
}
// Smooth value noise in 0..1; a period > 0 wraps the lattice so the result tiles.
float valueNoise(float x, float y, uint32_t seed, int periodX = 0, int periodY = 0);
float fbm(float x, float y, int octaves, uint32_t seed, int periodX = 0, int periodY = 0);

// Single-channel coverage, 0..1 per pixel.
class Mask {
 public:
  Mask() = default;
  Mask(int w, int h, float v = 0.f) : w_(w), h_(h), a_(size_t(w) * h, v) {}
  template <class Sdf>
  static Mask fromSdf(int w, int h, Sdf&& sdf, float aa = 1.f) {
    Mask m(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        m.a_[size_t(y) * w + x] = coverage(sdf(Vec2{x + .5f, y + .5f}), aa);
    return m;
  }
  int width() const { return w_; }
  int height() const { return h_; }
  float& at(int x, int y) { return a_[size_t(y) * w_ + x]; }
  float at(int x, int y) const { return a_[size_t(y) * w_ + x]; }
  float atClamped(int x, int y) const;
  float sample(float x, float y) const;  // bilinear, pixel centres at +0.5, zero outside
  void blur(float radius);               // three box passes, close to a gaussian of that radius
  Mask shifted(float dx, float dy) const;
  Mask& unite(const Mask& o);
  Mask& subtract(const Mask& o);
  Mask& intersect(const Mask& o);
  Mask& scale(float s);

 private:
  int w_ = 0, h_ = 0;
  std::vector<float> a_;
};

// Premultiplied RGBA image.
class Canvas {
 public:
  Canvas() = default;
  Canvas(int w, int h) : w_(w), h_(h), px_(size_t(w) * h, Rgba{0, 0, 0, 0}) {}
  int width() const { return w_; }
  int height() const { return h_; }
  Rgba& pm(int x, int y) { return px_[size_t(y) * w_ + x]; }
  const Rgba& pm(int x, int y) const { return px_[size_t(y) * w_ + x]; }
  Rgba straight(int x, int y) const;
  Rgba sampleStraight(float x, float y) const;  // bilinear, premultiplied-correct
  Rgba samplePm(float x, float y) const;

  void blend(int x, int y, Rgba c, float cov = 1.f);  // source over with straight colour
  void add(int x, int y, Rgba c, float cov = 1.f);    // additive light, keeps alpha
  void fill(const Mask& m, Rgba c);
  template <class F>
  void paint(const Mask& m, F&& colorAt) {
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) {
        float cov = m.at(x, y);
        if (cov > 0.f) blend(x, y, colorAt(x + .5f, y + .5f), cov);
      }
  }
  template <class F>
  void paintAll(F&& colorAt) {
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) blend(x, y, colorAt(x + .5f, y + .5f), 1.f);
  }
  template <class F>
  void glow(const Mask& m, F&& colorAt) {
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) {
        float cov = m.at(x, y);
        if (cov > 0.f) add(x, y, colorAt(x + .5f, y + .5f), cov);
      }
  }
  // Soft drop shadow of the shape: blurred, offset, drawn under whatever comes next.
  void shadow(const Mask& shape, float blurRadius, float dx, float dy, Rgba c);
  void over(const Canvas& src, int dx = 0, int dy = 0);
  // Keeps only what lies under the mask (multiplies every pixel by it).
  void clipTo(const Mask& m);
  Mask alphaMask() const;
  Canvas resized(int w, int h) const;  // area-averaged downscale, bilinear upscale

  // Writes a straight-alpha PNG; colour under transparent pixels is bled outwards from the
  // shape so filtered sampling never darkens the edges.
  bool savePng(const std::filesystem::path& file) const;

 private:
  int w_ = 0, h_ = 0;
  std::vector<Rgba> px_;
};

}  // namespace p8::assetgen
