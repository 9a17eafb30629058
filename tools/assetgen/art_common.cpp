/*
 * Turns drawing and synthesis functions into catalogue entries, and supplies the shading and text
 * helpers the art code shares. An entry holds a path, a purpose and a writer; nothing is drawn or
 * synthesized until that writer is called with a file. The helpers paint onto a caller's canvas
 * through coverage masks, so the order of calls decides what ends up on top.
 */
#include <cstdio>

#include "assets.h"
#include "text.h"

namespace p8::assetgen {

Asset image(std::string path, std::string purpose, std::function<Canvas()> draw) {
  return {std::move(path), std::move(purpose),
          [draw = std::move(draw)](const std::filesystem::path& file, std::string& size) {
            Canvas c = draw();
            // Set before saving, so the caller has the size text even when the save fails.
            size = std::to_string(c.width()) + "x" + std::to_string(c.height());
            return c.savePng(file);
          }};
}

Asset sound(std::string path, std::string purpose, std::function<Sound()> synth) {
  return {std::move(path), std::move(purpose),
          [synth = std::move(synth)](const std::filesystem::path& file, std::string& size) {
            Sound s = synth();
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.2f s", s.seconds());
            size = buf;
            return saveWav(s, file);
          }};
}

Catalogue fullCatalogue() {
  Catalogue c;
  addBallAssets(c);
  addCueAssets(c);
  addBackgroundAssets(c);
  addTableAssets(c);
  addUiAssets(c);
  addSplashAssets(c);
  addParticleAssets(c);
  addSoundAssets(c);
  addFontAssets(c);
  addAppIconAssets(c);
  return c;
}

namespace {
// Inclusive pixel corners, so a single pixel has x0 == x1 and is not empty.
struct Bounds {
  int x0, y0, x1, y1;
  bool empty() const { return x1 < x0; }
};
Bounds boundsOf(const Mask& m) {
  // Inverted start values: if no pixel exceeds 0.01, x1 stays -1, below x0, and empty() holds.
  Bounds b{m.width(), m.height(), -1, -1};
  for (int y = 0; y < m.height(); ++y)
    for (int x = 0; x < m.width(); ++x)
      if (m.at(x, y) > 0.01f) {
        b.x0 = std::min(b.x0, x);
        b.x1 = std::max(b.x1, x);
        b.y0 = std::min(b.y0, y);
        b.y1 = std::max(b.y1, y);
      }
  return b;
}
}  // namespace

void drawGlossyShape(Canvas& cv, const Mask& shape, Rgba top, Rgba bottom, float lip) {
  Bounds b = boundsOf(shape);
  if (b.empty()) return;
  // The +1 turns the inclusive last row into an edge. Rows 10 to 49 with a lip of 4 give y0 = 10,
  // y1 = 46 and h = 36.
  const float y0 = float(b.y0), y1 = float(b.y1 + 1) - lip;
  const float h = std::max(1.f, y1 - y0);
  Mask face = shape;
  if (lip > 0.f) {
    // The lip is the body showing below the face: a darker band that makes it read as raised.
    Rgba lipColor = scaleRgb(bottom, 0.62f);
    cv.fill(shape, lipColor);
    face = shape.shifted(0, -lip);
    // Clips off whatever the upward shift pushed outside the shape's outline.
    face.intersect(shape);
  }
  paintVertical(cv, face, top, bottom, y0, h);
  // Glassy highlight over the upper part of the face.
  Mask inner = face.shifted(0, h * 0.06f);
  inner.intersect(face);
  cv.paint(inner, [&](float, float y) {
    float t = (y - y0) / h;
    float a = 0.34f * (1.f - smoothstep(0.05f, 0.5f, t));
    return Rgba{1, 1, 1, a};
  });
  // Thin light rim along the top edge and a faint dark one along the bottom of the face.
  Mask rim = face;
  // Removing a copy moved 2 px down leaves only a strip along the upper edges.
  rim.subtract(face.shifted(0, 2.f));
  cv.fill(rim, Rgba{1, 1, 1, 0.35f});
  Mask lower = face;
  lower.subtract(face.shifted(0, -1.5f));
  cv.fill(lower, Rgba{0, 0, 0, 0.18f});
}

void drawGlyph(Canvas& cv, const Mask& glyph, Rgba color, float shadowAlpha) {
  if (shadowAlpha > 0.f) cv.shadow(glyph, 1.6f, 0, 2.f, Rgba{0, 0, 0.05f, shadowAlpha});
  cv.fill(glyph, color);
}

// h is a divisor and must not be zero; rows outside y0 to y0 + h take the nearer end colour.
void paintVertical(Canvas& cv, const Mask& shape, Rgba top, Rgba bottom, float y0, float h) {
  cv.paint(shape, [&](float, float y) { return mix(top, bottom, clamp01((y - y0) / h)); });
}

void drawGlint(Canvas& cv, Vec2 at, float r, float soft, float alpha) {
  Mask m = Mask::fromSdf(
      cv.width(), cv.height(), [&](Vec2 p) { return sdCircle(p, at, r); }, soft);
  cv.fill(m, Rgba{1, 1, 1, alpha});
}

Mask placedText(int w, int h, const std::string& text, float cx, float cy, float height,
                float maxWidth) {
  Mask out(w, h);
  // DejaVu Bold digits and capitals are about 0.73 em tall: pick the size that inks `height`.
  int pt = std::max(6, int(std::lround(height / 0.73f)));
  Mask t = renderText(text, pt, true);
  if (t.width() == 0) return out;
  // Corrects the rounded point size to the exact height; the width limit then shrinks both axes
  // alike. A mask 200 wide at s = 1 with maxWidth 150 gets s = 0.75, hence 9 samples per pixel.
  float s = height / float(t.height());
  if (t.width() * s > maxWidth) s = maxWidth / float(t.width());
  const int ss = s < 0.8f ? 3 : 1;  // supersample when shrinking to keep strokes smooth
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float acc = 0;
      for (int j = 0; j < ss; ++j)
        for (int i = 0; i < ss; ++i) {
          float px = x + (i + .5f) / ss, py = y + (j + .5f) / ss;
          // Maps output back to text pixels, with (cx, cy) landing on the mask's centre.
          acc += t.sample((px - cx) / s + t.width() * .5f, (py - cy) / s + t.height() * .5f);
        }
      out.at(x, y) = acc / float(ss * ss);
    }
  return out;
}

}  // namespace p8::assetgen
