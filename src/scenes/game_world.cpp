// The game scene's world: camera and background, the table layouts with the tray, the balls,
// the cue, the guide, the ball-hiding volume and the power control.
#include <cmath>
#include <string_view>

#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/line.h"
#include "platform/mesh.h"
#include "platform/physics.h"
#include "platform/sprite.h"
#include "play/game_content.h"
#include "play/game_controller.h"
#include "play/shot_rules.h"
#include "scenes/game_scene_parts.h"
#include "scenes/scene_ui.h"
#include "scenes/table_builder.h"
#include "table/ball_controller.h"
#include "table/ballhide.h"
#include "table/circle_line_renderer.h"
#include "table/fake_shadow_controller.h"
#include "table/spawn_balls.h"
#include "table/time_body.h"

namespace p8::gamescene {
namespace {

using namespace sceneui;

constexpr Color kGuideEdge{0.03f, 0.03f, 0.05f, 0.8f};

// A ball: the lit, textured sphere, its collider and body (held in the table plane), the ball
// behaviour with its four sounds (click, pocket drop, cushion, tray roll) and its shadow.
void buildBall(GameController& gc, SceneObject& b, std::string_view texture, int layer,
               SceneObject& shadowTemplate, SceneObject& table,
               const std::vector<SceneObject*>& landings) {
  b.setLayer(layer);
  b.transform().setLocalScale(Vec3::one() * (2 * kBallRadius));
  auto m = Material::create(ShaderKind::Lit, std::string(texture));
  m->mainTexture = Texture::load(texture);
  m->setFloat("_Gloss", 0.8f);
  b.addComponent<MeshDrawer>(MeshShape::Sphere, m).setSortingLayerName("tableLayer");
  PhysicsMaterial ballMat;
  ballMat.name = kBallMaterial;
  b.addComponent<SphereCollider>().setMaterial(ballMat);
  auto& rb = b.addComponent<Rigidbody>();
  rb.setMass(SpawnBalls::kBallMass);
  rb.setConstraints(kFreezePositionZ);
  for (const char* clip : {"ball_click", "pocket_drop", "cushion_thud", "tray_roll"})
    b.addComponent<AudioSource>(AudioClip::load(clip));
  auto& ball = b.addComponent<BallController>();
  ball.game = &gc;
  ball.material = shot_rules::pottedBallMaterial();
  ball.potedBallsPos = landings;
  auto& shadow = b.addComponent<FakeShadowController>();
  shadow.shadowTemplate = &shadowTemplate;
  shadow.table = &table;
}

// Camera: orthographic, 11.2 units tall (64.3 points per unit). Near clip and field of view
// size the background quad: h = (near + 0.01) tan(fov / 2) 33 = 11.8 units, a little more
// than the view. Background quad with one material per table background.
Camera& buildCameraAndBackground(GameController& gc) {
  SceneObject& camObj = at("Main Camera", nullptr, {0, 0, -10});
  camObj.setTag("MainCamera");
  auto& cam = camObj.addComponent<Camera>();
  cam.setOrthographicSize(kOrthoSize);
  cam.setNearClipPlane(0.3f);
  cam.setFieldOfView(97.9f);
  cam.setBackgroundColor({0.05f, 0.06f, 0.09f, 1});
  gc.cam = &cam;

  // Background quad with one material per table background.
  SceneObject& bgObj = at("Bg", nullptr, {0, 0, 20});
  for (int i = 0; i < content::kBackgroundCount; ++i) {
    auto m = Material::create(ShaderKind::Unlit, "bg_" + std::to_string(i));
    m->mainTexture = Texture::load("bg_" + std::to_string(i));
    gc.BgMat.push_back(m);
    gc.windows.bgImgs.push_back(Sprite::load("bg_preview_" + std::to_string(i)));
  }
  auto& bgQuad = bgObj.addComponent<MeshDrawer>(MeshShape::Quad, gc.BgMat[0]);
  bgQuad.setSortingLayerName("Background");
  bgQuad.setSortingOrder(-100);
  gc.Bg = &bgQuad;
  return cam;
}

// Table: the shared cloth and one object per layout; the potted-ball tray and the gauge.
struct Tables {
  SceneObject* table = nullptr;
  std::vector<SceneObject*> tablesPots, landings;
};
Tables buildTablesAndTray(GameController& gc,
                          const std::vector<std::optional<TableLayoutData>>& layouts) {
  SceneObject& table = at("Table", nullptr, {0, -0.8f, 0});
  SceneObject& clothObj = at("Cloth", &table, {0, -0.8f, kClothZ});
  for (std::string_view t : content::kTableSprites) gc.tablesSprite.push_back(Sprite::load(t));
  auto& cloth = clothObj.addComponent<SpriteDrawer>(gc.tablesSprite[0]);
  cloth.setSize({12, 6});
  cloth.setSortingLayerName("Default");
  gc.tableSprite = &cloth;

  // The potted-ball tray on the right, away (x + 8) until a ball comes; the gauge in its place.
  const float trayHome = 9.45f;
  SceneObject& tray = at("BallPots", nullptr, {trayHome + 8.f, -0.6f, 0});
  SceneObject& trayHomeObj = at("BallPotsPos", nullptr, {trayHome, -0.6f, 0});
  {
    // The tray is a sloping channel behind the table plane: a potted ball lands at the top,
    // rolls down the PotedDown floor onto the RemoveBallCount floor and lines up at the end.
    const float x = trayHome + 8.f;
    SceneObject& rail = at("Rail", &tray, {x, -0.6f, 0.3f});
    rail.transform().setEulerAngles({0, 0, 90});
    // Under the balls that roll in it.
    worldSprite(rail, "rail_wood", {6.4f, 0.62f}, "tableLayer", -1);
    const float slope = -6.f;  // degrees about x: deeper (+z) towards the bottom
    auto floor = [&](const char* name, const char* tag, float yTop, float yBottom) {
      const float yc = (yTop + yBottom) * 0.5f;
      // On one plane with the floor's own tilt: the centre sinks as it goes down the tray.
      const float zc = 5.5f + (yc - 2.6f) * std::sin(slope * kDeg2Rad);
      SceneObject& f = at(name, &tray, {x, yc, zc});
      f.setTag(tag);
      f.setLayer(kLayerTray);
      f.transform().setEulerAngles({slope, 0, 0});
      f.addComponent<BoxCollider>().setSize({0.5f, yTop - yBottom, 0.2f});
    };
    floor("PotedDown", "PotedDown", 2.9f, 1.6f);
    floor("RemoveBallCount", "RemoveBallCount", 1.6f, -3.7f);
    for (float side : {-0.3f, 0.3f}) {
      SceneObject& wall = at("Wall", &tray, {x + side, -0.4f, 5.6f});
      wall.setLayer(kLayerTray);
      wall.addComponent<BoxCollider>().setSize({0.1f, 7.f, 1.6f});
    }
    SceneObject& stop = at("End", &tray, {x, -3.8f, 5.8f});
    stop.setLayer(kLayerTray);
    stop.addComponent<BoxCollider>().setSize({0.6f, 0.2f, 1.6f});
  }
  gc.hud.ballpots = &tray.transform();
  gc.hud.BallpotsPos = &trayHomeObj.transform();

  Tables out;
  out.table = &table;
  for (std::size_t i = 0; i < layouts.size(); ++i) {
    // A layout that could not be read keeps its place, empty: the levels on it are refused.
    BuiltTable b{};
    if (layouts[i]) b = buildTable(*layouts[i], static_cast<int>(i), table, tray, cloth);
    gc.tableObject.push_back(b.layout);
    gc.Triangle.push_back(b.triangle);
    gc.whiteBallStarts.push_back(b.whiteStart);
    out.tablesPots.push_back(b.pots);
    out.landings.push_back(b.landing);
  }

  SceneObject& accuracy = at("Accuracy", nullptr, {trayHome - 0.7f, -0.6f, 0});
  worldSprite(accuracy, "power_track", {0.6f, 1.5f}, "Foreground", 0);
  accuracy.transform().setLocalScale({0.5f, 4, 1});
  gc.hud.accuracy = &accuracy.transform();
  return out;
}

// The balls: the cue ball in the scene and the template the rack copies per level ball.
// The shadow's blob sits down and right of the spot the shadow follows, away from the
// light that puts the highlight on the balls' upper left.
SpawnBalls& buildBalls(GameController& gc, const Tables& tables) {
  const std::vector<SceneObject*>& landings = tables.landings;
  SceneObject& shadowTemplate = at("BallShadow", nullptr, {0, 0, kClothZ});
  SceneObject& blob = at("Blob", &shadowTemplate, {0.05f, -0.06f, kClothZ});
  worldSprite(blob, "ball_shadow", {0.56f, 0.56f}, "Default", 5, {1, 1, 1, 1});
  shadowTemplate.setActive(false);
  SceneObject& white = at("WhiteBall", nullptr, {-3, -0.8f, kBallPlaneZ});
  buildBall(gc, white, "ball_cue", kLayerCueBall, shadowTemplate, *tables.table, landings);
  white.setTag("WhiteBall");
  white.addComponent<TimeBody>();
  gc.White_Ball = &white;
  SceneObject& ballTemplate = at("Ball", nullptr, {0, 0, kBallPlaneZ});
  buildBall(gc, ballTemplate, "ball_1", kLayerObjectBall, shadowTemplate, *tables.table, landings);
  ballTemplate.setActive(false);

  SceneObject& rackObj = SceneObject::create("SpawnBalls");
  auto& rack = rackObj.addComponent<SpawnBalls>();
  rack.game = &gc;
  rack.ballTemplate = &ballTemplate;
  rack.whiteBall = &white;
  for (int n = 1; n <= 15; ++n)
    rack.texturesArray.push_back(Texture::load("ball_" + std::to_string(n)));
  return rack;
}

// The cue, the guide lines with the contact marker, the ball-in-hand icon and the wrong-ball
// marker, and the ball-hiding volume.
void buildCueGuideAndHide(GameController& gc, World& world) {
  SceneObject& cueObj = at("Cue", nullptr, {-3, -0.8f, -0.5f});
  {
    SceneObject& art = at("CueSprite", &cueObj, {-3 - 0.3f - 2.5f, -0.8f, -0.5f});
    gc.cueSprite = &worldSprite(art, "cue_0", {5.f, 0.17f}, "Foreground", 5);
    // On the ball plane: the strike's direction then has no depth part and full length.
    world.cue.posDetector = &at("posDetector", &cueObj, {-4, -0.8f, kBallPlaneZ});
  }
  world.cue.cue = &cueObj;

  SceneObject& guide = at("TargetLine", nullptr, {0, 0, 0});
  for (const char* name : {"Line", "Line3"}) {
    SceneObject& l = at(name, &guide, {0, 0, 0});
    auto& ld = l.addComponent<LineDrawer>();
    ld.setWidth(0.05f);
    ld.setColor({1, 1, 1, 0.85f});
    ld.setSortingLayerName("Foreground");
    (std::string_view(name) == "Line" ? world.cue.aimLine : world.cue.objectBallPath) = &ld;
  }
  // The object ball's path is drawn in that ball's colour, which can be the cloth's own (a red
  // ball on the red cloth, a green one on the green): a dark edge keeps it readable on every
  // cloth.
  world.cue.objectBallPath->setOutline(kGuideEdge, 0.02f);
  {
    // The cue ball's path after the contact (a setting): thinner than the guide and a little
    // fainter, with the same dark edge, so it reads as the cue ball's and not as an aim.
    SceneObject& l = at("CuePath", &guide, {0, 0, 0});
    auto& ld = l.addComponent<LineDrawer>();
    ld.setWidth(0.04f);
    ld.setColor({1, 1, 1, 0.75f});
    ld.setOutline(kGuideEdge, 0.018f);
    ld.setSortingLayerName("Foreground");
    ld.setEnabled(false);
    world.cue.cuePath = &ld;
  }
  {
    // The contact marker; its ring is drawn in the space of a child at the ball's scale, so
    // 0.95 of the cue ball's collider radius comes out just inside the ball's outline.
    SceneObject& marker = at("Circle", &guide, {0, 0, -3});
    SceneObject& ring = at("Ring", &marker, {0, 0, -3});
    ring.transform().setLocalScale(Vec3::one() * (2 * kBallRadius));
    auto& ld = ring.addComponent<LineDrawer>();
    ld.setWidth(0.035f);
    ld.setColor({1, 1, 1, 0.9f});
    ld.setSortingLayerName("Foreground");
    ring.addComponent<CircleLineRenderer>().cueBall =
        gc.White_Ball ? gc.White_Ball->getComponent<SphereCollider>() : nullptr;
    world.cue.ring = &marker;
  }
  gc.targetLines = &guide;
  world.cue.guide = &guide;

  SceneObject& hand = at("BallHand", nullptr, {-3, -0.8f, -0.7218f});
  worldSprite(hand, "hand", {0.7f, 0.7f}, "Foreground", 8);
  hand.setActive(false);
  SceneObject& wrong = at("WrongBall", nullptr, {0, 0, -0.6f});
  worldSprite(wrong, "wrong_ball", {0.45f, 0.45f}, "Foreground", 7);
  wrong.setActive(false);

  // Ball-hiding volume: triggers in a ring outside the rails, so an object ball (layer 10)
  // that ever escapes the table is hidden instead of rolling about the screen.
  SceneObject& hide = at("BallHide", nullptr, {0, -0.8f, 0});
  {
    const Vec3 boxes[4][2] = {{{0, 5.7f, 0}, {20, 3, 2}},
                              {{0, -5.7f, 0}, {20, 3, 2}},
                              {{-9.2f, 0, 0}, {3, 14, 2}},
                              {{9.2f, 0, 0}, {3, 14, 2}}};
    for (const auto& b : boxes) {
      auto& box = hide.addComponent<BoxCollider>();
      box.setCenter(b[0]);
      box.setSize(b[1]);
      box.setTrigger(true);
    }
  }
  hide.addComponent<ballhide>();
  gc.ballHide = &hide;
  world.hand = &hand;
  world.wrong = &wrong;
}

// The power control on the left: the slot, the power cue, its end mark and the indicator.
// The slot's art (96 x 700 pixels) has its window 30 pixels either side of its middle and
// from 18 pixels below its top to 18 above its bottom, and its scale from 20 below the top
// to 20 above the bottom, ticked in tenths. The cue's tip rides on the scale: at rest on its
// top, at full power on its foot, so the whole scale is the pull and a tick is 5 of power.
// The cue is drawn only in the window: pulled, it slides out of sight below.
void buildPowerControl(GameController& gc, CueObjects& out) {
  const float powerX = -8.75f, trackY = -0.9f;
  const Vec2 trackSize{1.0f, 7.3f};
  const Vec2 artUnit{trackSize.x / 96.f, trackSize.y / 700.f};  // world units per art pixel
  const float trackTop = trackY + trackSize.y * 0.5f, trackFoot = trackY - trackSize.y * 0.5f;
  const float scaleTop = trackTop - 20 * artUnit.y, scaleFoot = trackFoot + 20 * artUnit.y;
  const float powerCueLength = 6.3f;
  const float powerCueRest = scaleTop - powerCueLength * 0.5f;
  SceneObject& power = at("ShotPower", nullptr, {powerX, trackY, 0});
  out.power = &power;
  {
    SceneObject& slot = at("Track", &power, {powerX, trackY, 0.2f});
    worldSprite(slot, "power_track", trackSize, "Foreground", 0);
    SceneObject& pc = at("PowerCue", &power, {powerX, powerCueRest, 0.1f});
    out.powerCue = &pc;
    pc.transform().setEulerAngles({0, 0, 90});
    gc.shotCueSprite = &worldSprite(pc, "cue_0", {powerCueLength, 0.24f}, "Foreground", 1);
    gc.shotCueSprite->setClip(
        Bounds::fromMinMax({powerX - 30 * artUnit.x, trackFoot + 18 * artUnit.y, 0},
                           {powerX + 30 * artUnit.x, trackTop - 18 * artUnit.y, 0}));
    out.powerEnd = &at("posEnd", &power, {powerX, powerCueRest - (scaleTop - scaleFoot), 0});
    out.cueMainMoveTo = &at("cueMainMoveTo", &power, {-4.5f, -0.8f, -0.5f});
    SceneObject& ind = at("Indicator", &power, {powerX, 3.15f, 0});
    out.indicator = &worldSprite(ind, "circle", {0.5f, 0.5f}, "Foreground", 2,
                                 {80 / 255.f, 80 / 255.f, 80 / 255.f, 1});
  }
}

}  // namespace

World buildWorld(GameController& gc) {
  World world;
  world.cam = &buildCameraAndBackground(gc);
  world.layouts = loadAllLayouts();
  const Tables tables = buildTablesAndTray(gc, world.layouts);
  world.tablesPots = tables.tablesPots;
  world.cue.rack = &buildBalls(gc, tables);
  world.cue.whiteBall = gc.White_Ball;
  buildCueGuideAndHide(gc, world);
  buildPowerControl(gc, world.cue);
  return world;
}

}  // namespace p8::gamescene
