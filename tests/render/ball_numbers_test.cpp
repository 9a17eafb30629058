// The numbers on the balls can be read at the design frame: on a level drawn off-screen and at
// rest, the digits of every object ball stand at least 40 % of the ball's diameter tall, and
// the stripes and solids keep their colour round the number's disc.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fast_drawing.h"
#include "level_frame.h"
#include "platform/camera.h"
#include "play/game_manager.h"

namespace p8 {
namespace {

struct Rgb {
  int r, g, b;
};

Rgb rgbOf(std::uint32_t argb) {
  return {int((argb >> 16) & 0xff), int((argb >> 8) & 0xff), int(argb & 0xff)};
}
// At least half covered by the black print (its edge pixels blend it with the ivory), and grey,
// not a band's dark colour.
bool isInk(Rgb c) {
  const int hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
  return hi < 110 && hi - lo < 45;
}
// The disc's ivory, also where the shading greys it towards the ball's lower edge.
bool isIvory(Rgb c) {
  const int hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
  return lo > 125 && hi - lo < 60;
}
bool isColoured(Rgb c) { return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) > 60; }

struct BallLook {
  float digitShare = 0;  // the digits' height over the ball's diameter
  int coloured = 0;      // coloured pixels round the disc
};

// Digits: dark pixels within 0.6 of the radius of the ball's centre that have the disc's
// ivory on both sides in their row, within 0.85 of the radius (the eight ball's own black
// round the disc is no ink).
BallLook look(const std::vector<std::uint32_t>& px, int w, int h, Vec2 centre, float radius) {
  BallLook l;
  const int x0 = int(std::floor(centre.x - radius)), x1 = int(std::ceil(centre.x + radius));
  const int y0 = int(std::floor(centre.y - radius)), y1 = int(std::ceil(centre.y + radius));
  int top = h, bottom = -1;
  for (int y = std::max(y0, 0); y <= std::min(y1, h - 1); ++y) {
    std::vector<int> ink, ivory;
    for (int x = std::max(x0, 0); x <= std::min(x1, w - 1); ++x) {
      const float d = std::hypot(float(x) + 0.5f - centre.x, float(y) + 0.5f - centre.y);
      const Rgb c = rgbOf(px[std::size_t(y) * std::size_t(w) + std::size_t(x)]);
      if (d <= 0.6f * radius && isInk(c)) ink.push_back(x);
      if (d <= 0.85f * radius && isIvory(c)) ivory.push_back(x);
      if (d > 0.6f * radius && d <= 0.9f * radius && isColoured(c)) ++l.coloured;
    }
    for (int x : ink) {
      const bool left = std::any_of(ivory.begin(), ivory.end(), [x](int i) { return i < x; });
      const bool right = std::any_of(ivory.begin(), ivory.end(), [x](int i) { return i > x; });
      if (left && right) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
  }
  if (bottom >= top) l.digitShare = float(bottom - top + 1) / (2 * radius);
  return l;
}

TEST(BallNumbers, DigitsStandAtLeastTwoFifthsOfTheBallTall) {
  for (int level : {13, 12}) {  // one- and two-digit numbers, stripes and solids, the eight
    SCOPED_TRACE("level " + std::to_string(level));
    LevelFrameRun run(true, level);
    run.app().runFrames(240);  // past the wipe, the balls at rest
    // The guide's lines may cross a ball: the art is what is measured.
    if (SceneObject* guide = SceneObject::find("TargetLine")) guide->setActive(false);
    RenderSystem& rs = RenderSystem::get();
    std::vector<std::uint32_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(rs.drawNow() && rs.readPixels(px, w, h));
    const float scale = float(w) / float(kDesignWidth);
    Camera* cam = Camera::main();
    ASSERT_NE(cam, nullptr);
    const float radius = 0.19f * cam->pixelsPerUnit() * scale;
    int measured = 0;
    float smallest = 1;
    for (const auto& b : GameManager::Instance().balls) {
      const SceneObject* o = b.get();
      if (!o || !o->activeInHierarchy() || o->name() == "WhiteBall") continue;
      const Vec3 s = cam->worldToScreenPoint(o->transform().position());
      const Vec2 centre{s.x * scale, float(h) - s.y * scale};
      const BallLook l = look(px, w, h, centre, radius);
      const int n = std::stoi(o->name());
      std::printf("level %d ball %2d: digits %.0f %% of the diameter, %d coloured pixels\n", level,
                  n, static_cast<double>(100 * l.digitShare), l.coloured);
      EXPECT_GE(l.digitShare, 0.4f) << "ball " << n;
      if (n != 8) {
        EXPECT_GT(l.coloured, int(radius * radius * 0.2f)) << "ball " << n;
      }
      smallest = std::min(smallest, l.digitShare);
      ++measured;
    }
    EXPECT_GE(measured, 7);
    std::printf("level %d: %d balls, smallest digits %.0f %% of the diameter (%.1f px of %.1f)\n",
                level, measured, static_cast<double>(100 * smallest),
                static_cast<double>(smallest * 2 * radius), static_cast<double>(2 * radius));
  }
}

}  // namespace
}  // namespace p8
