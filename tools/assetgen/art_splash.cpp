// Splash art: a pool table seen from above with a racked triangle and the cue ball, darkened
// towards the edges so the logo and the progress bar drawn over it read clearly.
#include <cmath>

#include "assets.h"

namespace p8::assetgen {

namespace {

struct BallLook {
  Rgba color;
  bool stripe;
};

void drawBall(Canvas& cv, Vec2 c, float r, BallLook look) {
  const int w = cv.width(), h = cv.height();
  Mask body = Mask::fromSdf(w, h, [&](Vec2 p) { return sdCircle(p, c, r); });
  cv.shadow(body, r * 0.35f, r * 0.25f, r * 0.35f, Rgba{0, 0, 0, 0.55f});
  cv.paint(body, [&](float x, float y) {
    const float dx = (x - c.x) / r, dy = (y - c.y) / r;
    Rgba base = look.color;
    if (look.stripe && std::fabs(dy) > 0.5f) base = hex(0xF4F1E8);
    // Light from the upper left.
    const float lit = clamp01(0.78f - 0.35f * (dx * 0.6f + dy * 0.8f));
    Rgba col = scaleRgb(base, 0.45f + 0.65f * lit);
    const float glint =
        std::exp(-((dx + 0.38f) * (dx + 0.38f) + (dy + 0.42f) * (dy + 0.42f)) * 18.f);
    return mix(col, Rgba{1, 1, 1, 1}, clamp01(glint * 0.9f));
  });
  if (look.color.r + look.color.g + look.color.b < 2.7f || look.stripe) {
    Mask spot = Mask::fromSdf(w, h, [&](Vec2 p) { return sdCircle(p, c, r * 0.42f); });
    cv.fill(spot, hex(0xF7F4EA, 0.95f));
  }
}

Canvas splash() {
  const int w = 1280, h = 720;
  Canvas cv(w, h);
  // The room: dark blue with a soft pool of light over the table.
  cv.paintAll([&](float x, float y) {
    const float dx = (x - w * 0.5f) / w, dy = (y - h * 0.57f) / h;
    const float light = std::exp(-(dx * dx * 3.f + dy * dy * 5.f));
    return mix(hex(0x05070E), hex(0x1B2440), light);
  });
  // Rail, cushion and cloth.
  const Vec2 mid{w * 0.5f, h * 0.57f};
  const Vec2 outer{500, 200}, inner{448, 150};
  Mask rail = Mask::fromSdf(w, h, [&](Vec2 p) { return sdRoundBox(p, mid, outer, 46); });
  cv.shadow(rail, 22, 0, 16, Rgba{0, 0, 0, 0.7f});
  cv.paint(rail, [&](float x, float y) {
    const float grain = 0.5f + 0.5f * std::sin(y * 0.23f + fbm(x / 60.f, y / 30.f, 3, 811) * 5.f);
    return mix(hex(0x6B3217), hex(0x3A170A), grain * 0.6f + 0.2f * (y / h));
  });
  Mask cloth = Mask::fromSdf(w, h, [&](Vec2 p) { return sdRoundBox(p, mid, inner, 10); });
  cv.paint(cloth, [&](float x, float y) {
    const float dx = (x - mid.x) / inner.x, dy = (y - mid.y) / inner.y;
    const float k =
        1.05f - 0.25f * (dx * dx + dy * dy) + 0.05f * (fbm(x / 9.f, y / 9.f, 2, 812) - 0.5f);
    return scaleRgb(hex(0x1E7A45), k);
  });
  // Pockets at the corners and the middle of the long rails.
  for (float px : {-1.f, 0.f, 1.f})
    for (float py : {-1.f, 1.f}) {
      const Vec2 c{mid.x + px * (inner.x - (px == 0 ? 0 : 6)), mid.y + py * (inner.y - 4)};
      Mask hole = Mask::fromSdf(w, h, [&](Vec2 p) { return sdCircle(p, c, 24); });
      cv.fill(hole, hex(0x050505));
    }
  // Head string spot and a rack at the foot spot.
  const float r = 15;
  const Vec2 foot{mid.x + 200, mid.y};
  const BallLook looks[15] = {
      {hex(0xF2C511), false}, {hex(0x1747B8), false}, {hex(0xD52A1E), false},
      {hex(0x5B2A86), false}, {hex(0xF07A14), false}, {hex(0x15803D), false},
      {hex(0x7A1F1F), false}, {hex(0x111111), false}, {hex(0xF2C511), true},
      {hex(0x1747B8), true},  {hex(0xD52A1E), true},  {hex(0x5B2A86), true},
      {hex(0xF07A14), true},  {hex(0x15803D), true},  {hex(0x7A1F1F), true}};
  // Rows of 1 to 5 balls, the eight in the middle of the third row.
  const int order[15] = {0, 9, 1, 10, 7, 2, 3, 11, 4, 12, 13, 5, 14, 6, 8};
  int k = 0;
  for (int row = 0; row < 5; ++row)
    for (int i = 0; i <= row; ++i) {
      const Vec2 c{foot.x + row * r * 1.74f, foot.y + (i - row * 0.5f) * r * 2.02f};
      drawBall(cv, c, r, looks[order[k++]]);
    }
  drawBall(cv, {mid.x - 220, mid.y + 8}, r, {hex(0xF7F4EA), false});
  // Darker edges under the logo and the bar.
  cv.paintAll([&](float x, float y) {
    Rgba c = cv.straight(int(x), int(y));
    const float dx = (x - w * 0.5f) / (w * 0.5f), dy = (y - h * 0.5f) / (h * 0.5f);
    const float v = clamp01(1.1f - 0.45f * (dx * dx + dy * dy));
    return scaleRgb(c, v);
  });
  return cv;
}

}  // namespace

void addSplashAssets(Catalogue& c) {
  c.push_back(image("textures/splash.png",
                    "Splash picture: a racked table from above, the logo goes over it",
                    [] { return splash(); }));
}

}  // namespace p8::assetgen
