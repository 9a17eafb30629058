// Draws the current frame with the software renderer's shortcuts and again without them, and
// compares the two.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/render.h"

namespace p8 {

struct FrameDiff {
  int pixels = 0;     // differing by more than the rounding of a blend (2 of 255 per channel)
  int offByMore = 0;  // of those, the ones no neighbour within one pixel matches
  int worst = 0;
  int x = -1, y = -1;  // the first of them
  std::string describe() const {
    return std::to_string(pixels) + " differ, " + std::to_string(offByMore) +
           " beyond a pixel (worst channel difference " + std::to_string(worst) + " first at " +
           std::to_string(x) + "," + std::to_string(y) + ")";
  }
};

inline int channelDiff(std::uint32_t p, std::uint32_t q) {
  int m = 0;
  for (int k = 0; k < 32; k += 8)
    m = std::max(m, std::abs(int((p >> k) & 0xFF) - int((q >> k) & 0xFF)));
  return m;
}

inline FrameDiff compareWithReference() {
  RenderSystem& rs = RenderSystem::get();
  std::vector<std::uint32_t> fast, plain;
  int w = 0, h = 0, w2 = 0, h2 = 0;
  FrameDiff d;
  const std::string file = ::testing::TempDir() + "fast_drawing.png",
                    reference = ::testing::TempDir() + "fast_drawing_reference.png";
  if (!rs.renderToFile(file) || !rs.readPixels(fast, w, h)) return {0, 1 << 30, 255};
  rs.setFastDrawing(false);
  // Twice: the first makes the reference's own scaled copies.
  const bool drawn =
      rs.renderToFile(reference) && rs.renderToFile(reference) && rs.readPixels(plain, w2, h2);
  rs.setFastDrawing(true);
  if (!drawn || w != w2 || h != h2) return {0, 1 << 30, 255};
  constexpr int kTolerance = 2;
  auto at = [&](const std::vector<std::uint32_t>& v, int x, int y) {
    return v[std::size_t(y) * std::size_t(w) + std::size_t(x)];
  };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint32_t p = at(fast, x, y);
      if (channelDiff(p, at(plain, x, y)) <= kTolerance) continue;
      ++d.pixels;
      int best = 255;
      for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i) {
          const int X = x + i, Y = y + j;
          if (X >= 0 && Y >= 0 && X < w && Y < h)
            best = std::min(best, channelDiff(p, at(plain, X, Y)));
        }
      if (best <= kTolerance) continue;
      if (d.offByMore++ == 0) d.x = x, d.y = y;
      d.worst = std::max(d.worst, best);
    }
  return d;
}

}  // namespace p8
