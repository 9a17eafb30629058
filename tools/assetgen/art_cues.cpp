// Cue art: eight shop cues as long horizontal sprites (butt on the left, tip on the right),
// their shop icons, and the vertical cue of the power control.
//
// Each cue is shaded as a cylinder: a material gives the surface colour and gloss at a point
// (position along the cue, angle around it), the profile gives the radius along the length.
#include <array>
#include <functional>

#include "assets.h"

namespace p8::assetgen {

namespace {

constexpr int kCueW = 1024, kCueH = 32;

// Segment ends, as fractions of the length from the butt.
constexpr float kBumper = 0.012f, kSleeve = 0.15f, kWrap = 0.37f, kFore = 0.575f, kJoint = 0.60f,
                kFerrule = 0.976f, kTip = 0.991f;

struct Surface {
  Rgba c;
  float gloss;  // 0 matte .. 1 mirror-like
  float emissive = 0.f;
};

// s: 0..1 along the cue; phi: angle around it, 0 facing the viewer, radians.
using Material = std::function<Surface(float s, float phi)>;

Surface wood(float s, float phi, Rgba light, Rgba dark, uint32_t seed, float figure = 1.f) {
  float gx = s * kCueW, gy = phi * 9.f;
  float warp = fbm(gx * 0.004f, gy * 0.25f, 3, seed) * 6.f;
  float rings = 0.5f + 0.5f * std::sin((gy * 0.9f + warp) * 2.4f);
  rings = std::pow(rings, 2.5f) * figure;
  float fleck = fbm(gx * 0.05f, gy * 1.5f, 2, seed + 11) - 0.5f;
  Rgba c = mix(light, dark, clamp01(rings * 0.75f + fleck * 0.35f + 0.1f));
  return {c, 0.55f};
}

Surface linen(float s, float phi, Rgba a, Rgba b) {
  float gx = s * kCueW, gy = phi * 20.f;
  float weave = std::sin((gx + gy) * 1.4f) * std::sin((gx - gy) * 1.4f);
  float fleck = hashf(int(gx * 2), int(gy * 3), 77);
  Rgba c = mix(a, b, clamp01(0.5f + 0.35f * weave + (fleck - 0.5f) * 0.3f));
  return {c, 0.12f};
}

Surface carbon(float s, float phi, Rgba base) {
  float gx = s * kCueW / 4.f, gy = phi * 12.f;
  int cell = (int(std::floor(gx + gy)) + int(std::floor(gx - gy))) & 1;
  float sheen = cell ? 1.0f : 0.55f;
  return {scaleRgb(base, 0.6f + 0.5f * sheen), 0.8f};
}

Surface metal(Rgba c) { return {c, 1.f}; }

Surface maple(float s, float phi) { return wood(s, phi, hex(0xF1DDB3), hex(0xD8B47A), 5, 0.5f); }

// Red lacquer with a faint grain.
Surface redLacquer(float s, float phi, uint32_t seed) {
  float f = hashf(int(s * 3000), int(phi * 40), seed);
  return Surface{mix(hex(0xB3121E), hex(0xE0303A), f * 0.25f), 0.9f};
}

// Lacquer running from purple at the butt to blue at the forearm's end, clouded with `cloud`
// where the noise rises above `from`, and flecked with white stars.
Surface galaxy(float s, float phi, Rgba cloud, float from, float amount, uint32_t seed) {
  float t = clamp01(s / kFore);
  Rgba c = mix(hex(0x2A0C5A), hex(0x0E2E7A), t);
  float n = fbm(s * 30.f, phi * 3.f, 3, seed);
  c = mix(c, cloud, smoothstep(from, 0.8f, n) * amount);
  if (hashf(int(s * 2500), int(phi * 35), seed + 1) > 0.985f)
    return Surface{hex(0xFFFFFF), 0.9f, 0.8f};
  return Surface{c, 0.9f};
}

// Points: four veneered spears rising from the wrap end toward the joint.
bool inPoint(float s, float phi, float widen, float reach = 0.82f) {
  float u = (s - kWrap) / (kFore - kWrap);
  if (u < 0 || u > reach) return false;
  float half = 0.62f * (1.f - u / reach) + widen;
  for (int k = -2; k <= 2; ++k) {
    float d = std::fabs(phi - k * kPi * 0.5f);
    if (d < half) return true;
  }
  return false;
}

bool inDiamond(float s, float phi, float centreS, float halfS, float halfPhi) {
  return std::fabs(s - centreS) / halfS + std::fabs(phi) / halfPhi < 1.f;
}

struct CueStyle {
  std::string name;
  Material sleeve, wrap, forearm, shaft;
  Rgba ring, bumper, ferrule, tip;
  Rgba jointColor;
};

CueStyle style(int i) {
  CueStyle st;
  st.shaft = maple;
  st.bumper = hex(0x161616);
  st.ferrule = hex(0xF4F1E8);
  st.tip = hex(0x2D63B8);
  switch (i) {
    case 0:  // Club: rosewood forearm with maple points, black linen wrap
      st.name = "Club";
      st.sleeve = [](float s, float p) { return wood(s, p, hex(0x5A2415), hex(0x2E0F08), 21); };
      st.wrap = [](float s, float p) { return linen(s, p, hex(0x1A1A1A), hex(0x4A4A4A)); };
      st.forearm = [](float s, float p) {
        if (inPoint(s, p, 0.f)) return maple(s, p);
        if (inPoint(s, p, 0.07f)) return Surface{hex(0x111111), 0.6f};
        return wood(s, p, hex(0x6B2A17), hex(0x33120A), 22);
      };
      st.ring = hex(0xF2EEE2);
      st.jointColor = hex(0xD9B25A);
      break;
    case 1:  // Ebony: black wood, silver points and diamonds
      st.name = "Ebony";
      st.sleeve = [](float s, float p) {
        for (float c : {0.05f, 0.09f, 0.13f})
          if (inDiamond(s, p, c, 0.012f, 0.45f)) return metal(hex(0xDADDE3));
        return wood(s, p, hex(0x2A2420), hex(0x0E0B0A), 31);
      };
      st.wrap = [](float s, float p) { return linen(s, p, hex(0x55595F), hex(0x8A9098)); };
      st.forearm = [](float s, float p) {
        if (inPoint(s, p, 0.f)) return metal(hex(0xE4E7EC));
        if (inPoint(s, p, 0.06f)) return Surface{hex(0x5A2A7A), 0.6f};
        return wood(s, p, hex(0x2A2420), hex(0x0E0B0A), 32);
      };
      st.ring = hex(0xCDD2D9);
      st.jointColor = hex(0xE8EBEF);
      break;
    case 2:  // Ruby: red lacquer, gold points and rings
      st.name = "Ruby";
      st.sleeve = [](float s, float p) { return redLacquer(s, p, 41); };
      st.wrap = [](float s, float p) { return linen(s, p, hex(0x141010), hex(0x3A1414)); };
      st.forearm = [](float s, float p) {
        if (inPoint(s, p, 0.f)) return metal(hex(0xE8C25A));
        if (inPoint(s, p, 0.05f)) return Surface{hex(0x1A0A0A), 0.6f};
        return redLacquer(s, p, 42);
      };
      st.ring = hex(0xE2B955);
      st.jointColor = hex(0xE8C25A);
      st.tip = hex(0x7A3A1E);
      break;
    case 3:  // Neon: carbon weave with glowing cyan lines and a dark carbon shaft
      st.name = "Neon";
      st.sleeve = [](float s, float p) { return carbon(s, p, hex(0x2A2E36)); };
      st.wrap = [](float s, float p) {
        float band = std::fmod(s * 160.f, 1.f);
        if (band < 0.12f) return Surface{hex(0x38E8FF), 0.3f, 0.9f};
        return Surface{mix(hex(0x15171C), hex(0x25282F), hashf(int(s * 4000), int(p * 30), 51)),
                       0.2f};
      };
      st.forearm = [](float s, float p) {
        float u = (s - kWrap) / (kFore - kWrap);
        float wave = 0.35f * std::sin(u * kPi * 6.f);
        if (std::fabs(p - wave) < 0.06f || std::fabs(p - wave - kPi * 0.5f) < 0.06f ||
            std::fabs(p - wave + kPi * 0.5f) < 0.06f)
          return Surface{hex(0x4FF0FF), 0.4f, 1.f};
        return carbon(s, p, hex(0x2A2E36));
      };
      st.shaft = [](float s, float p) { return carbon(s, p, hex(0x2F333B)); };
      st.ring = hex(0x38E8FF);
      st.jointColor = hex(0x9AA3AF);
      st.ferrule = hex(0x1C1F24);
      st.tip = hex(0x38C8FF);
      break;
    case 4:  // Emerald: green-stained birdseye maple with gold diamonds
      st.name = "Emerald";
      st.sleeve = [](float s, float p) { return wood(s, p, hex(0x0F3A26), hex(0x061A10), 61); };
      st.wrap = [](float s, float p) { return linen(s, p, hex(0x0B2A1A), hex(0x2F6A48)); };
      st.forearm = [](float s, float p) {
        for (float c : {0.41f, 0.46f, 0.51f})
          if (inDiamond(s, p, c, 0.014f, 0.5f)) return metal(hex(0xE6C15A));
        Surface w = wood(s, p, hex(0x1E8050), hex(0x0C4A2C), 62, 0.6f);
        float eye = hashf(int(s * 900), int(p * 18), 63);
        if (eye > 0.93f) w.c = scaleRgb(w.c, 0.7f);
        w.gloss = 0.8f;
        return w;
      };
      st.ring = hex(0xE6C15A);
      st.jointColor = hex(0xE6C15A);
      break;
    case 5:  // Galaxy: purple to blue lacquer with star flecks
      st.name = "Galaxy";
      st.sleeve = [](float s, float p) { return galaxy(s, p, hex(0xB02AA8), 0.55f, 0.6f, 71); };
      st.wrap = [](float s, float p) { return linen(s, p, hex(0x1A0A33), hex(0x4A2A7A)); };
      st.forearm = [](float s, float p) {
        if (inPoint(s, p, 0.f)) return Surface{hex(0xFF7AD9), 0.9f};
        if (inPoint(s, p, 0.05f)) return Surface{hex(0xFFFFFF), 0.9f};
        return galaxy(s, p, hex(0x4A6AE8), 0.5f, 0.5f, 73);
      };
      st.ring = hex(0xD8D0FF);
      st.jointColor = hex(0xC9CFE0);
      st.tip = hex(0x6A3AC8);
      break;
    case 6:  // Tiger: flamed orange wood with black stripes
      st.name = "Tiger";
      st.sleeve = [](float, float) { return Surface{hex(0x111111), 0.7f}; };
      st.wrap = [](float s, float p) {
        float band = std::fmod(s * 90.f, 1.f);
        return band < 0.5f ? linen(s, p, hex(0x151515), hex(0x333333))
                           : linen(s, p, hex(0xC2560F), hex(0xE8822A));
      };
      st.forearm = [](float s, float p) {
        float gx = s * kCueW;
        float n = fbm(gx * 0.01f, p * 2.f, 3, 81) * 3.f;
        float stripe = std::sin(gx * 0.11f + p * 1.4f + n);
        if (stripe > 0.55f) return Surface{mix(hex(0x1A0E06), hex(0x3A1E0A), n / 3.f), 0.75f};
        Surface w = wood(s, p, hex(0xF29A2E), hex(0xC2600E), 82, 0.6f);
        w.gloss = 0.75f;
        return w;
      };
      st.ring = hex(0x111111);
      st.jointColor = hex(0xBFC4CA);
      break;
    default:  // Royal: pearl white with gold points, diamonds and rings
      st.name = "Royal";
      st.sleeve = [](float s, float p) {
        for (float c : {0.045f, 0.085f, 0.125f})
          if (inDiamond(s, p, c, 0.011f, 0.45f)) return metal(hex(0xE8C25A));
        float n = fbm(s * 40.f, p * 4.f, 3, 91);
        return Surface{mix(hex(0xF4F0E6), hex(0xDCE4F0), n), 0.95f};
      };
      st.wrap = [](float s, float p) { return linen(s, p, hex(0xE8E4DA), hex(0xFFFFFF)); };
      st.forearm = [](float s, float p) {
        if (inPoint(s, p, 0.f)) return metal(hex(0xE8C25A));
        if (inPoint(s, p, 0.05f)) return Surface{hex(0x20202A), 0.8f};
        float n = fbm(s * 40.f, p * 4.f, 3, 92);
        return Surface{mix(hex(0xF4F0E6), hex(0xDCE4F0), n), 0.95f};
      };
      st.ring = hex(0xE8C25A);
      st.jointColor = hex(0xE8C25A);
      st.bumper = hex(0xE8C25A);
      break;
  }
  return st;
}

float radiusAt(float s) {
  // A slow taper down the butt, then a longer pro taper down the shaft.
  if (s < kJoint) return lerp(14.5f, 12.2f, s / kJoint);
  float t = (s - kJoint) / (1.f - kJoint);
  return lerp(12.0f, 6.6f, std::pow(t, 0.85f));
}

Surface surfaceAt(const CueStyle& st, float s, float phi) {
  auto ringAt = [&](float edge, float width) { return std::fabs(s - edge) < width; };
  if (s < kBumper) return {st.bumper, 0.35f};
  if (ringAt(kSleeve, 0.0035f) || ringAt(kWrap, 0.0035f) || ringAt(kFore, 0.003f))
    return metal(st.ring);
  if (s < kSleeve) return st.sleeve(s, phi);
  if (s < kWrap) return st.wrap(s, phi);
  if (s < kFore) return st.forearm(s, phi);
  if (s < kJoint) {
    // Joint collar with two fine grooves.
    float u = (s - kFore) / (kJoint - kFore);
    Rgba c = st.jointColor;
    if (std::fabs(u - 0.3f) < 0.05f || std::fabs(u - 0.7f) < 0.05f) c = scaleRgb(c, 0.55f);
    return metal(c);
  }
  if (s < kFerrule) return st.shaft(s, phi);
  if (s < kTip) return {st.ferrule, 0.7f};
  float grain = hashf(int(s * 4000), int(phi * 40), 101);
  return {mix(st.tip, scaleRgb(st.tip, 1.25f), grain * 0.5f), 0.05f};
}

Canvas renderCue(int index) {
  const CueStyle st = style(index);
  Canvas cv(kCueW, kCueH);
  const float cy = kCueH * 0.5f;
  const Vec3 light = Vec3{0.15f, -0.62f, 0.77f}.normalized();  // from above and in front
  const Vec3 half = (light + Vec3{0, 0, 1}).normalized();
  const int ss = 3;
  for (int y = 0; y < kCueH; ++y)
    for (int x = 0; x < kCueW; ++x) {
      Rgba acc{0, 0, 0, 0};
      for (int j = 0; j < ss; ++j)
        for (int i = 0; i < ss; ++i) {
          float px = x + (i + .5f) / ss, py = y + (j + .5f) / ss;
          float s = px / kCueW;
          float r = radiusAt(s);
          // Rounded butt cap and domed tip.
          float endL = px, endR = kCueW - px;
          if (endL < 3.f) r *= std::sqrt(std::max(0.f, 1.f - std::pow((3.f - endL) / 3.f, 2.f)));
          if (endR < 4.f) r *= std::sqrt(std::max(0.f, 1.f - std::pow((4.f - endR) / 4.f, 2.f)));
          float dy = py - cy;
          if (std::fabs(dy) >= r) continue;
          float t = dy / r;
          float phi = std::asin(t);
          Surface m = surfaceAt(st, s, phi);
          Vec3 n{0, t, std::sqrt(1.f - t * t)};
          float diff = std::max(0.f, Vec3::dot(n, light));
          float desc = std::pow(std::max(0.f, Vec3::dot(n, half)), 8.f + 60.f * m.gloss) * m.gloss;
          float lit = 0.28f + 0.82f * diff;
          Rgba c{m.c.r * lit + desc * 0.9f, m.c.g * lit + desc * 0.9f, m.c.b * lit + desc * 0.9f,
                 1};
          c = mix(c, m.c, m.emissive * 0.7f);
          acc = {acc.r + clamp01(c.r), acc.g + clamp01(c.g), acc.b + clamp01(c.b), acc.a + 1};
        }
      float k = 1.f / (ss * ss);
      cv.pm(x, y) = {acc.r * k, acc.g * k, acc.b * k, acc.a * k};
    }
  return cv;
}

// Samples the cue sprite along a rotated, scaled frame: `along`/`across` are output pixels
// per cue pixel, the cue's centre lands at `centre`, `angleDeg` turns it (0 = tip right).
Canvas placeCue(const Canvas& cue, int w, int h, Vec2 centre, float angleDeg, float along,
                float across) {
  Canvas out(w, h);
  const float ca = std::cos(angleDeg * kDeg2Rad), sa = std::sin(angleDeg * kDeg2Rad);
  const int ss = 3;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Rgba acc{0, 0, 0, 0};
      for (int j = 0; j < ss; ++j)
        for (int i = 0; i < ss; ++i) {
          float dx = x + (i + .5f) / ss - centre.x, dy = y + (j + .5f) / ss - centre.y;
          float u = (dx * ca + dy * sa) / along + cue.width() * .5f;
          float v = (-dx * sa + dy * ca) / across + cue.height() * .5f;
          Rgba s = cue.samplePm(u, v);
          acc = {acc.r + s.r, acc.g + s.g, acc.b + s.b, acc.a + s.a};
        }
      float k = 1.f / (ss * ss);
      out.pm(x, y) = {acc.r * k, acc.g * k, acc.b * k, acc.a * k};
    }
  return out;
}

Canvas cueIcon(int index) {
  Canvas cue = renderCue(index);
  const int size = 256;
  Canvas body = placeCue(cue, size, size, {126, 126}, -40.f, 300.f / kCueW, 1.3f);
  Canvas cv(size, size);
  cv.shadow(body.alphaMask(), 4.f, 4.f, 7.f, Rgba{0, 0, 0, 0.4f});
  cv.over(body);
  return cv;
}

Canvas powerCue() {
  Canvas cue = renderCue(0);
  // Tip up, 40 px wide and 620 px long in a 56x640 sprite.
  return placeCue(cue, 56, 640, {28, 320}, -90.f, 620.f / kCueW, 1.3f);
}

}  // namespace

void addCueAssets(Catalogue& c) {
  for (int i = 0; i < 8; ++i) {
    std::string name = style(i).name;
    c.push_back(image("textures/cue_" + std::to_string(i) + ".png",
                      "Cue " + std::to_string(i) + " (" + name +
                          ") drawn over the table; butt left, tip at the right edge",
                      [i] { return renderCue(i); }));
    c.push_back(image("textures/cue_icon_" + std::to_string(i) + ".png",
                      "Shop tile picture of cue " + std::to_string(i) + " (" + name + ")",
                      [i] { return cueIcon(i); }));
  }
  c.push_back(image("textures/power_cue.png",
                    "Power control: the vertical cue pulled down in its slot (tip up)",
                    [] { return powerCue(); }));
}

}  // namespace p8::assetgen
