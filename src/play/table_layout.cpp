/*
 * Turns the JSON text of a table layout into checked data and then into the shapes the physics
 * uses. Text comes from a path or a numbered resource and goes through one parser, where small
 * helpers throw on a bad field and a single catch turns the throw into a reason and an empty
 * result. Lengths are scaled to world units as they are read, so everything after parsing works in
 * world units alone. From the parsed data, other functions build the physics table, fill a shot's
 * table or measure the distance from a point to a shape.
 */
#include "play/table_layout.h"

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/json_text.h"
#include "platform/resources.h"
#include "play/level_check.h"

namespace p8 {
namespace {

using nlohmann::json;

// Throws json errors with a readable path; parse() turns them into one log line.
struct BadField : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The finite test runs on the float, after narrowing, so a number such as 1e39, which fits a
// double but not a float, is refused too.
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

// Returns a reference into `j`, so `j` must outlive the result. `find` on a value that is not an
// object gives `end()`, so a wrongly typed parent is reported as a missing member.
const json& member(const json& j, const char* name) {
  auto it = j.find(name);
  if (it == j.end()) throw BadField(std::string("\"") + name + "\" is missing");
  return *it;
}

// Lengths in the file times this give world units (1, or world units per metre for "si").
struct Units {
  // Applied to positions, sizes and radii but not to angles, which are read with plain `num`.
  float k = 1;
  Vec2 vec2(const json& j, const char* what) const { return p8::vec2(j, what) * k; }
  float length(const json& j, const char* what) const { return num(j, what) * k; }
};

// `def` is the kind an entry gets when it has no "shape" key, and the kind decides which fields
// must follow: a box needs "size" and may have "angle", a circle needs "radius". A name that is
// not a string is ignored, not refused.
LayoutShape shape(const json& j, const char* what, LayoutShape::Kind def, const Units& u) {
  if (!j.is_object()) throw BadField(std::string(what) + " entries must be objects");
  LayoutShape s;
  s.kind = def;
  if (auto n = j.find("name"); n != j.end() && n->is_string()) s.name = *n;
  if (auto k = j.find("shape"); k != j.end()) {
    if (*k == "box")
      s.kind = LayoutShape::Kind::Box;
    else if (*k == "circle")
      s.kind = LayoutShape::Kind::Circle;
    else
      throw BadField(std::string(what) + " shape must be \"box\" or \"circle\"");
  }
  s.center = u.vec2(member(j, "center"), what);
  if (s.kind == LayoutShape::Kind::Box) {
    s.size = u.vec2(member(j, "size"), what);
    if (s.size.x <= 0 || s.size.y <= 0) throw BadField(std::string(what) + " size must be > 0");
    if (auto a = j.find("angle"); a != j.end()) s.angle = num(*a, what);
  } else {
    s.radius = u.length(member(j, "radius"), what);
    if (s.radius <= 0) throw BadField(std::string(what) + " radius must be > 0");
  }
  return s;
}

// `required` asks only that the key is there: an empty array passes. One bad entry throws and so
// refuses the whole layout.
std::vector<LayoutShape> shapes(const json& root, const char* name, LayoutShape::Kind def,
                                bool required, const Units& u) {
  std::vector<LayoutShape> out;
  auto it = root.find(name);
  if (it == root.end()) {
    if (required) throw BadField(std::string("\"") + name + "\" is missing");
    return out;
  }
  if (!it->is_array()) throw BadField(std::string("\"") + name + "\" must be an array");
  for (const json& e : *it) out.push_back(shape(e, name, def, u));
  return out;
}

}  // namespace

// Gathers what a ball can hit as copies, in the order cushions, frame, obstacles. Hand bumpers,
// speed-ups and pockets are left out.
std::vector<LayoutShape> TableLayoutData::solids() const {
  std::vector<LayoutShape> out = cushions;
  out.insert(out.end(), frame.begin(), frame.end());
  out.insert(out.end(), obstacles.begin(), obstacles.end());
  return out;
}

std::optional<TableLayoutData> TableLayoutData::parse(std::string_view text,
                                                      std::string_view source, LayoutUse use,
                                                      std::string* error) {
  const std::string where(source);
  auto fail = [&](const std::string& why) -> std::optional<TableLayoutData> {
    // The reason goes to one place: the caller's string when there is one, otherwise the log.
    if (error)
      *error = why;
    else
      SDL_Log("table layout '%s' %s; not loaded", where.c_str(), why.c_str());
    return std::nullopt;
  };
  // The same checked reader as the levels: the whole text, bounded nesting, the fault named.
  constexpr int kMaxDepth = 8;
  std::string why;
  const std::optional<json> parsed = parseJsonText(text, kMaxDepth, &why);
  if (!parsed) return fail(why);
  const json& root = *parsed;
  if (!root.is_object()) return fail("is not a JSON object");
  const bool game = use == LayoutUse::Game;
  TableLayoutData t;
  try {
    // Units must be settled before any length is read, since each reader below multiplies by `u.k`
    // at once.
    Units u;
    if (auto un = root.find("units"); un != root.end()) {
      if (*un == "si")
        u.k = static_cast<float>(kWorldPerMetre);
      else if (*un != "world")
        throw BadField("\"units\" must be \"world\" or \"si\"");
    }
    if (auto n = root.find("name"); n != root.end() && n->is_string()) t.name = *n;
    if (auto d = root.find("description"); d != root.end() && d->is_string()) t.description = *d;
    // Defaults are world units whatever the file uses.
    if (auto r = root.find("ballRadius"); r != root.end())
      t.ballRadius = u.length(*r, "ballRadius");
    // Tested here for the default radius as well as for one that was read.
    if (t.ballRadius <= 0) throw BadField("ballRadius must be > 0");
    auto cloth = root.find("cloth");
    // A game table must have a cloth. For other uses a missing or null "cloth" means none, and the
    // cloth fields keep their defaults.
    t.hasCloth = game || (cloth != root.end() && !cloth->is_null());
    if (t.hasCloth) {
      if (cloth == root.end()) throw BadField("\"cloth\" is missing");
      t.clothCenter = u.vec2(member(*cloth, "center"), "cloth.center");
      t.clothSize = u.vec2(member(*cloth, "size"), "cloth.size");
      if (t.clothSize.x <= 0 || t.clothSize.y <= 0) throw BadField("cloth.size must be > 0");
    }
    if (auto c = root.find("cushionDepth"); c != root.end())
      t.cushionDepth = u.length(*c, "cushionDepth");
    t.cushions = shapes(root, "cushions", LayoutShape::Kind::Box, game, u);
    t.frame = shapes(root, "frame", LayoutShape::Kind::Box, false, u);
    t.obstacles = shapes(root, "obstacles", LayoutShape::Kind::Circle, false, u);
    t.handBumpers = shapes(root, "handBumpers", LayoutShape::Kind::Box, false, u);
    t.speedUps = shapes(root, "speedUps", LayoutShape::Kind::Circle, false, u);
    // With `|| game` the block is entered even when the key is absent, so that a game layout fails
    // with a clear message while other uses just go without pockets. Markers below work the same
    // way.
    if (auto pockets = root.find("pockets"); pockets != root.end() || game) {
      if (pockets == root.end()) throw BadField("\"pockets\" is missing");
      if (!pockets->is_array()) throw BadField("\"pockets\" must be an array");
      for (const json& p : *pockets) {
        if (!p.is_object()) throw BadField("pockets entries must be objects");
        LayoutPocket pk;
        pk.center = u.vec2(member(p, "center"), "pockets");
        pk.radius = u.length(member(p, "radius"), "pockets");
        if (pk.radius <= 0) throw BadField("pocket radius must be > 0");
        if (auto k = p.find("kind"); k != p.end() && k->is_string()) pk.kind = *k;
        if (auto n = p.find("name"); n != p.end() && n->is_string()) pk.name = *n;
        t.pockets.push_back(pk);
      }
    }
    if (auto markers = root.find("markers"); markers != root.end() || game) {
      if (markers == root.end()) throw BadField("\"markers\" is missing");
      if (!markers->is_array()) throw BadField("\"markers\" must be an array");
      for (const json& m : *markers) t.markers.push_back(u.vec2(m, "markers"));
    }
    // For a game layout without the key, `member` throws the "missing" error.
    if (auto w = root.find("whiteBallPos"); w != root.end() || game)
      t.whiteBallPos = u.vec2(member(root, "whiteBallPos"), "whiteBallPos");
    if (auto l = root.find("trayLanding"); l != root.end())
      t.trayLanding = u.vec2(*l, "trayLanding");
    if (auto tr = root.find("triangle"); tr != root.end() && !tr->is_null()) {
      LayoutTriangle tri;
      tri.center = u.vec2(member(*tr, "center"), "triangle.center");
      tri.angle = num(member(*tr, "angle"), "triangle.angle");
      tri.side = u.length(member(*tr, "side"), "triangle.side");
      t.triangle = tri;
    }
  } catch (const std::exception& e) {
    // Catches the JSON library's own exceptions along with BadField. The half-filled `t` is
    // dropped, so a caller never sees a partial layout.
    return fail(std::string("is malformed: ") + e.what());
  }
  return t;
}

std::optional<TableLayoutData> TableLayoutData::loadFile(const std::string& path, LayoutUse use,
                                                         std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot be read";
    return std::nullopt;
  }
  std::stringstream text;
  text << in.rdbuf();
  return parse(text.str(), path, use, error);
}

// Pads to two digits: 7 gives "tables/layout07". There is no extension; loadAllLayouts adds
// ".json" for its existence test.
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

// Reads layouts from 0 up and stops at the first number with no resource, so a gap hides those
// after it. A layout that fails to load or is refused keeps an empty slot, so an element's
// position stays its layout number.
std::vector<std::optional<TableLayoutData>> loadAllLayouts(bool refuseUnplayable) {
  std::vector<std::optional<TableLayoutData>> out;
  for (int i = 0; i < 100; ++i) {
    const std::string name = TableLayoutData::resourceName(i);
    if (!Resources::exists(name + ".json")) break;
    auto t = TableLayoutData::load(i);
    if (t && refuseUnplayable) {
      CheckReport report;
      checkLayout(*t, name, report, /*reach=*/false);
      if (!report.ok()) {
        std::string faults;
        // Drops each fault's text through its first ": " before joining, so "x: y" adds "y".
        for (const std::string& e : report.errors)
          faults += (faults.empty() ? "" : "; ") + e.substr(e.find(": ") + 2);
        if (faults.size() > 400) faults = faults.substr(0, 400) + "...";
        SDL_Log("table layout '%s' cannot be played (%s); not loaded", name.c_str(),
                faults.c_str());
        t.reset();
      }
    }
    out.push_back(std::move(t));
  }
  return out;
}

// Shapes are sorted by kind, not by the list they came from: boxes become cushions and circles
// become posts, so a round frame part ends up among the posts.
TableLayout physicsLayout(const TableLayoutData& layout) {
  TableLayout t;
  t.name = layout.name;
  t.ballRadius = layout.ballRadius;
  t.hasCloth = layout.hasCloth;
  t.clothCenter = layout.clothCenter;
  t.clothSize = layout.clothSize;
  t.cushionDepth = layout.cushionDepth;
  // Unnamed parts are called after their list and their place in it, counted from 0 with named
  // parts included: an unnamed second frame part is "frame 1".
  auto nameOf = [](const std::string& given, const char* list, int index) {
    return given.empty() ? std::string(list) + " " + std::to_string(index) : given;
  };
  auto solids = [&](const std::vector<LayoutShape>& list, const char* what) {
    int index = 0;
    for (const LayoutShape& s : list) {
      const std::string name = nameOf(s.name, what, index++);
      if (s.kind == LayoutShape::Kind::Box)
        t.cushions.push_back({name, s.center, s.size, s.angle});
      else
        t.posts.push_back({name, s.center, s.radius});
    }
  };
  solids(layout.cushions, "cushion");
  solids(layout.frame, "frame");
  solids(layout.obstacles, "obstacle");
  int index = 0;
  for (const LayoutPocket& p : layout.pockets)
    t.pockets.push_back({nameOf(p.name, "pocket", index++), p.center, p.radius});
  return t;
}

// Having no table file counts as success and leaves `shot.table` as it was; so does a failure,
// since the table is assigned only after a good load.
bool readShotTable(ShotSpec& shot, std::string* error) {
  if (shot.tableFile.empty()) return true;
  std::string why;
  // Passing `&why` keeps the reason out of the log, so it can be joined to the path for the
  // caller.
  auto layout = TableLayoutData::loadFile(shot.tableFile, LayoutUse::ShotLab, &why);
  if (!layout) {
    if (error) *error = "table layout " + shot.tableFile + " " + why;
    return false;
  }
  shot.table = physicsLayout(*layout);
  return true;
}

// Negative inside the shape, zero on its edge, positive outside.
float signedDistance(const LayoutShape& s, Vec2 p) {
  Vec2 d = p - s.center;
  if (s.kind == LayoutShape::Kind::Circle) return d.length() - s.radius;
  // Turns the point by minus the box's angle, so the box can be treated as lying along the axes.
  const float a = -s.angle * kDeg2Rad;
  const float lx = d.x * std::cos(a) - d.y * std::sin(a);
  const float ly = d.x * std::sin(a) + d.y * std::cos(a);
  const float qx = std::fabs(lx) - s.size.x * 0.5f;
  const float qy = std::fabs(ly) - s.size.y * 0.5f;
  const float outside = Vec2(std::max(qx, 0.f), std::max(qy, 0.f)).length();
  // At most one term is nonzero. For an unturned 4 by 2 box at the origin, (5, 5) gives qx 3, qy 4
  // and so 5; (1.5, 0) gives -0.5 and -1 and so -0.5, the depth to the nearest side.
  return outside + std::min(std::max(qx, qy), 0.f);
}

}  // namespace p8
