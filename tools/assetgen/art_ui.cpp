// Interface sprites: panels, buttons, round icon buttons, HUD icons, bars, markers, the
// level-map pieces and the title logo. Glyphs are designed on a 100-unit square.
#include <functional>
#include <map>

#include "assets.h"

namespace p8::assetgen {

namespace {

using Sdf = std::function<float(Vec2)>;  // in design units (0..100), negative inside

// A glyph mask on a size x size canvas; `box` is the design square's placement in pixels.
Mask glyphMask(int size, const Sdf& f, float boxX = 0, float boxY = 0, float box = -1) {
  // A negative box, the default, means that the design square fills the whole canvas. k is then
  // the number of pixels per design unit.
  if (box < 0) box = float(size);
  const float k = box / 100.f;
  // The pixel is mapped into design units, and the distance that comes back is multiplied by k to
  // be in pixels again; without that the edge softness would depend on the glyph's size. With box
  // = 72 at (28, 23), k is 0.72 and pixel (64, 59) lands on (50, 50), the middle of the design.
  return Mask::fromSdf(size, size, [&](Vec2 p) {
    return f({(p.x - boxX) / k, (p.y - boxY) / k}) * k;
  });
}

// With negative meaning inside, the smaller distance is inside whenever either shape is.
float opUnion(float a, float b) { return std::min(a, b); }
// Keeps what is inside a and outside b. The operands can't be swapped: b is the shape cut away.
float opSub(float a, float b) { return std::max(a, -b); }

// thick is half the stroke width, so the band reaches from r - thick to r + thick.
float sdArc(Vec2 p, Vec2 c, float r, float a0Deg, float a1Deg, float thick) {
  // Ring segment between two angles (degrees, y down, clockwise from +x).
  Vec2 d = p - c;
  float ang = std::atan2(d.y, d.x) * kRad2Deg;
  // Brings any angle into 0..360, so that arcs crossing the +x axis compare correctly: -40 to 250
  // gives a span of 290. A full turn becomes 0, so this can't draw a closed ring and callers need
  // a span below 360.
  auto norm = [](float a) {
    while (a < 0) a += 360.f;
    while (a >= 360.f) a -= 360.f;
    return a;
  };
  float span = norm(a1Deg - a0Deg), rel = norm(ang - a0Deg);
  // Inside the span the nearest point lies on the circle itself. Outside it the nearest point is
  // one of the two ends, and measuring from there gives the stroke round caps of radius thick.
  if (rel <= span) return std::fabs(d.length() - r) - thick;
  Vec2 e0{c.x + std::cos(a0Deg * kDeg2Rad) * r, c.y + std::sin(a0Deg * kDeg2Rad) * r};
  Vec2 e1{c.x + std::cos(a1Deg * kDeg2Rad) * r, c.y + std::sin(a1Deg * kDeg2Rad) * r};
  return std::min((p - e0).length(), (p - e1).length()) - thick;
}

float sdCapsule(Vec2 p, Vec2 a, Vec2 b, float r) { return sdSegment(p, a, b) - r; }

// iq's heart: point at the bottom (0,0), top lobes near y = 1, y up.
float sdHeartUnit(Vec2 p) {
  // The heart is symmetric, so folding x to its positive side leaves one half to solve.
  p.x = std::fabs(p.x);
  auto dot2 = [](Vec2 v) { return Vec2::dot(v, v); };
  // Above the line x + y = 1 the nearest edge is the lobe, a circle around (0.25, 0.75) with
  // radius sqrt(2) / 4, about 0.354.
  if (p.y + p.x > 1.f) return std::sqrt(dot2(p - Vec2{0.25f, 0.75f})) - std::sqrt(2.f) / 4.f;
  // Below it, the nearest edge is either the notch at (0, 1) or the straight side y = x. (m, m) is
  // the projection on that side, held at the tip by the clamp. For (0, 0.5), m is 0.25, the
  // distance 0.354, and the sign is negative because the point lies above the side, inside the
  // heart.
  float m = std::max(p.x + p.y, 0.f) * 0.5f;
  return std::sqrt(std::min(dot2(p - Vec2{0.f, 1.f}), dot2(p - Vec2{m, m}))) *
         (p.x - p.y > 0 ? 1.f : -1.f);
}

// --- Glyphs (white, in design units) --------------------------------------------------------

float gPause(Vec2 p) {
  return opUnion(sdRoundBox(p, {38, 50}, {7, 20}, 4), sdRoundBox(p, {62, 50}, {7, 20}, 4));
}
// Subtracting a constant grows a polygon and rounds its corners, so the visible triangle is 4
// units larger on every side than these points. The other polygon glyphs use the same trick with
// their own amounts.
float gPlay(Vec2 p) { return sdPolygon(p, {{38, 28}, {74, 50}, {38, 72}}) - 4.f; }
float gNext(Vec2 p) {
  return opUnion(sdPolygon(p, {{32, 30}, {60, 50}, {32, 70}}) - 3.5f,
                 sdRoundBox(p, {68, 50}, {5, 20}, 3));
}
float gBack(Vec2 p) {
  float head = sdPolygon(p, {{26, 50}, {50, 28}, {50, 72}}) - 3.f;
  return opUnion(head, sdRoundBox(p, {60, 50}, {16, 8}, 3));
}
// The door is cut from the finished union, so whatever lies under the glyph shows through it.
float gHome(Vec2 p) {
  float roof = sdPolygon(p, {{50, 22}, {78, 48}, {22, 48}}) - 3.f;
  float body = sdRoundBox(p, {50, 60}, {20, 17}, 3);
  float door = sdRoundBox(p, {50, 68}, {6, 10}, 2);
  return opSub(opUnion(roof, body), door);
}
// The arc turns clockwise for 290 degrees from -40, leaving a gap of 70 degrees near the top
// right. It starts near (65, 39), inside the arrow head, so moving the centre or changing the
// radius means moving the head too.
float gRestart(Vec2 p) {
  float arc = sdArc(p, {50, 52}, 20, -40.f, 250.f, 5.5f);
  // Arrow head at the arc's start (upper right), pointing along the turn.
  float head = sdPolygon(p, {{60, 22}, {76, 38}, {56, 42}}) - 1.5f;
  return opUnion(arc, head);
}
float gClose(Vec2 p) {
  return opUnion(sdCapsule(p, {33, 33}, {67, 67}, 7), sdCapsule(p, {67, 33}, {33, 67}, 7));
}
// The body radius varies with the angle between 24 and 31. cos(8a) peaks eight times per turn and,
// as 8 is a whole number, joins up where atan2 jumps from 180 to -180 degrees.
float gSettings(Vec2 p) {
  Vec2 d = p - Vec2{50, 50};
  float r = d.length(), a = std::atan2(d.y, d.x);
  // Eight teeth with soft flanks.
  float tooth = smoothstep(-0.25f, 0.25f, std::cos(a * 8.f));
  // r minus a radius that changes with the angle overstates the distance on the tooth flanks. The
  // factor 0.8 below tempers this without moving the outline, because zero stays zero.
  float outer = r - (24.f + 7.f * tooth);
  return opSub(outer * 0.8f, sdCircle(p, {50, 50}, 10));
}
float gSpeaker(Vec2 p) {
  return sdPolygon(p, {{22, 41}, {34, 41}, {50, 27}, {50, 73}, {34, 59}, {22, 59}}) - 2.f;
}
// Both waves are centred at (50, 50), by the mouth of the speaker, and cover 50 degrees either
// side of the +x axis.
float gSound(Vec2 p) {
  float waves =
      opUnion(sdArc(p, {50, 50}, 12, -50, 50, 3.5f), sdArc(p, {50, 50}, 24, -50, 50, 3.5f));
  return opUnion(gSpeaker(p), waves);
}
float gSoundOff(Vec2 p) {
  float x = opUnion(sdCapsule(p, {60, 40}, {78, 60}, 4), sdCapsule(p, {78, 40}, {60, 60}, 4));
  return opUnion(gSpeaker(p), x);
}
float gMusic(Vec2 p) {
  float heads = opUnion(sdCircle(p, {36, 68}, 9), sdCircle(p, {66, 62}, 9));
  float stems =
      opUnion(sdRoundBox(p, {43, 46}, {2.8f, 22}, 1), sdRoundBox(p, {73, 40}, {2.8f, 22}, 1));
  float beam = sdPolygon(p, {{40, 22}, {76, 14}, {76, 26}, {40, 34}});
  return opUnion(opUnion(heads, stems), beam);
}
// The wide capsule is cut out of the note first and the thin one added afterwards, which leaves
// 5.5 units clear on each side of the slash. Doing the union first would let the cut erase the
// slash as well.
float gMusicOff(Vec2 p) {
  float slash = sdCapsule(p, {24, 22}, {80, 80}, 4.5f);
  float gap = sdCapsule(p, {24, 22}, {80, 80}, 10.f);
  return opUnion(opSub(gMusic(p), gap), slash);
}
// Basket, frame and wheels are separate strokes merged by taking the smallest distance. The
// frame's capsules share their end points, so the round caps form the joints.
float gShop(Vec2 p) {
  // A shopping cart: basket, frame with handle, two wheels.
  float basket = sdPolygon(p, {{31, 36}, {80, 36}, {73, 58}, {37, 58}}) - 3.f;
  float frame =
      std::min({sdCapsule(p, {17, 27}, {27, 27}, 3.5f), sdCapsule(p, {27, 27}, {38, 65}, 3.5f),
                sdCapsule(p, {38, 65}, {74, 65}, 3.5f)});
  float wheels = std::min(sdCircle(p, {42, 76}, 6), sdCircle(p, {70, 76}, 6));
  return std::min({basket, frame, wheels});
}
// The tick is cut out of the shield instead of drawn on it, since a glyph has a single colour and
// an added tick would vanish.
float gPrivacy(Vec2 p) {
  float shield = sdPolygon(p, {{50, 18}, {76, 28}, {74, 54}, {50, 82}, {26, 54}, {24, 28}}) - 2.f;
  float check =
      opUnion(sdCapsule(p, {38, 50}, {47, 59}, 3.5f), sdCapsule(p, {47, 59}, {63, 41}, 3.5f));
  return opSub(shield, check);
}
float gCheck(Vec2 p) {
  return opUnion(sdCapsule(p, {30, 52}, {44, 66}, 6.5f), sdCapsule(p, {44, 66}, {71, 36}, 6.5f));
}
// Body and shackle are separate functions so that lock() can paint them in different colours.
float gLockBody(Vec2 p) {
  float body = sdRoundBox(p, {50, 62}, {24, 20}, 6);
  float hole = opUnion(sdCircle(p, {50, 58}, 5), sdRoundBox(p, {50, 67}, {2.5f, 7}, 1.5f));
  return opSub(body, hole);
}
// The arc is the upper half circle. It ends at x = 36 and x = 64, exactly where the legs are
// centred, and the legs run down to y = 50, behind the body whose top is at 42.
float gLockShackle(Vec2 p) {
  float arc = sdArc(p, {50, 40}, 14, 180, 360, 4.5f);
  float legs =
      opUnion(sdRoundBox(p, {36, 44}, {4.5f, 6}, 1), sdRoundBox(p, {64, 44}, {4.5f, 6}, 1));
  return opUnion(arc, legs);
}

// --- Building blocks ------------------------------------------------------------------------

Canvas roundButton(const Sdf& glyph, Rgba top, Rgba bottom) {
  const int n = 128;
  Canvas cv(n, n);
  Mask body = Mask::fromSdf(n, n, [](Vec2 p) { return sdCircle(p, {64, 62}, 56); });
  cv.shadow(body, 3.5f, 0, 4.f, Rgba{0, 0, 0.05f, 0.45f});
  drawGlossyShape(cv, body, top, bottom, 6.f);
  // The ring and the symbol share the centre (64, 59), 3 px above that of the disc. Move them
  // together.
  Mask ring = Mask::fromSdf(n, n, [](Vec2 p) {
    return std::fabs(sdCircle(p, {64, 59}, 50)) - 1.2f;
  });
  cv.fill(ring, Rgba{1, 1, 1, 0.22f});
  Mask g = glyphMask(n, glyph, 64 - 36, 59 - 36, 72);
  drawGlyph(cv, g);
  return cv;
}

struct ButtonColors {
  Rgba top, bottom;
};
// The table is built on the first call and shared from then on. Callers look colours up with at(),
// which throws std::out_of_range for a name that isn't listed, so a new colour has to be added
// here first.
const std::map<std::string, ButtonColors>& buttonColors() {
  static const std::map<std::string, ButtonColors> colors = {
      {"green", {hex(0x7BE05A), hex(0x27A23A)}},  {"blue", {hex(0x5EB8FF), hex(0x2461D8)}},
      {"red", {hex(0xFF7A6B), hex(0xD0262E)}},    {"yellow", {hex(0xFFE066), hex(0xF29A12)}},
      {"grey", {hex(0xC9D0DA), hex(0x7C8796)}},   {"orange", {hex(0xFFB35A), hex(0xE8621A)}},
      {"purple", {hex(0xC08BFF), hex(0x6A36D0)}},
  };
  return colors;
}

Canvas button(const ButtonColors& col) {
  const int w = 320, h = 112;
  Canvas cv(w, h);
  // The body starts 10 px from the left and right borders and its corners have a radius of 40, so
  // the curves end 50 px in. That keeps them within the 56 px slices named in the catalogue; a
  // larger radius or margin would get stretched.
  Mask body = Mask::fromSdf(w, h, [&](Vec2 p) {
    return sdRoundBox(p, {w * .5f, h * .5f - 3.f}, {w * .5f - 10.f, h * .5f - 11.f}, 40.f);
  });
  cv.shadow(body, 4.f, 0, 5.f, Rgba{0, 0, 0.05f, 0.45f});
  drawGlossyShape(cv, body, col.top, col.bottom, 8.f);
  return cv;
}

// As with the buttons, the 16 px margin and the corner radius of 36 add up to 52 px and must stay
// below the 56 px slice border.
Canvas panel() {
  const int n = 192;
  Canvas cv(n, n);
  Mask body = Mask::fromSdf(n, n, [](Vec2 p) { return sdRoundBox(p, {96, 94}, {80, 80}, 36); });
  cv.shadow(body, 6.f, 0, 6.f, Rgba{0, 0, 0.05f, 0.5f});
  Mask border = Mask::fromSdf(n, n, [](Vec2 p) { return sdRoundBox(p, {96, 94}, {80, 80}, 36); });
  cv.paint(border, [](float, float y) { return mix(hex(0x8FA6FF), hex(0x4A58C8), y / 192.f); });
  // Half size and radius both shrink by 6, so the border keeps the same 6 px width around the
  // corners.
  Mask inner = Mask::fromSdf(n, n, [](Vec2 p) { return sdRoundBox(p, {96, 94}, {74, 74}, 30); });
  paintVertical(cv, inner, hex(0x2C3A8C), hex(0x17205A), 20, 150.f);
  Mask sheen = Mask::fromSdf(
      n, n,
      [](Vec2 p) {
        return sdRoundBox(p, {96, 50}, {68, 26}, 24);
      },
      10.f);
  // Clips the sheen to the inner field so that it can't lighten the border.
  sheen.intersect(inner);
  cv.fill(sheen, Rgba{1, 1, 1, 0.07f});
  return cv;
}

// Every length is given for a 128 px sprite and multiplied by k, shadow included, so the 48 px
// star is drawn afresh in the same proportions rather than scaled down.
Canvas star(bool full, int n) {
  Canvas cv(n, n);
  const float k = n / 128.f;
  const Vec2 c{n * .5f, n * .53f};
  // The polygon is drawn 8 k smaller and grown back by the same amount to round its tips: at 128
  // px a radius of 48 grows to about 56. A negative grow gives a smaller star of the same form,
  // and -4 k leaves a rim of 4 k.
  auto shape = [&](float grow) {
    return Mask::fromSdf(n, n, [&, grow](Vec2 p) {
      return sdPolygon(p, starPoints(c, 56 * k - 8 * k, 26 * k - 4 * k, 5, 0)) - (8 * k + grow);
    });
  };
  Mask body = shape(0);
  if (full) {
    cv.shadow(body, 3.f * k, 0, 4.f * k, Rgba{0.3f, 0.12f, 0, 0.45f});
    cv.fill(body, hex(0xD9801A));
    Mask face = shape(-4.f * k);
    paintVertical(cv, face, hex(0xFFF07A), hex(0xFFB21E), 10 * k, 100 * k);
    // Facets: the upper-left half of each point a touch lighter.
    Mask facet =
        Mask::fromSdf(n, n, [&](Vec2 p) { return (p.x - c.x) * 0.3f + (p.y - c.y) + 6 * k; });
    // The facet is a half plane without bounds, so it has to be cut down to the face before
    // filling.
    facet.intersect(face);
    cv.fill(facet, Rgba{1, 1, 0.85f, 0.25f});
    drawGlint(cv, {c.x - 14 * k, c.y - 18 * k}, 8 * k, 6.f * k, 0.6f);
  } else {
    cv.fill(body, Rgba{0.05f, 0.07f, 0.16f, 0.55f});
    Mask face = shape(-4.f * k);
    cv.fill(face, Rgba{0.22f, 0.27f, 0.45f, 0.9f});
    Mask inset = face;
    // Removing a copy moved down by 4 k leaves strips below the upper edges. Filled dark, they
    // make the slot look sunken.
    inset.subtract(face.shifted(0, 4.f * k));
    cv.fill(inset, Rgba{0, 0, 0.05f, 0.45f});
  }
  return cv;
}

Canvas coin(int n) {
  Canvas cv(n, n);
  const float k = n / 128.f;
  // The face sits 2 k above the middle and the dark edge disc, of equal radius, 2 k below it. The
  // edge therefore shows only as a crescent of up to 4 k at the bottom, which gives the coin its
  // thickness.
  const Vec2 c{n * .5f, n * .5f - 2 * k};
  Mask edge = Mask::fromSdf(n, n, [&](Vec2 p) { return sdCircle(p, {c.x, c.y + 4 * k}, 56 * k); });
  cv.shadow(edge, 3.f * k, 0, 3.f * k, Rgba{0.25f, 0.1f, 0, 0.4f});
  cv.fill(edge, hex(0xB8640E));
  Mask face = Mask::fromSdf(n, n, [&](Vec2 p) { return sdCircle(p, c, 56 * k); });
  cv.paint(face, [&](float x, float y) {
    // The direction (0.5, 1) is longer than a unit vector, so at the rim the value runs from about
    // -0.07 to 1.07 and needs the clamp.
    float t = clamp01(((x - c.x) * 0.5f + (y - c.y)) / (110 * k) + 0.5f);
    return mix(hex(0xFFE877), hex(0xF0A020), t);
  });
  Mask inner =
      Mask::fromSdf(n, n, [&](Vec2 p) { return std::fabs(sdCircle(p, c, 44 * k)) - 2.5f * k; });
  cv.fill(inner, Rgba{0.75f, 0.42f, 0.05f, 0.7f});
  Mask emboss = Mask::fromSdf(
      n, n, [&](Vec2 p) { return sdPolygon(p, starPoints(c, 27 * k, 12 * k, 5, 0)) - 2 * k; });
  // The dark copy goes down first, 2 k lower, and the bright star then covers all but its lower
  // edge.
  cv.fill(emboss.shifted(0, 2.f * k), Rgba{0.7f, 0.38f, 0.02f, 0.8f});
  cv.fill(emboss, hex(0xFFD54A));
  drawGlint(cv, {c.x - 20 * k, c.y - 24 * k}, 10 * k, 8 * k, 0.65f);
  return cv;
}

// Body and face come from one distance function with a different grow, so the dark rim follows the
// outline evenly at 4 k.
Canvas heart(int n) {
  Canvas cv(n, n);
  const float k = n / 128.f;
  auto sdf = [&](Vec2 p, float grow) {
    // Map pixels into the unit heart: bottom tip at y = 110 k, width about 104 k.
    float s = 84.f * k;
    // The unit heart has y pointing up and its tip at the origin, so y is flipped here.
    // Multiplying the result by s turns the distance back into pixels, which grow needs because it
    // is in pixels too.
    Vec2 q{(p.x - n * .5f) / s, (110.f * k - p.y) / s};
    return sdHeartUnit(q) * s - grow;
  };
  Mask body = Mask::fromSdf(n, n, [&](Vec2 p) { return sdf(p, 0); });
  cv.shadow(body, 3.f * k, 0, 4.f * k, Rgba{0.3f, 0, 0.05f, 0.45f});
  cv.fill(body, hex(0xA3101E));
  Mask face = Mask::fromSdf(n, n, [&](Vec2 p) { return sdf(p, -4.f * k); });
  paintVertical(cv, face, hex(0xFF6B7A), hex(0xD81B36), 20 * k, 90 * k);
  Mask hl = Mask::fromSdf(
      n, n,
      [&](Vec2 p) {
        return sdRoundBox(p, {38 * k, 42 * k}, {10 * k, 6 * k}, 6 * k);
      },
      5.f * k);
  cv.fill(hl, Rgba{1, 1, 1, 0.6f});
  return cv;
}

Canvas timer(int n) {
  Canvas cv(n, n);
  const float k = n / 128.f;
  const Vec2 c{64 * k, 70 * k};
  // Case, stem, neck and side knob form a single mask, so they cast one shadow and share one
  // gradient with no seams between them.
  Mask all = Mask::fromSdf(n, n, [&](Vec2 p) {
    float body = sdCircle(p, c, 48 * k);
    float stem = sdRoundBox(p, {64 * k, 18 * k}, {10 * k, 6 * k}, 3 * k);
    float neck = sdRoundBox(p, {64 * k, 26 * k}, {4 * k, 6 * k}, 1 * k);
    float knob = sdRoundBox(p, {98 * k, 32 * k}, {6 * k, 5 * k}, 2 * k);
    return std::min({body, stem, neck, knob});
  });
  cv.shadow(all, 3.f * k, 0, 4.f * k, Rgba{0, 0, 0.05f, 0.45f});
  paintVertical(cv, all, hex(0x6FC3FF), hex(0x2560D0), 0, n);
  Mask face = Mask::fromSdf(n, n, [&](Vec2 p) { return sdCircle(p, c, 38 * k); });
  paintVertical(cv, face, hex(0xFFFFFF), hex(0xDCE6F2), 30 * k, 80 * k);
  // Twelve ticks, 30 degrees apart. With d = (sin a, -cos a), i = 0 points up and i = 3 points
  // right, so they run clockwise. Every third tick is 7 long instead of 4, and all end at a radius
  // of 33 k, within the face of 38 k.
  for (int i = 0; i < 12; ++i) {
    float a = i * kPi / 6.f;
    Vec2 d{std::sin(a), -std::cos(a)};
    float len = i % 3 == 0 ? 7.f : 4.f;
    Mask tick = Mask::fromSdf(n, n, [&](Vec2 p) {
      return sdCapsule(p, c + d * (33 * k - len * k), c + d * (33 * k), 1.6f * k);
    });
    cv.fill(tick, hex(0x33415C));
  }
  // A red wedge of the time already gone, and the hand.
  Mask wedge = Mask::fromSdf(n, n, [&](Vec2 p) {
    Vec2 d = p - c;
    // Swapping the arguments puts zero at the top, with angles growing clockwise. The left half
    // comes out negative and is excluded, so this test works for wedges of up to half a turn.
    float a = std::atan2(d.x, -d.y);
    // This is a plain inside/outside switch, not a distance, so the straight sides get a hard
    // edge. The limit of 1.9 radians, about 109 degrees, must match the angle of the hand below,
    // which covers one of these sides.
    float inside = (a >= 0.f && a <= 1.9f) ? -1.f : 1.f;
    return std::max(d.length() - 26 * k, inside * 3.f);
  });
  cv.fill(wedge, Rgba{0.93f, 0.25f, 0.25f, 0.35f});
  Mask hand = Mask::fromSdf(n, n, [&](Vec2 p) {
    Vec2 tip = c + Vec2{std::sin(1.9f), -std::cos(1.9f)} * (28 * k);
    return std::min(sdCapsule(p, c, tip, 2.6f * k), sdCircle(p, c, 4.5f * k));
  });
  cv.fill(hand, hex(0xD8262B));
  return cv;
}

Canvas trophy() {
  const int n = 256;
  Canvas cv(n, n);
  auto shapeSdf = [](Vec2 p) {
    // Bowl: the lower half of an ellipse closed by a flat rim.
    Vec2 q{(p.x - 128) / 70.f, (p.y - 58) / 88.f};
    float bowl = (q.length() - 1.f) * 70.f;
    // Cuts off everything above y = 58, which leaves the flat top that the rim later covers.
    bowl = std::max(bowl, 58.f - p.y);
    // Two half rings placed 66 px either side of the axis at x = 128, each bulging outwards.
    float handles =
        std::min(sdArc(p, {62, 92}, 26, 90, 270, 8), sdArc(p, {194, 92}, 26, -90, 90, 8));
    // The stem starts at y = 140, above the bowl's lowest point at 146, so the two overlap without
    // a gap.
    float stem = sdPolygon(p, {{116, 140}, {140, 140}, {134, 190}, {122, 190}});
    float base1 = sdRoundBox(p, {128, 200}, {40, 10}, 4);
    float base2 = sdRoundBox(p, {128, 222}, {56, 14}, 6);
    return std::min({bowl, handles, stem, base1, base2});
  };
  Mask all = Mask::fromSdf(n, n, shapeSdf);
  cv.shadow(all, 5.f, 0, 6.f, Rgba{0.2f, 0.08f, 0, 0.45f});
  cv.paint(all, [](float x, float) {
    // Polished gold: bright band left of centre, darker flanks.
    float t = (x - 100.f) / 110.f;
    float band = std::exp(-t * t * 3.f);
    return mix(hex(0xC7781A), hex(0xFFE27A), band);
  });
  Mask rim = Mask::fromSdf(n, n, [](Vec2 p) { return sdRoundBox(p, {128, 60}, {72, 5}, 4); });
  cv.fill(rim, hex(0xFFF2B0));
  Mask plate = Mask::fromSdf(n, n, [](Vec2 p) { return sdRoundBox(p, {128, 222}, {34, 7}, 3); });
  cv.fill(plate, hex(0x8A4E10));
  Mask emblem = Mask::fromSdf(n, n, [](Vec2 p) {
    return sdPolygon(p, starPoints({128, 98}, 26, 11, 5, 0)) - 2;
  });
  cv.fill(emblem.shifted(0, 2), Rgba{0.55f, 0.3f, 0.02f, 0.8f});
  cv.fill(emblem, hex(0xFFF4C2));
  Mask hl = Mask::fromSdf(
      n, n,
      [](Vec2 p) {
        return sdRoundBox(p, {92, 96}, {6, 26}, 6);
      },
      6.f);
  cv.fill(hl, Rgba{1, 1, 1, 0.5f});
  return cv;
}

// The shadow and the highlight below use fixed pixel sizes that don't follow n, so they look
// relatively heavier on the 72 px lock of levelButton() than on the 128 px sprite.
Canvas lock(int n) {
  Canvas cv(n, n);
  Mask shackle = glyphMask(n, gLockShackle);
  Mask body = glyphMask(n, gLockBody);
  // Both parts cast their shadow as one shape. With separate shadows the body would darken the
  // shackle behind it.
  Mask all = shackle;
  all.unite(body);
  cv.shadow(all, 2.5f, 0, 3.f, Rgba{0, 0, 0.05f, 0.45f});
  cv.paint(shackle,
           [n](float x, float) { return mix(hex(0xE6EBF2), hex(0x8792A3), clamp01(x / n)); });
  paintVertical(cv, body, hex(0xFFD65A), hex(0xE0901A), n * 0.4f, n * 0.45f);
  Mask rim = body;
  // The 3 px strip that remains follows the top of the body and also the lower edge of the
  // keyhole, where it reads as a lit lip.
  rim.subtract(body.shifted(0, 3.f));
  cv.fill(rim, Rgba{1, 1, 1, 0.45f});
  return cv;
}

Canvas flag(int n) {
  Canvas cv(n, n);
  const float k = n / 128.f;
  Mask pole = Mask::fromSdf(n, n, [&](Vec2 p) {
    return sdRoundBox(p, {30 * k, 68 * k}, {3.5f * k, 50 * k}, 3 * k);
  });
  Mask knob = Mask::fromSdf(n, n, [&](Vec2 p) { return sdCircle(p, {30 * k, 16 * k}, 7 * k); });
  Mask cloth = Mask::fromSdf(n, n, [&](Vec2 p) {
    // x is 0 at the pole and 1 at the free end. The wave is multiplied by x, so the cloth stays
    // fixed at the pole and swings more further out: 1.5 k down at x = 0.25, 4.5 k up at x = 0.75.
    float x = (p.x - 33 * k) / (80 * k);
    float wave = std::sin(x * 2.f * kPi) * 6.f * k * x;
    // The lower edge also rises by 8 k along the length, narrowing the flag from 48 k to 40 k.
    float top = 22 * k + wave, bottom = 70 * k + wave - x * 8 * k;
    float dx = std::max(33 * k - p.x, p.x - 113 * k);
    float dy = std::max(top - p.y, p.y - bottom);
    return std::max(dx, dy);
  });
  Mask all = pole;
  // The pole, knob and cloth are merged for the shadow only; each is painted from its own mask
  // afterwards.
  all.unite(knob).unite(cloth);
  cv.shadow(all, 2.5f * k, 2 * k, 3.f * k, Rgba{0, 0, 0.05f, 0.4f});
  cv.paint(pole, [](float x, float) {
    return mix(hex(0xF2F4F7), hex(0x8C96A6), clamp01((x - 20) / 20.f));
  });
  cv.fill(knob, hex(0xFFCC33));
  cv.paint(cloth, [&](float x, float y) {
    float xx = (x - 33 * k) / (80 * k);
    // The shading runs along the same 0..1 length as the wave: a factor of 1.1 at both ends and
    // 0.8 in the middle. Keep the 33 k and 80 k here equal to those of the cloth shape.
    float fold = 0.5f + 0.5f * std::cos(xx * 2.f * kPi);
    Rgba base = mix(hex(0xFF4D4D), hex(0xC01628), clamp01(y / (80 * k)));
    return scaleRgb(base, 0.8f + 0.3f * fold);
  });
  Mask mark = Mask::fromSdf(n, n, [&](Vec2 p) {
    return sdPolygon(p, starPoints({70 * k, 46 * k}, 13 * k, 5.5f * k, 5, 0));
  });
  cv.fill(mark, Rgba{1, 1, 1, 0.95f});
  return cv;
}

Canvas hand(int n) {
  Canvas cv(n, n);
  const float k = n / 128.f;
  // The parts are laid out on a 128-unit square: p is divided by k on the way in and the distance
  // multiplied by k on the way out, so the 4 k outline is measured in pixels.
  auto sdf = [&](Vec2 p) {
    p = p / k;
    float palm = sdRoundBox(p, {62, 80}, {26, 24}, 14);
    float f1 = sdCapsule(p, {44, 70}, {42, 34}, 7.5f);
    float f2 = sdCapsule(p, {57, 66}, {57, 22}, 7.5f);
    float f3 = sdCapsule(p, {70, 66}, {72, 26}, 7.5f);
    float f4 = sdCapsule(p, {82, 72}, {87, 40}, 7);
    float thumb = sdCapsule(p, {42, 88}, {20, 64}, 8);
    return std::min({palm, f1, f2, f3, f4, thumb}) * k;
  };
  // The same shape grown by 4 k is filled first, and the white hand on top leaves it visible as an
  // even dark outline.
  Mask outline = Mask::fromSdf(n, n, [&](Vec2 p) { return sdf(p) - 4 * k; });
  cv.shadow(outline, 3.f * k, 0, 4.f * k, Rgba{0, 0, 0.05f, 0.4f});
  cv.fill(outline, hex(0x25306B));
  Mask body = Mask::fromSdf(n, n, sdf);
  paintVertical(cv, body, hex(0xFFFFFF), hex(0xD8E0EC), 20 * k, 90 * k);
  return cv;
}

Canvas powerTrack() {
  const int w = 96, h = 700;
  Canvas cv(w, h);
  Mask outer = Mask::fromSdf(w, h, [&](Vec2 p) { return sdRoundBox(p, {48, 350}, {40, 342}, 36); });
  cv.shadow(outer, 5.f, 0, 5.f, Rgba{0, 0, 0.05f, 0.5f});
  cv.paint(outer,
           [](float x, float) { return mix(hex(0x5A6BD6), hex(0x2A3488), clamp01(x / 96.f)); });
  Mask slot = Mask::fromSdf(w, h, [&](Vec2 p) { return sdRoundBox(p, {48, 350}, {30, 332}, 28); });
  cv.paint(slot, [](float, float y) {
    // Power scale down the slot: calm green at the top, hot red at full pull.
    float t = clamp01((y - 20.f) / 660.f);
    Rgba g = t < 0.5f ? mix(hex(0x1D6B3A), hex(0x8C7A12), t * 2.f)
                      : mix(hex(0x8C7A12), hex(0x8C1A1A), (t - .5f) * 2.f);
    return scaleRgb(g, 0.55f);
  });
  Mask inner = slot;
  // The copy moves right and down, so the strip that remains lies along the left and top sides. It
  // is blurred next and then clipped, so that no shadow falls on the frame.
  inner.subtract(slot.shifted(8.f, 6.f));
  inner.blur(4.f);
  inner.intersect(slot);
  cv.fill(inner, Rgba{0, 0, 0, 0.6f});
  for (int i = 1; i < 10; ++i) {
    // Nine ticks split the 660 px scale into ten equal parts, with i = 5 at y = 350 in the middle.
    // They start at x = 20; odd ones end at 30, even ones at 36. Start and step follow the numbers
    // of the gradient above.
    float y = 20.f + i * 66.f;
    Mask tick = Mask::fromSdf(w, h, [&](Vec2 p) {
      return sdCapsule(p, {20, y}, {i % 2 ? 30.f : 36.f, y}, 1.5f);
    });
    cv.fill(tick, Rgba{1, 1, 1, 0.45f});
  }
  return cv;
}

// With track set, top and bottom are ignored, which is why callers pass empty colours. A track and
// its fill drawn at the same size have the same outline, so one fits exactly over the other.
Canvas capsuleBar(int w, int h, Rgba top, Rgba bottom, bool track) {
  Canvas cv(w, h);
  // The corner radius equals half the body height, which makes the ends half circles. For h = 48
  // it is 21, and with the 3 px margin the curve ends at 24 px, the slice width named for the
  // progress bar.
  const float r = h * .5f - 3.f;
  Mask body = Mask::fromSdf(w, h, [&](Vec2 p) {
    return sdRoundBox(p, {w * .5f, h * .5f}, {w * .5f - 3.f, r}, r);
  });
  if (track) {
    cv.fill(body, hex(0x0E1440, 0.85f));
    Mask inset = body;
    // Same steps as the slot of the power track: cut, blur, then clip, giving a soft shadow under
    // the upper edge.
    inset.subtract(body.shifted(0, 4.f));
    inset.blur(1.5f);
    inset.intersect(body);
    cv.fill(inset, Rgba{0, 0, 0, 0.55f});
    Mask edge = Mask::fromSdf(w, h, [&](Vec2 p) {
      return std::fabs(sdRoundBox(p, {w * .5f, h * .5f}, {w * .5f - 3.f, r}, r)) - 1.f;
    });
    cv.fill(edge, Rgba{0.55f, 0.65f, 1.f, 0.5f});
  } else {
    drawGlossyShape(cv, body, top, bottom, 0.f);
    // Diagonal stripes give the fill a sense of motion.
    Mask stripes = Mask::fromSdf(w, h, [&](Vec2 p) {
      // The pattern repeats every 28 px of x + y, and a pixel belongs to a stripe while s lies
      // between 1 and 13. Along a row that makes 12 px of stripe and 16 px of gap.
      float s = std::fmod(p.x + p.y + 1000.f, 28.f);
      return std::fabs(s - 7.f) - 6.f;
    });
    stripes.intersect(body);
    cv.fill(stripes, Rgba{1, 1, 1, 0.12f});
  }
  return cv;
}

Canvas glow(int n) {
  Canvas cv(n, n);
  cv.paintAll([n](float x, float y) {
    float d = (Vec2{x, y} - Vec2{n * .5f, n * .5f}).length() / (n * .5f);
    // The corners lie beyond d = 1. Without the clamp, the fractional power of a negative number
    // would give NaN there.
    float a = std::pow(clamp01(1.f - d), 2.2f);
    return Rgba{1, 1, 1, a};
  });
  return cv;
}

Canvas circle(int n, float ringWidth) {
  Canvas cv(n, n);
  const Vec2 c{n * .5f, n * .5f};
  // The 2 px margin keeps the softened edge from being cut off by the border.
  const float r = n * .5f - 2.f;
  Mask m = Mask::fromSdf(n, n, [&](Vec2 p) {
    float d = sdCircle(p, c, r);
    // A ring keeps the points inside the circle but no deeper than ringWidth, so it grows inwards
    // and the outer size stays the same. With n = 128 and a width of 8 it covers radii 54 to 62.
    // Zero gives the full disc.
    return ringWidth > 0 ? std::max(d, -(d + ringWidth)) : d;
  });
  cv.fill(m, Rgba{1, 1, 1, 1});
  return cv;
}

Canvas white() {
  Canvas cv(8, 8);
  cv.paintAll([](float, float) { return Rgba{1, 1, 1, 1}; });
  return cv;
}

Canvas toast() {
  const int w = 320, h = 88;
  Canvas cv(w, h);
  Mask body = Mask::fromSdf(w, h, [&](Vec2 p) { return sdRoundBox(p, {160, 42}, {150, 32}, 32); });
  cv.shadow(body, 5.f, 0, 4.f, Rgba{0, 0, 0, 0.4f});
  cv.paint(body, [](float, float y) {
    return mix(hex(0x1B2250, 0.92f), hex(0x0C1030, 0.92f), y / 88.f);
  });
  // The outline follows a shape 1 px smaller than the body and is 2.4 px wide, so nearly all of it
  // lies on the body.
  Mask edge = Mask::fromSdf(w, h, [&](Vec2 p) {
    return std::fabs(sdRoundBox(p, {160, 42}, {149, 31}, 31)) - 1.2f;
  });
  cv.fill(edge, Rgba{0.6f, 0.7f, 1.f, 0.55f});
  return cv;
}

Canvas levelButton(bool open) {
  const int n = 160;
  Canvas cv(n, n);
  Mask body = Mask::fromSdf(n, n, [](Vec2 p) { return sdCircle(p, {80, 76}, 66); });
  cv.shadow(body, 5.f, 0, 6.f, Rgba{0, 0, 0.05f, 0.5f});
  if (open) {
    drawGlossyShape(cv, body, hex(0x6FD0FF), hex(0x2161D6), 8.f);
  } else {
    drawGlossyShape(cv, body, hex(0x9AA4B4), hex(0x566072), 8.f);
  }
  Mask ring = Mask::fromSdf(n, n, [](Vec2 p) {
    return std::fabs(sdCircle(p, {80, 72}, 58)) - 2.f;
  });
  cv.fill(ring, Rgba{1, 1, 1, open ? 0.5f : 0.3f});
  if (!open) {
    // The lock is drawn on a canvas of its own and laid over last, shadow included. At 72 px wide,
    // the offset (44, 34) puts its middle at (80, 70), near the ring's centre of (80, 72).
    Canvas l = lock(72);
    cv.over(l, 44, 34);
  }
  return cv;
}

Canvas mapDot() {
  const int n = 32;
  Canvas cv(n, n);
  Mask m = Mask::fromSdf(n, n, [](Vec2 p) { return sdCircle(p, {16, 15}, 11); });
  cv.shadow(m, 1.5f, 0, 2.f, Rgba{0, 0, 0, 0.4f});
  cv.fill(m, Rgba{1, 1, 1, 1});
  // A radius of 7 on a disc of 11 leaves a white border of 4 px.
  Mask inner = Mask::fromSdf(n, n, [](Vec2 p) { return sdCircle(p, {16, 15}, 7); });
  cv.paint(inner, [](float, float y) { return mix(hex(0xFFE066), hex(0xF29A12), y / 32.f); });
  return cv;
}

Canvas wrongBall() {
  const int n = 64;
  Canvas cv(n, n);
  // Ring and slash are one mask, so they share a shadow and their crossings aren't painted twice.
  // The slash ends about 25.5 px from the centre, hidden within the ring, which covers 22 to 30.
  Mask m = Mask::fromSdf(n, n, [](Vec2 p) {
    float ring = std::fabs(sdCircle(p, {32, 32}, 26)) - 4.f;
    float slash = sdCapsule(p, {14, 50}, {50, 14}, 4.f);
    return std::min(ring, slash);
  });
  cv.shadow(m, 1.5f, 0, 1.5f, Rgba{0, 0, 0, 0.5f});
  cv.fill(m, hex(0xFF3B3B));
  return cv;
}

Canvas checkBadge() {
  const int n = 96;
  Canvas cv(n, n);
  Mask body = Mask::fromSdf(n, n, [](Vec2 p) { return sdCircle(p, {48, 46}, 40); });
  cv.shadow(body, 3.f, 0, 3.f, Rgba{0, 0, 0, 0.45f});
  Mask border = Mask::fromSdf(n, n, [](Vec2 p) { return sdCircle(p, {48, 46}, 40); });
  cv.fill(border, Rgba{1, 1, 1, 1});
  // The green disc is 6 px smaller than the white one beneath it, which leaves the white rim.
  Mask inner = Mask::fromSdf(n, n, [](Vec2 p) { return sdCircle(p, {48, 46}, 34); });
  drawGlossyShape(cv, inner, hex(0x7BE05A), hex(0x23963A), 0.f);
  // A 60 px design square whose middle falls on the badge's centre, (48, 46).
  Mask g = glyphMask(n, gCheck, 48 - 30, 46 - 30, 60);
  drawGlyph(cv, g, Rgba{1, 1, 1, 1}, 0.25f);
  return cv;
}

Canvas selectFrame() {
  const int w = 288, h = 176;
  Canvas cv(w, h);
  // Glow and frame use the same outline, so they stay aligned. The line covers 9 to 15 px from
  // each border, which leaves the blurred copy room to fade outwards.
  auto frameSdf = [&](Vec2 p) {
    return std::fabs(sdRoundBox(p, {w * .5f, h * .5f}, {w * .5f - 12.f, h * .5f - 12.f}, 22.f)) -
           3.f;
  };
  Mask glowMask = Mask::fromSdf(w, h, frameSdf);
  glowMask.blur(5.f);
  cv.fill(glowMask, hex(0xFFE066, 0.9f));
  Mask frame = Mask::fromSdf(w, h, frameSdf);
  cv.fill(frame, hex(0xFFF3B0));
  return cv;
}

// The two title words, gold on a thick dark outline, centred on x = cx.
void drawLogoWords(Canvas& cv, float cx) {
  // The size comes from the canvas, but the vertical positions are fixed, so the canvas must be
  // tall enough for both rows. The two callers use 320.
  const int w = cv.width(), h = cv.height();
  Mask top = placedText(w, h, "POCKET", cx, 112, 110, 660);
  Mask bottom = placedText(w, h, "EIGHT", cx, 238, 110, 660);
  Mask text = top;
  text.unite(bottom);
  // Thick dark outline behind the letters, then a gold face with a light upper half.
  Mask outline = text;
  // Blurring spreads the letters outwards, and scaling then lifts the faint edge: coverage of 0.25
  // becomes 1. Together they thicken the text, so the two calls can't swap places.
  outline.blur(5.f);
  outline.scale(4.f);
  cv.shadow(outline, 6.f, 0, 8.f, Rgba{0, 0, 0.05f, 0.5f});
  cv.fill(outline, hex(0x151A46));
  cv.paint(text, [&](float, float y) {
    // y = 175 separates the two words, and each gets its own gradient over 110 px, starting at 57
    // or 183, which is 55 above the positions 112 and 238 used for placing. If a word moves, these
    // numbers and those of the shine have to follow.
    float row = y < 175 ? (y - 57) / 110.f : (y - 183) / 110.f;
    return mix(hex(0xFFF3A0), hex(0xF29A12), clamp01(row));
  });
  Mask shine = text;
  // Keeps the top 42 px of each word, down to y = 99 and y = 225. Rows above a word pass the test
  // as well, but hold no text to keep.
  shine.intersect(Mask::fromSdf(w, h, [](Vec2 p) {
    float row = p.y < 175 ? p.y - 57 : p.y - 183;
    return row - 42.f;
  }));
  cv.fill(shine, Rgba{1, 1, 1, 0.28f});
}

// The eight ball of the title: a lit black ball with its white number disc.
Canvas logoBall() {
  const int n = 260;
  Canvas b(n, n);
  const Vec2 c{130, 130};
  Mask disc = Mask::fromSdf(n, n, [&](Vec2 p) { return sdCircle(p, c, 118); });
  b.shadow(disc, 6.f, 0, 8.f, Rgba{0, 0, 0.05f, 0.5f});
  // The gradient spreads from (95, 85), up and left of the ball's centre. The farthest part of the
  // disc is about 175 px away, beyond the 160 used as full range, hence the clamp. The power
  // darkens it sooner: 0.25 becomes about 0.38.
  b.paint(disc, [&](float x, float y) {
    float dx = (x - 95) / 160.f, dy = (y - 85) / 160.f;
    float t = clamp01(std::sqrt(dx * dx + dy * dy));
    return mix(hex(0x5A5A66), hex(0x050507), std::pow(t, 0.7f));
  });
  // The number disc is moved 8 px left and 10 px up from the ball's centre, so the ball appears
  // turned slightly. The digit has to follow it.
  Mask face = Mask::fromSdf(n, n, [&](Vec2 p) { return sdCircle(p, {122, 120}, 52); });
  b.fill(face, hex(0xF7F5EE));
  Mask eight = placedText(n, n, "8", 122, 121, 66);
  b.fill(eight, hex(0x111114));
  drawGlint(b, {82, 70}, 20, 18.f, 0.55f);
  return b;
}

// The ball goes on after the words. Its 260 px canvas fills x from 22 to 282 and y from 30 to 290,
// within the 320 px height.
Canvas logo() {
  Canvas cv(1024, 320);
  drawLogoWords(cv, 640);
  cv.over(logoBall(), 22, 30);
  return cv;
}

// 380 is the middle of the 760 px canvas. The words come from the same function as in logo(), so
// changes to the lettering reach both pictures.
Canvas logoWords() {
  Canvas cv(760, 320);
  drawLogoWords(cv, 380);
  return cv;
}

// color is a key of buttonColors(), and glyph is a plain function pointer, so a lambda with
// captures can't be used in this table.
struct IconDef {
  const char* name;
  float (*glyph)(Vec2);
  const char* color;
  const char* purpose;
};

// Each row produces two sprites, a coloured button and a bare white symbol. The name goes into
// both file names, so it must be unique in the table.
const IconDef kIcons[] = {
    {"pause", gPause, "blue", "Round button: pause the level"},
    {"home", gHome, "blue", "Round button: back to the menu"},
    {"restart", gRestart, "orange", "Round button: restart the level"},
    {"play", gPlay, "green", "Round button: play / start"},
    {"next", gNext, "green", "Round button: next level"},
    {"back", gBack, "blue", "Round button: back to the previous page"},
    {"settings", gSettings, "blue", "Round button: settings page"},
    {"close", gClose, "red", "Round button: close a window"},
    {"sound", gSound, "blue", "Round button: sound effects on"},
    {"sound_off", gSoundOff, "grey", "Round button: sound effects off"},
    {"music", gMusic, "purple", "Round button: music on"},
    {"music_off", gMusicOff, "grey", "Round button: music off"},
    {"shop", gShop, "yellow", "Round button: cue shop"},
    {"privacy", gPrivacy, "grey", "Round button: privacy policy page"},
};

// The design square fills the canvas and nothing but flat white is drawn: a shadow or shading
// would be coloured along with the symbol when it is tinted.
Canvas glyphOnly(float (*g)(Vec2)) {
  const int n = 96;
  Canvas cv(n, n);
  cv.fill(glyphMask(n, g), Rgba{1, 1, 1, 1});
  return cv;
}

}  // namespace

// Fills the catalogue with one path, description and drawing callback per sprite. Several sprites
// are the same function with other arguments, so a change to star(), capsuleBar() or circle()
// shows up in more than one file.
void addUiAssets(Catalogue& c) {
  c.push_back(image("textures/panel.png",
                    "Window panel, 9-slice with 56 px borders (shadow included)",
                    [] { return panel(); }));
  // These names must exist in buttonColors(). Orange and purple are there too, but only the round
  // icons use them.
  for (const char* col : {"green", "blue", "red", "yellow", "grey"}) {
    std::string name = col;
    c.push_back(image("textures/button_" + name + ".png",
                      "Wide " + name + " button, 9-slice with 56 px left/right borders",
                      [name] { return button(buttonColors().at(name)); }));
  }
  for (const IconDef& d : kIcons) {
    // The callbacks capture copies of these values, not references to the loop's variables, so
    // they don't depend on the iteration that created them.
    std::string name = d.name, color = d.color;
    auto glyph = d.glyph;
    c.push_back(image("textures/icon_" + name + ".png", d.purpose, [glyph, color] {
      // An unknown colour name in the table surfaces here as an exception when the callback runs,
      // not while the catalogue is being filled.
      const ButtonColors& bc = buttonColors().at(color);
      return roundButton(glyph, bc.top, bc.bottom);
    }));
    c.push_back(image("textures/glyph_" + name + ".png",
                      "White symbol of the " + name + " button, to tint or draw on other bases",
                      [glyph] { return glyphOnly(glyph); }));
  }
  c.push_back(image("textures/star_full.png", "Earned star (star slots, win window)",
                    [] { return star(true, 128); }));
  c.push_back(image("textures/star_empty.png", "Empty star slot", [] { return star(false, 128); }));
  c.push_back(image("textures/star_small.png", "Small earned star for level-map buttons",
                    [] { return star(true, 48); }));
  c.push_back(image("textures/star_small_empty.png", "Small empty star for level-map buttons",
                    [] { return star(false, 48); }));
  c.push_back(image("textures/coin.png", "Coin: counter icon, coin toast, flying coins",
                    [] { return coin(128); }));
  c.push_back(image("textures/heart.png", "Lives icon", [] { return heart(128); }));
  c.push_back(image("textures/timer.png", "Countdown icon (stopwatch)", [] { return timer(128); }));
  c.push_back(image("textures/trophy.png", "Win window trophy", [] { return trophy(); }));
  c.push_back(
      image("textures/lock.png", "Padlock for locked levels and cues", [] { return lock(128); }));
  c.push_back(
      image("textures/flag.png", "Level-map flag on the reached level", [] { return flag(128); }));
  c.push_back(
      image("textures/hand.png", "Cue ball in hand: drag to place", [] { return hand(128); }));
  c.push_back(image("textures/power_track.png",
                    "Power control slot with its green-to-red scale (power_cue.png rides in it)",
                    [] { return powerTrack(); }));
  c.push_back(image("textures/progress_bg.png", "Progress bar track (splash), 9-slice 24 px",
                    [] { return capsuleBar(256, 48, {}, {}, true); }));
  c.push_back(image("textures/progress_fill.png", "Progress bar fill, drawn with a fill amount",
                    [] { return capsuleBar(256, 48, hex(0x8BF06A), hex(0x25A83C), false); }));
  // Track and fill are both 400 x 40. Change the two sizes together, or the fill no longer covers
  // its track.
  c.push_back(image("textures/star_bar_bg.png", "Star progress bar track of the HUD",
                    [] { return capsuleBar(400, 40, {}, {}, true); }));
  c.push_back(image("textures/star_bar_fill.png", "Star progress bar fill (potted fraction)",
                    [] { return capsuleBar(400, 40, hex(0xFFE066), hex(0xF28A12), false); }));
  c.push_back(image("textures/glow.png", "Soft radial white glow (tint it): cup glow, highlights",
                    [] { return glow(256); }));
  c.push_back(
      image("textures/circle.png", "White anti-aliased disc", [] { return circle(128, 0); }));
  c.push_back(image("textures/ring.png", "White ring: the guide's contact marker",
                    [] { return circle(128, 8); }));
  c.push_back(image("textures/white.png", "White square: fades, wipe fills, dimming backdrops",
                    [] { return white(); }));
  c.push_back(image("textures/toast_bg.png", "Toast background capsule (icon left, text right)",
                    [] { return toast(); }));
  c.push_back(image("textures/level_open.png", "Level-map button, open level (number drawn on it)",
                    [] { return levelButton(true); }));
  c.push_back(image("textures/level_locked.png", "Level-map button, locked level",
                    [] { return levelButton(false); }));
  c.push_back(image("textures/map_dot.png", "Dot of the path between level-map buttons",
                    [] { return mapDot(); }));
  c.push_back(image("textures/wrong_ball.png",
                    "Guide marker: the aim meets a ball it may not hit first",
                    [] { return wrongBall(); }));
  c.push_back(image("textures/check_badge.png",
                    "Selection marker of the shop and background picker",
                    [] { return checkBadge(); }));
  c.push_back(image("textures/select_frame.png", "Glowing frame around the chosen background tile",
                    [] { return selectFrame(); }));
  c.push_back(image("textures/logo.png", "Title logo: the eight ball beside the words",
                    [] { return logo(); }));
  c.push_back(image("textures/logo_title.png",
                    "The logo's words alone (a title piece of the menu's opening animation)",
                    [] { return logoWords(); }));
  c.push_back(image("textures/logo_ball.png",
                    "The logo's eight ball alone (a title piece of the menu's opening animation)",
                    [] { return logoBall(); }));
}

}  // namespace p8::assetgen
