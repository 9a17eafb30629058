// Table art: tileable cloth in three colours, the wooden rail, pockets, rail diamonds and the
// soft shadow the table casts on the background.
#include "assets.h"

namespace p8::assetgen {

namespace {

// Three noise layers, seeded with seed, seed + 1 and seed + 2, only change the brightness of the
// base colour, so another colour with the same seed keeps the same weave.
Canvas cloth(Rgba base, uint32_t seed) {
  const int n = 512;
  Canvas cv(n, n);
  cv.paintAll([&](float x, float y) {
    float u = x / n, v = y / n;
    // Every noise layer wraps on the tile size, so the cloth repeats without a seam.
    float mottling = fbm(u * 6.f, v * 6.f, 4, seed, 6, 6);
    // The last two arguments repeat the coordinate multipliers 96 and 24; they must change
    // together or the tile edges stop matching. Cells are about 5 px wide and 21 px tall, which
    // draws the nap out vertically.
    float nap = fbm(u * 96.f, v * 24.f, 2, seed + 1, 96, 24);
    // Masking with n - 1 wraps the pixel index only because n is a power of two.
    float fibre = hashf(int(x) & (n - 1), int(y) & (n - 1), seed + 2);
    // If every layer spans 0 to 1, k runs from 0.825 to 1.035, so bright base channels need the
    // clamp below.
    float k = 0.93f + 0.10f * (mottling - 0.5f) * 2.f * 0.5f + 0.06f * (nap - 0.5f) +
              0.05f * (fibre - 0.5f);
    return Rgba{clamp01(base.r * k), clamp01(base.g * k), clamp01(base.b * k), 1};
  });
  return cv;
}

Canvas railWood() {
  const int w = 1024, h = 128;
  Canvas cv(w, h);
  const int periodCells = 8;  // along x, so the strip tiles horizontally
  cv.paintAll([&](float x, float y) {
    // u runs from 0 to 8 over the width, one noise cell per 128 px.
    float u = x / w * periodCells;
    float warp = fbm(u, y / 48.f, 4, 701, periodCells, 0) * 1.6f;
    // The sine repeats about every 11 px down the rail, and warp bends these lines as they run
    // along x.
    float grain = 0.5f + 0.5f * std::sin((y * 0.21f + warp * 2.2f) * 2.7f);
    // The sine is first lifted to 0..1, since a negative base has no real result here. The power
    // then narrows the dark lines: 0.5 becomes about 0.16.
    grain = std::pow(grain, 2.6f);
    float fine = fbm(u * 16.f, y / 4.f, 2, 702, periodCells * 16, 0);
    Rgba c =
        mix(hex(0x7A3B1C), hex(0x3E1A0B), clamp01(grain * 0.6f + (fine - 0.5f) * 0.35f + 0.1f));
    // Profile across the rail: rounded outer edge (top), flat varnished top, inner groove.
    float t = y / h;
    // The factors multiply, so order is free but they stack: at t = 0.88 the slope gives 0.88 and
    // the groove turns that into about 0.40.
    float k = 1.f;
    k *= 0.55f + 0.45f * smoothstep(0.f, 0.16f, t);
    k *= 1.f + 0.22f * std::exp(-std::pow((t - 0.22f) / 0.05f, 2.f));  // gloss line
    k *= 1.f - 0.12f * smoothstep(0.3f, 0.85f, t);
    if (t > 0.86f && t < 0.9f) k *= 0.45f;  // groove before the cushion
    if (t >= 0.9f) k *= 0.8f + 0.25f * (1.f - (t - 0.9f) / 0.1f);
    return Rgba{clamp01(c.r * k), clamp01(c.g * k), clamp01(c.b * k), 1};
  });
  return cv;
}

// Discs of radius 60, 55 and 47 are painted from the outside in, each covering the middle of the
// last. What stays visible is 5 px of chrome and 8 px of leather.
Canvas pocket() {
  const int n = 128;
  Canvas cv(n, n);
  const Vec2 c{64, 64};
  Mask rim = Mask::fromSdf(n, n, [&](Vec2 p) { return sdCircle(p, c, 60); });
  cv.shadow(rim, 3.f, 0, 2.f, Rgba{0, 0, 0, 0.5f});
  // Leather-and-chrome rim: light from the upper left.
  cv.paint(rim, [&](float x, float y) {
    // (0.6, 0.8) is a unit vector, so the projection spans -60..60 on this disc and t covers 0..1
    // exactly. The leather divides by 110 for its radius of 55.
    float t = clamp01(((x - c.x) * 0.6f + (y - c.y) * 0.8f) / 120.f + 0.5f);
    return mix(hex(0xCFD3D8), hex(0x4A4E55), t);
  });
  Mask leather = Mask::fromSdf(n, n, [&](Vec2 p) { return sdCircle(p, c, 55); });
  cv.paint(leather, [&](float x, float y) {
    float t = clamp01(((x - c.x) * 0.6f + (y - c.y) * 0.8f) / 110.f + 0.5f);
    return mix(hex(0x3A2A22), hex(0x140E0B), t);
  });
  Mask hole = Mask::fromSdf(n, n, [&](Vec2 p) { return sdCircle(p, c, 47); });
  cv.paint(hole, [&](float x, float y) {
    float d = (Vec2{x, y} - c).length() / 47.f;
    return mix(hex(0x020203), hex(0x15161A), smoothstep(0.2f, 1.f, d));
  });
  // Inner shadow: the rim shades the top of the hole.
  Mask inner = hole;
  // Removing a copy moved 7 px down leaves a crescent along the top. Blurring spreads it past the
  // edge, so the intersection has to come afterwards.
  inner.subtract(hole.shifted(0, 7.f));
  inner.blur(3.f);
  inner.intersect(hole);
  cv.fill(inner, Rgba{0, 0, 0, 0.7f});
  // A thin line in the middle of the chrome band. The extra term passes 1.2 once x + y exceeds 95
  // and so cuts the line off towards the lower right.
  Mask glint = Mask::fromSdf(n, n, [&](Vec2 p) {
    return std::fabs(sdCircle(p, c, 57.5f)) - 1.2f + std::max(0.f, (p.x + p.y - 80.f) * 0.08f);
  });
  cv.fill(glint, Rgba{1, 1, 1, 0.6f});
  return cv;
}

Canvas diamond() {
  const int n = 32;
  Canvas cv(n, n);
  std::vector<Vec2> shape = {{16, 3}, {27, 16}, {16, 29}, {5, 16}};
  Mask m = Mask::fromSdf(n, n, [&](Vec2 p) { return sdPolygon(p, shape); });
  cv.shadow(m, 1.2f, 0, 1.f, Rgba{0, 0, 0, 0.5f});
  cv.paint(m, [&](float x, float y) {
    float t = clamp01((x * 0.5f + y) / 42.f);
    return mix(hex(0xFFFFFF), hex(0xBFC8D6), t);
  });
  Mask hl = Mask::fromSdf(n, n, [&](Vec2 p) {
    return sdPolygon(p, std::vector<Vec2>{{16, 6}, {22, 14}, {16, 16}, {10, 14}});
  });
  cv.fill(hl, Rgba{1, 1, 1, 0.6f});
  // The absolute distance turns the filled shape into its outline, here 1 px wide and centred on
  // the edge.
  Mask edge = Mask::fromSdf(n, n, [&](Vec2 p) { return std::fabs(sdPolygon(p, shape)) - 0.5f; });
  cv.fill(edge, Rgba{0.3f, 0.3f, 0.35f, 0.6f});
  return cv;
}

// The box stops 48 px short of every border, which gives the blur room to fade out. Code that
// stretches the sprite relies on that margin.
Canvas tableShadow() {
  const int w = 640, h = 384;
  Canvas cv(w, h);
  Mask m = Mask::fromSdf(w, h, [&](Vec2 p) {
    return sdRoundBox(p, {w * .5f, h * .5f}, {w * .5f - 48.f, h * .5f - 48.f}, 40.f);
  });
  m.blur(18.f);
  cv.fill(m, Rgba{0, 0, 0, 0.65f});
  return cv;
}

}  // namespace

void addTableAssets(Catalogue& c) {
  c.push_back(image("textures/cloth_green.png", "Tileable green felt of the playing surface",
                    [] { return cloth(hex(0x1E8A4C), 801); }));
  c.push_back(image("textures/cloth_blue.png", "Tileable blue felt of the playing surface",
                    [] { return cloth(hex(0x1F5FAE), 802); }));
  c.push_back(image("textures/cloth_red.png", "Tileable red felt of the playing surface",
                    [] { return cloth(hex(0xA52330), 803); }));
  c.push_back(image("textures/rail_wood.png",
                    "Varnished wood of the rails; tiles horizontally, outer edge at the top",
                    [] { return railWood(); }));
  c.push_back(image("textures/pocket.png", "Pocket: dark hole in a leather and chrome rim",
                    [] { return pocket(); }));
  c.push_back(image("textures/diamond.png", "Pearl sight marker set into the rails",
                    [] { return diamond(); }));
  c.push_back(image("textures/table_shadow.png",
                    "Soft shadow stretched under the table (48 px of fade on each side)",
                    [] { return tableShadow(); }));
}

}  // namespace p8::assetgen
