// Draws the current frame with the software renderer's shortcuts and again without them, and
// compares the two; when they differ by more than allowed, both are saved as PNG in the test's
// temporary folder (fast_drawing.png, fast_drawing_reference.png).
#pragma once

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/render.h"

namespace p8 {

struct FrameDiff {
  // SDL turns a picture by resampling its edges half a pixel over; the baked turn is exact.
  // That leaves a few faint edge pixels of the turned rails, nothing more.
  static constexpr int kOffByMoreAllowed = kDesignWidth * kDesignHeight / 1000;
  static constexpr int kWorstAllowed = 32;

  int pixels = 0;     // differing by more than the rounding of a blend (2 of 255 per channel)
  int offByMore = 0;  // of those, the ones no neighbour within one pixel matches
  int worst = 0;
  int x = -1, y = -1;  // the first of them
  std::string saved;   // where the two frames went when they differ by more than allowed
  bool within() const { return offByMore <= kOffByMoreAllowed && worst <= kWorstAllowed; }
  std::string describe() const {
    return std::to_string(pixels) + " differ, " + std::to_string(offByMore) +
           " beyond a pixel (worst channel difference " + std::to_string(worst) + " first at " +
           std::to_string(x) + "," + std::to_string(y) + ")" +
           (saved.empty() ? "" : "; the frames are in " + saved);
  }
};

inline int channelDiff(std::uint32_t p, std::uint32_t q) {
  int m = 0;
  for (int k = 0; k < 32; k += 8)
    m = std::max(m, std::abs(int((p >> k) & 0xFF) - int((q >> k) & 0xFF)));
  return m;
}

// Saves a frame read by readPixels; false (logged) when it cannot.
inline bool saveFrame(std::vector<std::uint32_t>& px, int w, int h, const std::string& path) {
  SDL_Surface* s =
      SDL_CreateRGBSurfaceWithFormatFrom(px.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_ARGB8888);
  const bool ok = s && IMG_SavePNG(s, path.c_str()) == 0;
  if (!ok) SDL_Log("cannot save %s (%s)", path.c_str(), IMG_GetError());
  if (s) SDL_FreeSurface(s);
  return ok;
}

// The two frames of the same size, the one drawn with the shortcuts first.
inline FrameDiff compareFrames(const std::vector<std::uint32_t>& fast,
                               const std::vector<std::uint32_t>& plain, int w, int h) {
  FrameDiff d;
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

inline FrameDiff compareWithReference() {
  RenderSystem& rs = RenderSystem::get();
  std::vector<std::uint32_t> fast, plain;
  int w = 0, h = 0, w2 = 0, h2 = 0;
  const bool drawnFast = rs.drawNow() && rs.readPixels(fast, w, h);
  rs.setFastDrawing(false);
  // Twice: the first makes the reference's own scaled copies.
  const bool drawnPlain = rs.drawNow() && rs.drawNow() && rs.readPixels(plain, w2, h2);
  rs.setFastDrawing(true);
  FrameDiff d;
  if (drawnFast && drawnPlain && w == w2 && h == h2)
    d = compareFrames(fast, plain, w, h);
  else
    d.offByMore = 1 << 30, d.worst = 255;  // nothing to compare
  if (d.within()) return d;
  const std::string file = ::testing::TempDir() + "fast_drawing.png",
                    reference = ::testing::TempDir() + "fast_drawing_reference.png";
  if (drawnFast && saveFrame(fast, w, h, file)) d.saved = file;
  if (drawnPlain && saveFrame(plain, w2, h2, reference))
    d.saved += (d.saved.empty() ? "" : " and ") + reference;
  return d;
}

}  // namespace p8
