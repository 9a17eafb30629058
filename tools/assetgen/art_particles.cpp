// Particle sprites, white so the particle systems can tint them.
#include "assets.h"

namespace p8::assetgen {

namespace {

// The fold is a hard step at x = 16, the middle of the 32 px width: the left half stays at 1 and
// the right half drops to 0.78. Colour is baked as grey, so a tint multiplied over it keeps that
// ratio.
Canvas confetti() {
  const int w = 32, h = 16;
  Canvas cv(w, h);
  Mask m = Mask::fromSdf(w, h, [](Vec2 p) { return sdRoundBox(p, {16, 8}, {14, 6}, 2); });
  // A fold across the middle: one half catches more light when tinted.
  cv.paint(m, [](float x, float) {
    float k = x < 16 ? 1.f : 0.78f;
    return Rgba{k, k, k, 1};
  });
  return cv;
}

Canvas sparkle() {
  const int n = 64;
  Canvas cv(n, n);
  // The halo is filled before the star, so the sharp points lie on top of the blurred disc.
  Mask halo = Mask::fromSdf(n, n, [](Vec2 p) { return sdCircle(p, {32, 32}, 10); });
  halo.blur(6.f);
  cv.fill(halo, Rgba{1, 1, 1, 0.6f});
  // The smaller of two distances is the union of both shapes: long thin points, plus a shorter set
  // given 45 for its angle.
  Mask star = Mask::fromSdf(n, n, [](Vec2 p) {
    return std::min(sdPolygon(p, starPoints({32, 32}, 30, 4.5f, 4, 0)),
                    sdPolygon(p, starPoints({32, 32}, 14, 3.f, 4, 45)));
  });
  cv.fill(star, Rgba{1, 1, 1, 1});
  return cv;
}

Canvas starParticle() {
  const int n = 64;
  Canvas cv(n, n);
  // Taking 2.5 off the distance grows the outline by 2.5 px and rounds the tips, which end near
  // 28.5 px from the centre instead of 26.
  Mask m = Mask::fromSdf(n, n, [](Vec2 p) {
    return sdPolygon(p, starPoints({32, 34}, 26, 11, 5, 0)) - 2.5f;
  });
  cv.fill(m, Rgba{1, 1, 1, 1});
  return cv;
}

Canvas glowDot() {
  const int n = 64;
  Canvas cv(n, n);
  cv.paintAll([](float x, float y) {
    // d is 0 at the centre and 1 at the middle of each side. The exponential alone would still
    // leave about 0.007 at d = 1, so the second factor fades it from d = 0.75 to exactly zero
    // before the sprite's border.
    float d = (Vec2{x, y} - Vec2{32, 32}).length() / 32.f;
    return Rgba{1, 1, 1, std::exp(-d * d * 5.f) * clamp01((1.f - d) * 4.f)};
  });
  return cv;
}

Canvas smoke() {
  const int n = 128;
  Canvas cv(n, n);
  cv.paintAll([](float x, float y) {
    Vec2 c{64, 64};
    float d = (Vec2{x, y} - c).length() / 60.f;
    // Low noise pulls the edge inwards: a billow of 0.5 gives a factor of 1.15, so alpha reaches
    // zero at d = 0.87, about 52 px out.
    float billow = fbm(x / 28.f, y / 28.f, 4, 901);
    float a = clamp01(1.f - d * (0.85f + 0.6f * (1.f - billow)));
    // An S-curve softens both ends of the fade, and 0.9 caps the opacity.
    a = a * a * (3.f - 2.f * a) * 0.9f;
    float tone = 0.82f + 0.18f * billow;
    return Rgba{tone, tone, tone, a};
  });
  return cv;
}

}  // namespace

void addParticleAssets(Catalogue& c) {
  c.push_back(image("textures/particle_confetti.png", "Confetti piece (tinted per particle)",
                    [] { return confetti(); }));
  c.push_back(image("textures/particle_sparkle.png", "Four-point sparkle for star bursts",
                    [] { return sparkle(); }));
  c.push_back(image("textures/particle_star.png", "Small five-point star particle",
                    [] { return starParticle(); }));
  c.push_back(image("textures/particle_glow.png", "Soft glow dot", [] { return glowDot(); }));
  c.push_back(image("textures/particle_smoke.png", "Smoke puff of the lose effect",
                    [] { return smoke(); }));
}

}  // namespace p8::assetgen
