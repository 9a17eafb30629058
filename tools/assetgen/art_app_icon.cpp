// The application icon for the desktop's menus and the window: the eight ball on a square of
// green cloth framed by a wooden rail. Drawn in units of the icon's edge at every size, so the
// small sizes are drawn, not shrunk, and keep a crisp outline.
#include <cmath>

#include "assets.h"

namespace p8::assetgen {

namespace {

Canvas appIcon(int size) {
  const float s = float(size);
  Canvas cv(size, size);
  const Vec2 mid{s * 0.5f, s * 0.5f};
  auto square = [&](float inset, float radius) {
    return Mask::fromSdf(size, size, [&, inset, radius](Vec2 p) {
      return sdRoundBox(p, mid, {s * (0.5f - inset), s * (0.5f - inset)}, s * radius);
    });
  };

  // Wooden rail, a dark inner lip, then the cloth with a soft light in its middle.
  Mask rail = square(0.03f, 0.2f);
  cv.paint(rail, [&](float, float y) { return mix(hex(0xA8672F), hex(0x5E3313), y / s); });
  Mask lip = square(0.1f, 0.13f);
  cv.fill(lip, hex(0x0B3A1F));
  Mask cloth = square(0.12f, 0.11f);
  cv.paint(cloth, [&](float x, float y) {
    const float dx = (x - mid.x) / s, dy = (y - mid.y) / s;
    return mix(hex(0x2FA85C), hex(0x12663A), clamp01(std::sqrt(dx * dx + dy * dy) * 2.4f));
  });

  // The ball with its shadow on the cloth, lit from the upper left.
  const Vec2 c{s * 0.5f, s * 0.48f};
  const float r = s * 0.29f;
  Mask ball = Mask::fromSdf(size, size, [&](Vec2 p) { return sdCircle(p, c, r); });
  Mask shade = Mask::fromSdf(size, size, [&](Vec2 p) {
    return sdCircle(p, {c.x + r * 0.12f, c.y + r * 0.2f}, r);
  });
  shade.intersect(cloth);
  cv.shadow(shade, std::max(1.f, s * 0.03f), 0, 0, Rgba{0, 0.05f, 0.02f, 0.55f});
  cv.paint(ball, [&](float x, float y) {
    const float dx = (x - (c.x - r * 0.35f)) / (r * 1.7f), dy = (y - (c.y - r * 0.4f)) / (r * 1.7f);
    return mix(hex(0x5C5C68), hex(0x060608), std::pow(clamp01(std::sqrt(dx * dx + dy * dy)), 0.7f));
  });
  const Vec2 faceAt{c.x - r * 0.08f, c.y - r * 0.1f};
  Mask face = Mask::fromSdf(size, size, [&](Vec2 p) { return sdCircle(p, faceAt, r * 0.46f); });
  cv.fill(face, hex(0xF7F5EE));
  cv.fill(placedText(size, size, "8", faceAt.x, faceAt.y + r * 0.01f, r * 0.56f), hex(0x111114));
  drawGlint(cv, {c.x - r * 0.45f, c.y - r * 0.5f}, r * 0.16f, std::max(1.f, r * 0.14f), 0.5f);
  return cv;
}

}  // namespace

void addAppIconAssets(Catalogue& c) {
  for (int px : {48, 128, 256}) {
    const std::string n = std::to_string(px);
    c.push_back(image("icons/app_" + n + ".png", "Application icon, " + n + " px (menus, window)",
                      [px] { return appIcon(px); }));
  }
  // The browser build's home-screen icons (its web app manifest).
  for (int px : {192, 512}) {
    const std::string n = std::to_string(px);
    c.push_back(image("icons/app_" + n + ".png", "Application icon, " + n + " px (home screen)",
                      [px] { return appIcon(px); }));
  }
}

}  // namespace p8::assetgen
