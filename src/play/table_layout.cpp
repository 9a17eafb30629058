#include "play/table_layout.h"

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "platform/resources.h"

namespace p8 {
namespace {

using nlohmann::json;

// Throws json errors with a readable path; parse() turns them into one log line.
struct BadField : std::runtime_error {
  using std::runtime_error::runtime_error;
};

float num(const json& j, const char* what) {
  if (!j.is_number()) throw BadField(std::string(what) + " must be a number");
  float v = j.get<float>();
  if (!std::isfinite(v)) throw BadField(std::string(what) + " must be finite");
  return v;
}

Vec2 vec2(const json& j, const char* what) {
  if (!j.is_array() || j.size() != 2) throw BadField(std::string(what) + " must be [x, y]");
  return {num(j[0], what), num(j[1], what)};
}

const json& member(const json& j, const char* name) {
  auto it = j.find(name);
  if (it == j.end()) throw BadField(std::string("\"") + name + "\" is missing");
  return *it;
}

LayoutShape shape(const json& j, const char* what, LayoutShape::Kind def) {
  if (!j.is_object()) throw BadField(std::string(what) + " entries must be objects");
  LayoutShape s;
  s.kind = def;
  if (auto k = j.find("shape"); k != j.end()) {
    if (*k == "box") s.kind = LayoutShape::Kind::Box;
    else if (*k == "circle") s.kind = LayoutShape::Kind::Circle;
    else throw BadField(std::string(what) + " shape must be \"box\" or \"circle\"");
  }
  s.center = vec2(member(j, "center"), what);
  if (s.kind == LayoutShape::Kind::Box) {
    s.size = vec2(member(j, "size"), what);
    if (s.size.x <= 0 || s.size.y <= 0) throw BadField(std::string(what) + " size must be > 0");
    if (auto a = j.find("angle"); a != j.end()) s.angle = num(*a, what);
  } else {
    s.radius = num(member(j, "radius"), what);
    if (s.radius <= 0) throw BadField(std::string(what) + " radius must be > 0");
  }
  return s;
}

std::vector<LayoutShape> shapes(const json& root, const char* name, LayoutShape::Kind def,
                                bool required) {
  std::vector<LayoutShape> out;
  auto it = root.find(name);
  if (it == root.end()) {
    if (required) throw BadField(std::string("\"") + name + "\" is missing");
    return out;
  }
  if (!it->is_array()) throw BadField(std::string("\"") + name + "\" must be an array");
  for (const json& e : *it) out.push_back(shape(e, name, def));
  return out;
}

}  // namespace

std::vector<LayoutShape> TableLayoutData::solids() const {
  std::vector<LayoutShape> out = cushions;
  out.insert(out.end(), frame.begin(), frame.end());
  out.insert(out.end(), obstacles.begin(), obstacles.end());
  return out;
}

std::optional<TableLayoutData> TableLayoutData::parse(std::string_view text, std::string_view source) {
  const std::string where(source);
  const json root = json::parse(text, nullptr, false);
  if (root.is_discarded() || !root.is_object()) {
    SDL_Log("table layout '%s' is not a JSON object; not loaded", where.c_str());
    return std::nullopt;
  }
  TableLayoutData t;
  try {
    if (auto n = root.find("name"); n != root.end() && n->is_string()) t.name = *n;
    if (auto d = root.find("description"); d != root.end() && d->is_string()) t.description = *d;
    if (auto r = root.find("ballRadius"); r != root.end()) t.ballRadius = num(*r, "ballRadius");
    const json& cloth = member(root, "cloth");
    t.clothCenter = vec2(member(cloth, "center"), "cloth.center");
    t.clothSize = vec2(member(cloth, "size"), "cloth.size");
    if (t.clothSize.x <= 0 || t.clothSize.y <= 0) throw BadField("cloth.size must be > 0");
    if (auto c = root.find("cushionDepth"); c != root.end())
      t.cushionDepth = num(*c, "cushionDepth");
    t.cushions = shapes(root, "cushions", LayoutShape::Kind::Box, true);
    t.frame = shapes(root, "frame", LayoutShape::Kind::Box, false);
    t.obstacles = shapes(root, "obstacles", LayoutShape::Kind::Circle, false);
    t.handBumpers = shapes(root, "handBumpers", LayoutShape::Kind::Box, false);
    const json& pockets = member(root, "pockets");
    if (!pockets.is_array()) throw BadField("\"pockets\" must be an array");
    for (const json& p : pockets) {
      LayoutPocket pk;
      pk.center = vec2(member(p, "center"), "pockets");
      pk.radius = num(member(p, "radius"), "pockets");
      if (pk.radius <= 0) throw BadField("pocket radius must be > 0");
      if (auto k = p.find("kind"); k != p.end() && k->is_string()) pk.kind = *k;
      t.pockets.push_back(pk);
    }
    const json& markers = member(root, "markers");
    if (!markers.is_array()) throw BadField("\"markers\" must be an array");
    for (const json& m : markers) t.markers.push_back(vec2(m, "markers"));
    t.whiteBallPos = vec2(member(root, "whiteBallPos"), "whiteBallPos");
    if (auto l = root.find("trayLanding"); l != root.end())
      t.trayLanding = vec2(*l, "trayLanding");
    if (auto tr = root.find("triangle"); tr != root.end() && !tr->is_null()) {
      LayoutTriangle tri;
      tri.center = vec2(member(*tr, "center"), "triangle.center");
      tri.angle = num(member(*tr, "angle"), "triangle.angle");
      tri.side = num(member(*tr, "side"), "triangle.side");
      t.triangle = tri;
    }
  } catch (const std::exception& e) {
    SDL_Log("table layout '%s' is malformed: %s; not loaded", where.c_str(), e.what());
    return std::nullopt;
  }
  return t;
}

std::string TableLayoutData::resourceName(int index) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "tables/layout%02d", index);
  return buf;
}

std::optional<TableLayoutData> TableLayoutData::load(int index) {
  const std::string name = resourceName(index);
  auto text = Resources::loadText(name);
  if (!text) return std::nullopt;
  return parse(*text, name);
}

std::vector<TableLayoutData> loadAllLayouts() {
  std::vector<TableLayoutData> out;
  for (int i = 0; i < 100; ++i) {
    if (!Resources::exists(TableLayoutData::resourceName(i) + ".json")) break;
    auto t = TableLayoutData::load(i);
    if (!t) break;
    out.push_back(std::move(*t));
  }
  return out;
}

float signedDistance(const LayoutShape& s, Vec2 p) {
  Vec2 d = p - s.center;
  if (s.kind == LayoutShape::Kind::Circle) return d.length() - s.radius;
  const float a = -s.angle * kDeg2Rad;
  const float lx = d.x * std::cos(a) - d.y * std::sin(a);
  const float ly = d.x * std::sin(a) + d.y * std::cos(a);
  const float qx = std::fabs(lx) - s.size.x * 0.5f;
  const float qy = std::fabs(ly) - s.size.y * 0.5f;
  const float outside = Vec2(std::max(qx, 0.f), std::max(qy, 0.f)).length();
  return outside + std::min(std::max(qx, qy), 0.f);
}

}  // namespace p8
