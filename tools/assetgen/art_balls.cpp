// Ball art: equirectangular surface maps for the 3D balls, shaded ball icons for the
// interface, the spin selector's ball face and dot, and the soft ball shadow.
//
// Map convention: u runs east with longitude from -180 deg at u = 0, v from the north pole
// (v = 0) to the south pole; the direction of (lon, lat) is (cos lat cos lon,
// cos lat sin lon, sin lat). The two number circles sit on the equator at lon = -90 and
// +90 deg (u = 0.25 and 0.75), away from the seam, and read upright in the PNG itself.
#include <algorithm>
#include <array>

#include "assets.h"
#include "text.h"

namespace p8::assetgen {

namespace {

constexpr Rgba kIvory{0.97f, 0.96f, 0.92f, 1};
constexpr Rgba kInk{0.07f, 0.07f, 0.08f, 1};

Rgba ballColor(int n) {
  static const std::array<Rgba, 9> colors = {kIvory,          // cue ball
                                             hex(0xF7C21B),   // 1 yellow
                                             hex(0x1F4FC4),   // 2 blue
                                             hex(0xD8262B),   // 3 red
                                             hex(0x5B2C9A),   // 4 purple
                                             hex(0xF2711C),   // 5 orange
                                             hex(0x178A4A),   // 6 green
                                             hex(0x7E1F2A),   // 7 maroon
                                             hex(0x141418)};  // 8 black
  if (n <= 0) return colors[0];
  return colors[size_t(n > 8 ? n - 8 : n)];
}

// The number as it is printed inside a circle: a text mask plus the scale that maps circle
// units (radius 1) to mask pixels.
constexpr float kDigitHeight = 1.25f;  // circle units (its radius is 1)

struct NumberPrint {
  Mask text;
  float pxPerUnit = 1;
  float squeeze = 1;  // horizontal scale of the print: two digits are set narrower
  bool underline = false;
};

// The mask cut down to its ink: the digits' own height, not the font's line height.
Mask inkOnly(const Mask& m) {
  int x0 = m.width(), y0 = m.height(), x1 = -1, y1 = -1;
  for (int y = 0; y < m.height(); ++y)
    for (int x = 0; x < m.width(); ++x)
      if (m.at(x, y) > 0.02f) {
        x0 = std::min(x0, x), x1 = std::max(x1, x);
        y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
  if (x1 < x0) return m;
  Mask out(x1 - x0 + 1, y1 - y0 + 1);
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) out.at(x - x0, y - y0) = m.at(x, y);
  return out;
}

NumberPrint makeNumberPrint(int n) {
  NumberPrint p;
  if (n <= 0) return p;
  p.text = inkOnly(renderText(std::to_string(n), 160, true));
  p.underline = (n == 6 || n == 9);  // tells 6 from 9 on a rolling ball
  if (p.text.height() == 0) return p;
  // Digits 1.25 units tall, two of them set at 0.8 of their width, the whole kept inside 1.6
  // units of width (its corners stay inside the circle): on the ball that is about half its
  // diameter, seen face on, for one digit and for two.
  p.squeeze = n >= 10 ? 0.8f : 1.f;
  p.pxPerUnit = p.text.height() / kDigitHeight;
  p.pxPerUnit = std::max(p.pxPerUnit, p.text.width() * p.squeeze / 1.6f);
  return p;
}

class BallSurface {
 public:
  explicit BallSurface(int number) : n_(number), print_(makeNumberPrint(number)) {}

  // Albedo at the unit direction d on the ball.
  Rgba albedo(Vec3 d) const {
    const bool stripe = n_ >= 9;
    Rgba base = ballColor(n_);
    Rgba c = base;
    if (stripe) {
      // Band edge anti-aliasing is left to the caller's supersampling.
      c = std::fabs(d.z) < kStripeHalf ? base : kIvory;
    }
    for (float side : {-1.f, 1.f}) {
      // Circle centre (0, side, 0); east and north tangents there.
      float cosAng = d.y * side;
      if (cosAng <= 0.f) continue;
      Vec3 east{-side, 0, 0}, north{0, 0, 1};
      if (n_ == 0) {
        if (cosAng > std::cos(kDotRadius)) c = hex(0xD0202A);
        continue;
      }
      if (cosAng < std::cos(kCircleRadius)) continue;
      c = kIvory;
      // Gnomonic projection keeps the digits undistorted on the sphere.
      float u = Vec3::dot(d, east) / cosAng / std::tan(kCircleRadius);
      float v = -Vec3::dot(d, north) / cosAng / std::tan(kCircleRadius);
      if (inkAt(u, v)) c = kInk;
    }
    return c;
  }

  bool inkAt(float u, float v) const {
    if (print_.text.width() == 0) return false;
    const Mask& t = print_.text;
    float px = u * print_.pxPerUnit / print_.squeeze + t.width() * .5f;
    float py =
        v * print_.pxPerUnit + t.height() * .5f + (print_.underline ? 0.1f * print_.pxPerUnit : 0);
    if (t.sample(px, py) > 0.5f) return true;
    // The bar under a 6 or a 9, placed and sized with the digits.
    const float k = kDigitHeight / 1.05f;
    if (print_.underline && std::fabs(u) < 0.36f * k && v > 0.58f * k && v < 0.71f * k) return true;
    return false;
  }

 private:
  static constexpr float kStripeHalf = 0.56f;  // |z| of the band edges
  // Radians, white number circle: as wide as the face allows, about two thirds of the ball's
  // diameter seen face on, so the digits can be read on a phone.
  static constexpr float kCircleRadius = 0.74f;
  static constexpr float kDotRadius = 0.085f;  // radians, cue-ball dot
  int n_;
  NumberPrint print_;
};

Vec3 dirOf(float lon, float lat) {
  return {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
}

Canvas ballMap(int number) {
  const int w = 512, h = 256, ss = 3;
  BallSurface surf(number);
  Canvas cv(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Rgba acc{0, 0, 0, 0};
      for (int j = 0; j < ss; ++j)
        for (int i = 0; i < ss; ++i) {
          float u = (x + (i + .5f) / ss) / w, v = (y + (j + .5f) / ss) / h;
          // The table is seen with x right, y up and the view along +z, a left-handed frame:
          // the map carries the print mirrored across x so it reads right on the ball.
          const Vec3 d = dirOf((u - 0.5f) * 2.f * kPi, (0.5f - v) * kPi);
          Rgba c = surf.albedo({-d.x, d.y, d.z});
          acc = {acc.r + c.r, acc.g + c.g, acc.b + c.b, 1};
        }
      float k = 1.f / (ss * ss);
      cv.pm(x, y) = {acc.r * k, acc.g * k, acc.b * k, 1};
    }
  return cv;
}

// A lit ball as seen from the front, number facing the viewer with a slight tilt.
Canvas ballIcon(int number, int size, bool drawShadow) {
  BallSurface surf(number);
  Canvas cv(size, size);
  const float margin = drawShadow ? size * 0.06f : 1.f;
  const float r = size * 0.5f - margin;
  const Vec2 c{size * 0.5f, size * 0.5f - (drawShadow ? size * 0.02f : 0.f)};
  if (drawShadow) {
    Mask sh = Mask::fromSdf(size, size, [&](Vec2 p) {
      return sdCircle({p.x, (p.y - c.y) * 1.6f + c.y}, {c.x + r * 0.12f, c.y + r * 0.55f},
                      r * 0.9f);
    });
    cv.shadow(sh, size * 0.04f, 0, 0, Rgba{0, 0, 0, 0.35f});
  }
  const Vec3 light = Vec3{-0.45f, 0.62f, 0.64f}.normalized();  // upper left, toward viewer
  const Vec3 half = (light + Vec3{0, 0, 1}).normalized();
  const float tilt = 0.14f, roll = -0.16f;  // radians
  const int ss = 3;
  Canvas body(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      Rgba acc{0, 0, 0, 0};
      for (int j = 0; j < ss; ++j)
        for (int i = 0; i < ss; ++i) {
          float px = (x + (i + .5f) / ss - c.x) / r, py = -(y + (j + .5f) / ss - c.y) / r;
          float rr = px * px + py * py;
          if (rr >= 1.f) continue;
          Vec3 n{px, py, std::sqrt(1.f - rr)};  // view space: x right, y up, z to viewer
          // Into the ball frame: roll about the view axis, tilt about x, then the number side.
          float qx = n.x * std::cos(roll) - n.y * std::sin(roll);
          float qy = n.x * std::sin(roll) + n.y * std::cos(roll);
          float qz = n.z;
          float ty = qy * std::cos(tilt) - qz * std::sin(tilt);
          float tz = qy * std::sin(tilt) + qz * std::cos(tilt);
          Vec3 d{qx, -tz, ty};  // viewer sees the circle at (0, -1, 0), north up
          Rgba a = surf.albedo(d);
          float diff = std::max(0.f, Vec3::dot(n, light));
          float desc = std::pow(std::max(0.f, Vec3::dot(n, half)), 70.f);
          float rim = std::pow(1.f - n.z, 3.f);
          float lit = 0.30f + 0.78f * diff;
          Rgba col{a.r * lit + desc * 0.85f + rim * 0.10f, a.g * lit + desc * 0.85f + rim * 0.12f,
                   a.b * lit + desc * 0.85f + rim * 0.14f, 1};
          // Soft occlusion toward the bottom edge where the ball meets the cloth.
          float occ = 1.f - 0.25f * smoothstep(0.2f, 1.f, -py) * smoothstep(0.f, 0.9f, rr);
          acc = {acc.r + clamp01(col.r * occ), acc.g + clamp01(col.g * occ),
                 acc.b + clamp01(col.b * occ), acc.a + 1};
        }
      float k = 1.f / (ss * ss);
      body.pm(x, y) = {acc.r * k, acc.g * k, acc.b * k, acc.a * k};
    }
  cv.over(body);
  return cv;
}

Canvas spinBall() {
  const int size = 512;
  // A clean face, no dot: faint target rings show the centre and the reach of the spin.
  Canvas cv(size, size);
  Canvas face(size, size);
  const Vec2 c{size * .5f, size * .5f};
  const float r = size * .5f - 1.f;
  const Vec3 light = Vec3{-0.45f, 0.62f, 0.64f}.normalized();
  const Vec3 half = (light + Vec3{0, 0, 1}).normalized();
  Mask disc = Mask::fromSdf(size, size, [&](Vec2 p) { return sdCircle(p, c, r); });
  face.paint(disc, [&](float x, float y) {
    float px = (x - c.x) / r, py = -(y - c.y) / r;
    float nz = std::sqrt(std::max(0.f, 1.f - px * px - py * py));
    Vec3 n{px, py, nz};
    float diff = std::max(0.f, Vec3::dot(n, light));
    float desc = std::pow(std::max(0.f, Vec3::dot(n, half)), 50.f);
    float lit = 0.42f + 0.62f * diff;
    return Rgba{clamp01(kIvory.r * lit + desc * 0.6f), clamp01(kIvory.g * lit + desc * 0.6f),
                clamp01(kIvory.b * lit + desc * 0.6f), 1};
  });
  for (float rr : {0.33f, 0.66f}) {
    Mask ring =
        Mask::fromSdf(size, size, [&](Vec2 p) { return std::fabs(sdCircle(p, c, r * rr)) - 1.5f; });
    face.fill(ring, Rgba{0.35f, 0.45f, 0.6f, 0.35f});
  }
  Mask cross = Mask::fromSdf(size, size, [&](Vec2 p) {
    float d1 = sdSegment(p, {c.x - r * 0.9f, c.y}, {c.x + r * 0.9f, c.y});
    float d2 = sdSegment(p, {c.x, c.y - r * 0.9f}, {c.x, c.y + r * 0.9f});
    return std::min(d1, d2) - 1.2f;
  });
  face.fill(cross, Rgba{0.35f, 0.45f, 0.6f, 0.28f});
  Mask edge =
      Mask::fromSdf(size, size, [&](Vec2 p) { return std::fabs(sdCircle(p, c, r - 3.f)) - 3.f; });
  face.fill(edge, Rgba{0.55f, 0.6f, 0.7f, 0.5f});
  cv.over(face);
  return cv;
}

Canvas spinDot() {
  const int size = 64;
  Canvas cv(size, size);
  const Vec2 c{32, 32};
  Mask disc = Mask::fromSdf(size, size, [&](Vec2 p) { return sdCircle(p, c, 26); });
  cv.shadow(disc, 3.f, 0, 2.f, Rgba{0, 0, 0, 0.45f});
  Mask outer = Mask::fromSdf(size, size, [&](Vec2 p) { return sdCircle(p, c, 26); });
  cv.fill(outer, Rgba{1, 1, 1, 1});
  Mask inner = Mask::fromSdf(size, size, [&](Vec2 p) { return sdCircle(p, c, 21); });
  cv.paint(inner, [&](float x, float y) {
    float t = clamp01(((x - c.x) * -0.4f + (y - c.y) * 0.9f) / 42.f + 0.5f);
    return mix(hex(0xFF5A4E), hex(0xB5121B), t);
  });
  drawGlint(cv, {26, 24}, 7, 4.f, 0.55f);
  return cv;
}

Canvas ballShadow() {
  const int size = 128;
  Canvas cv(size, size);
  Mask m = Mask::fromSdf(size, size, [](Vec2 p) { return sdCircle(p, {64, 64}, 40); });
  m.blur(9.f);
  cv.fill(m, Rgba{0, 0, 0, 0.55f});
  return cv;
}

}  // namespace

void addBallAssets(Catalogue& c) {
  static const char* kColorNames[] = {"",       "yellow", "blue",   "red",  "purple",
                                      "orange", "green",  "maroon", "black"};
  for (int n = 1; n <= 15; ++n) {
    std::string what = n == 8 ? "eight ball (black)"
                              : (n < 8 ? "solid " : "stripe ") + std::to_string(n) + " (" +
                                    kColorNames[n > 8 ? n - 8 : n] + ")";
    c.push_back(image("textures/ball_" + std::to_string(n) + ".png",
                      "Surface map of the " + what + " for the textured sphere",
                      [n] { return ballMap(n); }));
  }
  c.push_back(image("textures/ball_cue.png",
                    "Surface map of the cue ball: ivory with two small red dots (u = 0.25, 0.75) "
                    "that show its roll",
                    [] { return ballMap(0); }));
  for (int n = 0; n <= 15; ++n) {
    std::string name = n == 0 ? "cue" : std::to_string(n);
    c.push_back(image("textures/ui_ball_" + name + ".png",
                      "Shaded " + (n == 0 ? std::string("cue ball") : "ball " + name) +
                          " icon for the HUD, potted-ball row and wipe emblem",
                      [n] { return ballIcon(n, 128, false); }));
  }
  c.push_back(image("textures/spin_ball.png",
                    "Spin selector: the enlarged cue-ball face with faint target rings",
                    [] { return spinBall(); }));
  c.push_back(image("textures/spin_dot.png", "Spin selector: red strike-point dot",
                    [] { return spinDot(); }));
  c.push_back(image("textures/ball_shadow.png", "Soft drop shadow drawn under each ball",
                    [] { return ballShadow(); }));
}

}  // namespace p8::assetgen
