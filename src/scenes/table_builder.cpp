/*
 * Turns one layout's data into colliders that balls meet, sprites that draw the table, and empty
 * objects that mark positions. Colliders and pictures are separate objects placed from the same
 * data, so moving a shape there moves both. The layout root, the rack triangle and the pocket
 * covers are siblings, all built switched off, so that each can be switched on by itself. The
 * cloth drawer is passed in from outside and shared, which is why ClothFit places it again
 * whenever its layout is enabled.
 */
#include "scenes/table_builder.h"

#include <cmath>

#include "platform/line.h"
#include "platform/mesh.h"
#include "platform/physics.h"
#include "platform/sprite.h"
#include "scenes/scene_ui.h"
#include "table/speeduppots.h"

namespace p8 {
namespace {

// In world units. The outer table size, the rail centres and the line of the sights all derive
// from it.
constexpr float kRailWidth = 0.55f;
constexpr Color kCushionTint{0.72f, 0.76f, 0.72f, 1};

using sceneui::worldSprite;

// Takes a world position and angle even though the object hangs under a parent, so layout
// coordinates can be passed on unchanged at any depth.
SceneObject& child(const std::string& name, SceneObject& parent, Vec2 pos, float z = kBallPlaneZ,
                   float angle = 0) {
  SceneObject& o = SceneObject::create(name, &parent);
  o.transform().setPosition({pos.x, pos.y, z});
  o.transform().setEulerAngles({0, 0, angle});
  return o;
}

// Physics layers (data/physics_layers.json): table solids on Default; pockets on their own
// layer, so the aimed cue ball overshooting a ball on a pocket's lip cannot drop; the hand
// guards only for the dragged cue ball.
constexpr int kDefaultLayer = 0;
constexpr int kPocketLayer = 9;
constexpr int kHandGuardLayer = 12;

// Makes one collider object from a shape: a circle uses only its radius, a box only its size and
// angle. The centre lies on the ball plane, so a sphere is at its widest exactly where the ball
// centres move.
SceneObject& volume(const std::string& name, SceneObject& parent, const LayoutShape& s,
                    const char* tag, bool trigger, int layer = kDefaultLayer,
                    bool cushion = false) {
  SceneObject& o = child(name, parent, s.center, kBallPlaneZ, s.angle);
  o.setTag(tag);
  o.setLayer(layer);
  Collider* c = nullptr;
  if (s.kind == LayoutShape::Kind::Circle) {
    auto& sc = o.addComponent<SphereCollider>();
    sc.setRadius(s.radius);
    c = &sc;
  } else {
    auto& bc = o.addComponent<BoxCollider>();
    bc.setSize({s.size.x, s.size.y, kColliderDepth});
    c = &bc;
  }
  c->setTrigger(trigger);
  // Only the material's name is set here; its other values keep their defaults.
  if (cushion) {
    PhysicsMaterial m;
    m.name = kCushionMaterial;
    c->setMaterial(m);
  }
  return o;
}

}  // namespace

// Runs each time the layout is switched on, because another layout may have moved and resized the
// shared cloth since. The cushions copy the cloth's current sprite, so a cloth picture changed
// while this layout was off reaches them too.
void ClothFit::onEnable() {
  if (!cloth) return;
  cloth->transform().setPosition({center.x, center.y, kClothZ});
  cloth->setSize(size);
  for (SpriteDrawer* c : cushions) {
    c->setSprite(cloth->sprite());
    c->setColor(kCushionTint);
  }
}

namespace {

// Child 0 of a layout: the markers, in level order. Their quads are switched off by the level
// set-up.
void addMarkers(const TableLayoutData& t, SceneObject& root) {
  SceneObject& markers = SceneObject::create("Markers", &root);
  for (std::size_t i = 0; i < t.markers.size(); ++i) {
    SceneObject& m = child(std::to_string(i), markers, t.markers[i]);
    m.transform().setLocalScale({0.12f, 0.12f, 1});
    auto mat = Material::create(ShaderKind::Unlit, "marker");
    mat->color = {1, 1, 1, 0.5f};
    auto& q = m.addComponent<MeshDrawer>(MeshShape::Quad, mat);
    q.setSortingLayerName("tableLayer");
  }
}

// The layout's colliders: cushions, frame and posts solid; hand guards, pockets and speed-up
// zones triggers.
void addColliders(const TableLayoutData& t, SceneObject& root) {
  // Numbering restarts for each group, so the names run Cushion0, Cushion1, then Frame0 and so on.
  int n = 0;
  for (const LayoutShape& s : t.cushions)
    volume("Cushion" + std::to_string(n++), root, s, "bumper", false, kDefaultLayer, true);
  n = 0;
  // Frame pieces take the cushion material but not the "bumper" tag, so code that looks at tags
  // can tell them from cushions and posts.
  for (const LayoutShape& s : t.frame)
    volume("Frame" + std::to_string(n++), root, s, "Untagged", false, kDefaultLayer, true);
  n = 0;
  for (const LayoutShape& s : t.obstacles)
    volume("Post" + std::to_string(n++), root, s, "bumper", false, kDefaultLayer, true);
  n = 0;
  for (const LayoutShape& s : t.handBumpers)
    volume("HandBumper" + std::to_string(n++), root, s, "bumper", true, kHandGuardLayer);
  n = 0;
  for (const LayoutPocket& p : t.pockets) {
    // A pocket has no shape of its own in the data, so a circle is filled in from its centre and
    // radius to pass through volume.
    LayoutShape s;
    s.kind = LayoutShape::Kind::Circle;
    s.center = p.center;
    s.radius = p.radius;
    volume("Pot" + std::to_string(n++), root, s, "Pot", true, kPocketLayer);
  }
  // On the pocket layer too: only balls in play meet them, and only object balls speed up.
  n = 0;
  for (const LayoutShape& s : t.speedUps)
    volume("SpeedUp" + std::to_string(n++), root, s, "Untagged", true, kPocketLayer)
        .addComponent<speeduppots>();
}

// Drawing, back to front: the dark bed under cushions and pockets, the cushions, the rails,
// the pockets, the sights and the posts.
void addTableArt(const TableLayoutData& t, SceneObject& root, ClothFit& fit) {
  const Vec2 c = t.clothCenter, h = t.clothSize * 0.5f;
  const float d = t.cushionDepth;
  int n = 0;
  // Reaches one cushion depth past the cloth on each side and lies 0.01 behind it, so that it
  // shows only where cushions and pockets leave gaps.
  SceneObject& bed = child("Bed", root, c, kClothZ + 0.01f);
  worldSprite(bed, "white", t.clothSize + Vec2(2 * d, 2 * d), "Default", -2,
              {0.03f, 0.04f, 0.035f, 1});
  for (const LayoutShape& s : t.cushions) {
    SceneObject& o = child("CushionArt" + std::to_string(n++), root, s.center, kClothZ, s.angle);
    // The drawer is handed to ClothFit, which replaces this first picture with the shared cloth's
    // when the layout is enabled.
    fit.cushions.push_back(&worldSprite(o, "cloth_green", s.size, "Default", 1, kCushionTint));
  }
  // Cloth, cushions and rails together. For a 10 by 5 cloth with cushion depth 0.4 this gives 11.9
  // by 6.9, and the upper rail's centre lies 2.5 + 0.4 + 0.275 = 3.175 above the cloth's centre.
  const float outerW = t.clothSize.x + 2 * (d + kRailWidth);
  const float outerH = t.clothSize.y + 2 * (d + kRailWidth);
  struct Rail {
    Vec2 pos;
    Vec2 size;
    float angle;
  };
  // Each size is given before turning, so the side rails have their length in x too. The angles
  // turn the lower edge of the picture towards the cloth on all four sides. All rails run the full
  // outer length and so overlap in the corners.
  const Rail rails[4] = {
      {{c.x, c.y + h.y + d + kRailWidth / 2}, {outerW, kRailWidth}, 0},
      {{c.x, c.y - h.y - d - kRailWidth / 2}, {outerW, kRailWidth}, 180},
      {{c.x - h.x - d - kRailWidth / 2, c.y}, {outerH, kRailWidth}, 90},
      {{c.x + h.x + d + kRailWidth / 2, c.y}, {outerH, kRailWidth}, -90},
  };
  n = 0;
  for (const Rail& r : rails) {
    SceneObject& o = child("Rail" + std::to_string(n++), root, r.pos, kClothZ, r.angle);
    worldSprite(o, "rail_wood", r.size, "Default", 2);
  }
  // The shadow is 0.6 larger than the table on each side before it is shifted right and down, so
  // it shows 0.75 on the right and 0.85 below, but only 0.45 on the left and 0.35 above.
  SceneObject& shadow = child("Shadow", root, c + Vec2(0.15f, -0.25f), kClothZ + 0.05f);
  worldSprite(shadow, "table_shadow", {outerW + 1.2f, outerH + 1.2f}, "Background", 10);
  n = 0;
  for (const LayoutPocket& p : t.pockets) {
    // The picture's size depends on the pocket's kind, not on its radius: changing the radius in
    // the data changes the trigger but not the drawing.
    const float size = p.kind == "side" ? 0.86f : 0.98f;
    SceneObject& o = child("PocketArt" + std::to_string(n++), root, p.center, kClothZ);
    worldSprite(o, "pocket", {size, size}, "Default", 3);
  }
  // Sights: three on each half of a long rail, three on each short rail.
  const float railMid = d + kRailWidth / 2;
  for (int i = 1; i < 8; ++i) {
    // The fourth of the eighths is the middle of the rail, which gets no sight. On a cloth 10 wide
    // the sights stand 1.25, 2.5, 3.75, 6.25, 7.5 and 8.75 from the left edge.
    if (i == 4) continue;
    const float x = c.x - h.x + t.clothSize.x * i / 8.f;
    for (float y : {c.y + h.y + railMid, c.y - h.y - railMid}) {
      SceneObject& o = child("Sight", root, {x, y}, kClothZ);
      worldSprite(o, "diamond", {0.16f, 0.16f}, "Default", 4);
    }
  }
  // The short rails are divided into quarters and keep their middle sight.
  for (int i = 1; i < 4; ++i) {
    const float y = c.y - h.y + t.clothSize.y * i / 4.f;
    for (float x : {c.x - h.x - railMid, c.x + h.x + railMid}) {
      SceneObject& o = child("Sight", root, {x, y}, kClothZ);
      worldSprite(o, "diamond", {0.16f, 0.16f}, "Default", 4);
    }
  }
  n = 0;
  for (const LayoutShape& s : t.obstacles) {
    SceneObject& o = child("PostArt" + std::to_string(n++), root, s.center, kBallPlaneZ, s.angle);
    if (s.kind == LayoutShape::Kind::Circle) {
      worldSprite(o, "circle", {2 * s.radius, 2 * s.radius}, "tableLayer", -1,
                  {0.32f, 0.2f, 0.1f, 1});
      // The post's centre is passed again because child takes world positions; an offset of zero
      // would put the cap at the world's origin. The cap is 65 percent as wide as the post.
      SceneObject& cap = child("Cap", o, s.center, kBallPlaneZ);
      worldSprite(cap, "circle", {1.3f * s.radius, 1.3f * s.radius}, "tableLayer", -1,
                  {0.85f, 0.7f, 0.35f, 1});
    } else {
      worldSprite(o, "rail_wood", s.size, "tableLayer", -1);
    }
  }
}

// The rack triangle, drawn as a wooden outline around the rack.
SceneObject& addTriangle(const TableLayoutData& t, int index, SceneObject& parent) {
  if (t.triangle) {
    SceneObject& tri = child("Triangle" + std::to_string(index), parent, t.triangle->center,
                             kBallPlaneZ, t.triangle->angle);
    tri.setActive(false);
    auto& line = tri.addComponent<LineDrawer>();
    const float s = t.triangle->side;
    // With side 3 the radius is about 1.73 and the corners are (1.73, 0), (-0.87, 1.5) and (-0.87,
    // -1.5); the last two lie 3 apart, as they should.
    const float r = s / std::sqrt(3.f);  // circumradius
    std::vector<Vec3> pts;
    for (int k = 0; k < 3; ++k) {
      const float a = (k * 120.f) * kDeg2Rad;
      pts.push_back({r * std::cos(a), r * std::sin(a), 0});
    }
    // The points are relative to the object, so its centre and angle place the outline. The loop
    // then draws the third edge from the last corner back to the first.
    line.setUseWorldSpace(false);
    line.setPositions(pts);
    line.setLoop(true);
    line.setWidth(0.08f);
    line.setColor({0.55f, 0.36f, 0.18f, 0.9f});
    line.setSortingLayerName("tableLayer");
    line.setSortingOrder(-2);
    return tri;
  }
  // Levels index Triangle by layout; an open layout's entry is an empty object.
  SceneObject& tri = SceneObject::create("Triangle" + std::to_string(index), &parent);
  tri.setActive(false);
  return tri;
}

// The pocket set: solid spheres over the pockets while the cue ball is dragged by hand.
SceneObject& addPocketCovers(const TableLayoutData& t, int index, SceneObject& parent) {
  SceneObject& pots = SceneObject::create("TablesPots" + std::to_string(index), &parent);
  pots.setActive(false);
  int n = 0;
  for (const LayoutPocket& p : t.pockets) {
    LayoutShape s;
    s.kind = LayoutShape::Kind::Circle;
    s.center = p.center;
    // A little wider than the pocket, so that the cover spans the whole opening.
    s.radius = p.radius + 0.05f;
    volume("Cover" + std::to_string(n++), pots, s, "Untagged", false, kHandGuardLayer);
  }
  return pots;
}

}  // namespace

BuiltTable buildTable(const TableLayoutData& t, int index, SceneObject& parent, SceneObject& tray,
                      SpriteDrawer& cloth) {
  BuiltTable out;
  SceneObject& root = SceneObject::create("Layout" + std::to_string(index), &parent);
  // Switched off before any component is added: otherwise ClothFit would be enabled while its
  // cloth is still null and its cushion list empty.
  root.setActive(false);
  out.layout = &root;
  // Must come first, since the marker container has to be child 0 of the layout.
  addMarkers(t, root);
  SceneObject& white = child("WhiteBallPos", root, t.whiteBallPos);
  white.setTag("WhiteBallPos");
  out.whiteStart = &white;
  addColliders(t, root);
  // Created before the drawing, because addTableArt adds the cushion drawers to its list.
  auto& fit = root.addComponent<ClothFit>();
  fit.cloth = &cloth;
  fit.center = t.clothCenter;
  fit.size = t.clothSize;
  addTableArt(t, root, fit);
  out.triangle = &addTriangle(t, index, parent);
  out.pots = &addPocketCovers(t, index, parent);

  SceneObject& land = SceneObject::create("Landing" + std::to_string(index), &tray);
  // A local position, unlike the others: the landing point is measured from the tray and moves
  // with it.
  land.transform().setLocalPosition({t.trayLanding.x, t.trayLanding.y, 0});
  out.landing = &land;
  return out;
}

}  // namespace p8
