// Table backgrounds (the picture behind the pool table) and their preview tiles.
#include <array>
#include <mutex>

#include "assets.h"

namespace p8::assetgen {

namespace {

// Draws five full-size pictures from formulas and registers each with a smaller tile cut from it.
// Registering only stores callbacks in the catalogue; when one runs, it goes through a cache that
// draws its picture on first use, and a tile is a scaled copy of that same cached canvas. The
// painters work out each pixel's pattern from its coordinates and fixed seeds, then darken it with
// shared lighting helpers. The cache's static canvases are the only state kept between calls.
constexpr int kW = 1280, kH = 720;

// Returns a brightness factor: 1 around the middle, falling towards the corners. At a corner d is
// sqrt(0.8 + 1), about 1.34, so strength 0.55 leaves about 0.47. The 0.8 makes the left and right
// edges darken less than the top and bottom.
float vignette(float x, float y, float strength) {
  float dx = (x / kW - 0.5f) * 2.f, dy = (y / kH - 0.5f) * 2.f;
  float d = std::sqrt(dx * dx * 0.8f + dy * dy);
  return 1.f - strength * smoothstep(0.45f, 1.45f, d);
}

// A Gaussian falloff: 1 at c, about 0.37 at one radius, and never quite 0, so the light has no
// visible rim.
float spot(float x, float y, Vec2 c, float radius) {
  float d = (Vec2{x, y} - c).length() / radius;
  return std::exp(-d * d);
}

// Scales the colour and clamps it, which lets callers pass sums or factors above 1. The input
// alpha is dropped and the result is opaque.
Rgba shade(Rgba c, float k) { return {clamp01(c.r * k), clamp01(c.g * k), clamp01(c.b * k), 1}; }

Canvas woodFloor() {
  Canvas cv(kW, kH);
  const float rowH = 90.f;
  cv.paintAll([&](float x, float y) {
    int row = int(std::floor(y / rowH));
    // Each row gets its own shift and board length, so the end joints don't line up from row to
    // row.
    float rowOffset = hashf(row, 0, 201) * 700.f;
    float len = 480.f + hashf(row, 1, 201) * 300.f;
    float px = x + rowOffset;
    int plank = int(std::floor(px / len));
    float inX = px - plank * len, inY = y - row * rowH;
    float tone = hashf(row, plank, 202);
    Rgba light = mix(hex(0xB07844), hex(0xC98F55), tone);
    Rgba dark = mix(hex(0x6E3F1F), hex(0x85502A), tone);
    // Seeding by row and plank makes the grain break at every joint instead of running on into the
    // next board.
    uint32_t seed = hash3(row, plank, 203);
    float warp = fbm(px * 0.003f, inY * 0.04f, 3, seed) * 5.f;
    float grain = 0.5f + 0.5f * std::sin((inY * 0.18f + warp) * 3.1f);
    grain = std::pow(grain, 3.f);
    float fine = fbm(px * 0.08f, inY * 0.6f, 2, seed + 1);
    Rgba c = mix(light, dark, clamp01(grain * 0.55f + (fine - 0.5f) * 0.35f + 0.15f));
    // Gaps between boards, with a soft bevel on each board edge.
    float edgeY = std::min(inY, rowH - inY), edgeX = std::min(inX, len - inX);
    float gap = std::min(edgeY, edgeX);
    // Within 1.2 px of an edge is the dark gap. Just past it the factor starts at 0.82 and climbs
    // back to 1 over a few pixels.
    float k = gap < 1.2f ? 0.35f : 1.f - 0.18f * std::exp(-(gap - 1.2f) / 2.5f);
    if (inY > 1.2f && inY < 4.f) k *= 1.06f;  // top bevel catches the light
    float light2 = 0.55f + 0.65f * spot(x, y, {kW * 0.5f, kH * 0.48f}, 620.f);
    return shade(c, k * light2 * vignette(x, y, 0.55f));
  });
  return cv;
}

Canvas lounge() {
  Canvas cv(kW, kH);
  cv.paintAll([&](float x, float y) {
    Rgba base = mix(hex(0x3A0E16), hex(0x1C070B), y / kH);
    // Damask lattice: a diamond grid with a four-petal flower in each cell.
    const float cell = 120.f;
    float u = x / cell, v = y / cell;
    float fu = u - std::floor(u) - 0.5f, fv = v - std::floor(v) - 0.5f;
    // Zero where |fu| + |fv| is 0.5, a diamond touching the middle of each cell side, so
    // neighbouring cells join into one unbroken lattice.
    float diamond = std::fabs(std::fabs(fu) + std::fabs(fv) - 0.5f);
    float line = 1.f - smoothstep(0.0f, 0.025f, diamond);
    float r = std::sqrt(fu * fu + fv * fv), a = std::atan2(fv, fu);
    // The radius swings with the angle, from 0.23 along the axes to 0.09 on the diagonals, which
    // makes the four petals.
    float petal = 0.16f + 0.07f * std::cos(4.f * a);
    float flower = 1.f - smoothstep(petal - 0.012f, petal + 0.012f, r);
    float centre = 1.f - smoothstep(0.035f, 0.05f, r);
    float motif = std::max(line * 0.8f, flower * (1.f - centre * 0.6f));
    Rgba c = mix(base, hex(0x6A1E2A), motif * 0.55f);
    float fabric = fbm(x * 0.5f, y * 0.5f, 2, 301);
    c = shade(c, 0.9f + fabric * 0.2f);
    // Warm lamp over the table and a few soft lights in the room.
    float lamp = spot(x, y, {kW * 0.5f, kH * 0.42f}, 560.f);
    c = mix(c, hex(0xFFB36B), lamp * 0.22f);
    c = shade(c, 0.55f + 0.75f * lamp);
    for (int i = 0; i < 9; ++i) {
      Vec2 b{hashf(i, 1, 302) * kW, hashf(i, 2, 302) * kH};
      float rad = 25.f + hashf(i, 3, 302) * 45.f;
      float d = (Vec2{x, y} - b).length();
      float bokeh = 1.f - smoothstep(rad * 0.85f, rad, d);
      c = mix(c, hex(0xFFC98A), bokeh * 0.10f);
    }
    return shade(c, vignette(x, y, 0.7f));
  });
  return cv;
}

Canvas neon() {
  Canvas cv(kW, kH);
  cv.paintAll([&](float x, float y) {
    Rgba c = mix(hex(0x0A1640), hex(0x040819), y / kH);
    // Faint hexagon tiling.
    const float s = 46.f;
    float qx = x / (s * 1.7320508f), qy = y / s;
    float rowi = std::floor(qy / 1.5f);
    // Odd rows shift by half a cell, giving the honeycomb stagger; cx undoes the same shift to
    // find the cell's centre.
    float off = std::fmod(rowi, 2.f) * 0.5f;
    float cx = std::floor(qx + off) + 0.5f - off;
    float cyy = (rowi + 0.5f) * 1.5f;
    Vec2 p{(qx - cx) * 1.7320508f, qy - cyy};
    // Distance to the hex edge, approximate but smooth enough for faint lines.
    float hx = std::fabs(p.x), hy = std::fabs(p.y);
    float hexd = std::max(hx * 0.8660254f + hy * 0.5f, hy) - 0.75f;
    float lines = 1.f - smoothstep(0.f, 0.05f, std::fabs(hexd));
    c = mix(c, hex(0x1C3A8A), lines * 0.35f);
    // Neon tubes: a rounded frame in cyan and two magenta diagonals in the corners.
    float frame = std::fabs(
        sdRoundBox({x, y}, {kW * .5f, kH * .5f}, {kW * .5f - 38.f, kH * .5f - 38.f}, 60.f));
    // Dividing by the square root of 2 turns x + y - 260 into the perpendicular distance in
    // pixels, so tube widths mean the same here as on the frame.
    float diag1 = std::fabs((x + y) - 260.f) / 1.4142f;
    float diag2 = std::fabs((kW - x) + (kH - y) - 260.f) / 1.4142f;
    float diag = std::min(diag1, diag2);
    auto tube = [](float d, float core, float glow) {
      return (1.f - smoothstep(core * 0.6f, core, d)) + 0.55f * std::exp(-d / glow);
    };
    float cyan = tube(frame, 3.f, 16.f);
    float magenta = tube(diag, 2.5f, 14.f);
    // Channels may pass 1 here and in the centre glow; the final shade clamps them.
    c = {c.r + cyan * 0.15f + magenta * 0.95f, c.g + cyan * 0.85f + magenta * 0.18f,
         c.b + cyan * 1.0f + magenta * 0.85f, 1};
    float centre = spot(x, y, {kW * .5f, kH * .5f}, 640.f);
    c = {c.r + centre * 0.05f, c.g + centre * 0.08f, c.b + centre * 0.16f, 1};
    return shade(c, vignette(x, y, 0.45f));
  });
  // Dust of light specks.
  for (int i = 0; i < 90; ++i) {
    // The specks go on after the painting pass, so the vignette does not dim them.
    Vec2 p{hashf(i, 7, 401) * kW, hashf(i, 8, 401) * kH};
    float r = 1.f + hashf(i, 9, 401) * 2.5f;
    Rgba col = hashf(i, 10, 401) > 0.5f ? hex(0x7FE9FF, 0.5f) : hex(0xFF7AE0, 0.45f);
    // At four radii the falloff is exp(-16), so the box cuts off nothing visible. The clamping
    // keeps the loops inside the canvas for specks near an edge.
    int x0 = std::max(0, int(p.x - r * 4)), x1 = std::min(kW - 1, int(p.x + r * 4));
    int y0 = std::max(0, int(p.y - r * 4)), y1 = std::min(kH - 1, int(p.y + r * 4));
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        float d = (Vec2{x + .5f, y + .5f} - p).length();
        cv.add(x, y, col, std::exp(-(d * d) / (r * r)));
      }
  }
  return cv;
}

Canvas marble() {
  Canvas cv(kW, kH);
  // Turbulence: summed folded noise, which gives marble its long, branching veins.
  auto turbulence = [](float x, float y, uint32_t seed) {
    float sum = 0, amp = 0.5f;
    for (int o = 0; o < 5; ++o) {
      // Folding the noise about its middle leaves sharp creases at zero. Each octave has its own
      // seed, twice the frequency and half the weight.
      sum += amp * std::fabs(valueNoise(x, y, seed + o * 31u) * 2.f - 1.f);
      x *= 2.f;
      y *= 2.f;
      amp *= 0.5f;
    }
    return sum;
  };
  cv.paintAll([&](float x, float y) {
    float nx = x / 380.f, ny = y / 380.f;
    float t1 = turbulence(nx, ny, 501);
    float t2 = turbulence(nx * 1.7f + 3.1f, ny * 1.7f, 502);
    float main = std::fabs(std::sin((nx * 1.1f + ny * 0.6f) * 2.4f + t1 * 2.6f));
    float thin = std::fabs(std::sin((nx * 0.5f - ny * 1.2f) * 4.f + t2 * 3.2f));
    // Reuses t1, so the gold veins bend with the main ones.
    float gold = std::fabs(std::sin((nx * 0.9f + ny * 0.9f) * 1.5f + t1 * 1.6f + 1.9f));
    float cloud = fbm(nx * 2.5f, ny * 2.5f, 4, 503);
    Rgba c = mix(hex(0xF4F3F0), hex(0xDADBE0), cloud);
    c = mix(c, hex(0xC4C7CE), std::pow(1.f - main, 4.f) * 0.35f);  // soft cloud along the vein
    // Veins lie where the sine crosses zero, and the exponent sets their width. With main at 0.1,
    // power 4 still gives 0.66 but power 18 only 0.15, a narrow core inside the soft band.
    c = mix(c, hex(0x8E929C), std::pow(1.f - main, 18.f) * 0.8f);
    c = mix(c, hex(0xB5B8C0), std::pow(1.f - thin, 30.f) * 0.6f);
    c = mix(c, hex(0xC9A24A), std::pow(1.f - gold, 60.f) * 0.9f);
    float sheen = spot(x, y, {kW * 0.35f, kH * 0.25f}, 700.f);
    c = mix(c, Rgba{1, 1, 1, 1}, sheen * 0.12f);
    return shade(c, vignette(x, y, 0.35f));
  });
  return cv;
}

Canvas carpet() {
  Canvas cv(kW, kH);
  // Built once outside the per-pixel lambda, in cell units; its 0.085 tips stay inside the 0.12
  // ring.
  const std::vector<Vec2> starShape = starPoints({0, 0}, 0.085f, 0.035f, 8, 0.f);
  cv.paintAll([&](float x, float y) {
    Rgba c = hex(0x7A0C14);
    const float cell = 160.f;
    float fu = x / cell - std::floor(x / cell) - 0.5f, fv = y / cell - std::floor(y / cell) - 0.5f;
    float diamond = std::fabs(fu) + std::fabs(fv);
    float ring = std::sqrt(fu * fu + fv * fv);
    float gold = 0;
    // Taking the maximum keeps overlapping motifs at one gold strength instead of adding up.
    gold = std::max(gold, 1.f - smoothstep(0.012f, 0.024f, std::fabs(diamond - 0.42f)));
    gold = std::max(gold, 1.f - smoothstep(0.008f, 0.018f, std::fabs(diamond - 0.33f)));
    gold = std::max(gold, 1.f - smoothstep(0.01f, 0.022f, std::fabs(ring - 0.12f)));
    float star = sdPolygon({fu, fv}, starShape);
    gold = std::max(gold, 1.f - smoothstep(-0.004f, 0.006f, star));
    // Corners between the diamonds are a deeper red, so the gold pattern stands out.
    c = mix(c, hex(0x3A0508), 0.45f * smoothstep(0.42f, 0.46f, diamond));
    c = mix(c, hex(0xE0B04A), gold * 0.85f);
    float pile = fbm(x * 0.7f, y * 0.7f, 2, 601);
    c = shade(c, 0.82f + pile * 0.3f);
    float lamp = spot(x, y, {kW * .5f, kH * .48f}, 620.f);
    return shade(c, (0.55f + 0.6f * lamp) * vignette(x, y, 0.6f));
  });
  return cv;
}

Canvas render(int i) {
  switch (i) {
    case 0:
      return woodFloor();
    case 1:
      return lounge();
    case 2:
      return neon();
    case 3:
      return marble();
    default:
      return carpet();
  }
}

// Sizes the cache and bounds the registration loop. A new background also needs a case in render
// and an entry in kNames, or the loop reads past the names.
constexpr int kCount = 5;

// Each background is drawn once per run and shared by its full-size and preview files.
const Canvas& cached(int i) {
  static std::array<std::once_flag, kCount> once;
  static std::array<Canvas, kCount> canvases;
  // Concurrent callers for one index wait for a single drawing, while different indexes can draw
  // at the same time. If render throws, the flag stays unset and the next call tries again.
  std::call_once(once[size_t(i)], [i] { canvases[size_t(i)] = render(i); });
  return canvases[size_t(i)];
}

Canvas preview(int i) {
  const Canvas& full = cached(i);
  const int w = 256, h = 144;
  // 256 x 144 is exactly a fifth of the full size both ways, so nothing is stretched.
  Canvas small = full.resized(w, h);
  Mask round = Mask::fromSdf(w, h, [&](Vec2 p) {
    return sdRoundBox(p, {w * .5f, h * .5f}, {w * .5f - 1.f, h * .5f - 1.f}, 18.f);
  });
  small.clipTo(round);
  // Taking the absolute distance minus 1.5 turns the box outline into a 3 px line, lying 1.5 to
  // 4.5 px in from the tile's edge and so inside the clipped shape.
  Mask border = Mask::fromSdf(w, h, [&](Vec2 p) {
    return std::fabs(sdRoundBox(p, {w * .5f, h * .5f}, {w * .5f - 3.f, h * .5f - 3.f}, 16.f)) -
           1.5f;
  });
  small.fill(border, Rgba{1, 1, 1, 0.55f});
  return small;
}

// Indexed like the cases in render, so both orders must change together.
const char* kNames[] = {"wood floor", "dark lounge with damask wall and lamp light",
                        "blue neon room", "white and gold marble", "red casino carpet"};

}  // namespace

void addBackgroundAssets(Catalogue& c) {
  for (int i = 0; i < kCount; ++i) {
    // The lambda captures i by value, so it does not depend on the loop variable, and returns a
    // copy of the canvas, leaving the cached one untouched.
    c.push_back(image("textures/bg_" + std::to_string(i) + ".png",
                      std::string("Table background ") + std::to_string(i) + ": " + kNames[i],
                      [i] { return cached(i); }));
    c.push_back(image("textures/bg_preview_" + std::to_string(i) + ".png",
                      "Picker tile of background " + std::to_string(i) + " (rounded corners)",
                      [i] { return preview(i); }));
  }
}

}  // namespace p8::assetgen
