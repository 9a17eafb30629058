#include "scenes/game_scene.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "cue/cue_controller.h"
#include "platform/ads.h"
#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/line.h"
#include "platform/mesh.h"
#include "platform/particles.h"
#include "platform/physics.h"
#include "platform/scenes.h"
#include "platform/sprite.h"
#include "platform/ui_canvas.h"
#include "platform/ui_graphic.h"
#include "platform/ui_text.h"
#include "platform/ui_widgets.h"
#include "play/game_content.h"
#include "play/game_controller.h"
#include "play/global_game_handler.h"
#include "play/global_variable.h"
#include "play/notfication_manager.h"
#include "play/star_controller.h"
#include "play/table_layout.h"
#include "scenes/back_key.h"
#include "scenes/cue_scene.h"
#include "scenes/scene_ui.h"
#include "scenes/table_builder.h"
#include "shell/sound_manager.h"
#include "shell/stored_keys.h"
#include "table/ball_controller.h"
#include "table/ballhide.h"
#include "table/circle_line_renderer.h"
#include "table/fake_shadow_controller.h"
#include "table/spawn_balls.h"
#include "table/time_body.h"

namespace p8 {
namespace {

// Screen points (the design frame, origin bottom-left) to world units for this scene's camera:
// orthographic, 11.2 units tall, centred on the origin.
constexpr float kOrthoSize = 5.6f;
constexpr float kPixelsPerUnit = kDesignHeight / (2 * kOrthoSize);
Vec2 screenToWorld(Vec2 s) {
  return {(s.x - kDesignWidth * 0.5f) / kPixelsPerUnit,
          (s.y - kDesignHeight * 0.5f) / kPixelsPerUnit};
}

using namespace sceneui;

// The win and lose effects draw with the interface, just over the scene's canvas (order 0) so
// they show over the result windows, and under the advertisement canvases, which open over
// everything in the scene.
constexpr int kEffectsOrder = 1;

constexpr Color kGuideEdge{0.03f, 0.03f, 0.05f, 0.8f};
static_assert(kEffectsOrder > 0 && kEffectsOrder < HouseAds::kSortingOrder);

// ------------------------------------------------------------------------------ effects

MaterialRef effectMaterial(std::string_view tex, bool additive) {
  auto m = Material::create(additive ? ShaderKind::Additive : ShaderKind::Sprite, std::string(tex));
  m->mainTexture = Texture::load(tex);
  return m;
}

ParticleSystem& effect(const std::string& name, SceneObject* parent, Vec2 screen,
                       ParticleSettings s, std::string_view tex, bool additive) {
  SceneObject& o = SceneObject::create(name, parent);
  const Vec2 w = screenToWorld(screen);
  o.transform().setPosition({w.x, w.y, -1});
  s.playOnAwake = false;
  auto& p = o.addComponent<ParticleSystem>(std::move(s));
  p.setSharedMaterial(effectMaterial(tex, additive));
  p.setSortingLayerName("UI");
  p.setSortingOrder(kEffectsOrder);
  o.setActive(false);
  return p;
}

ParticleSettings confetti() {
  ParticleSettings s;
  s.duration = 0.4f;
  s.startLifetime = {2.2f, 3.2f};
  s.startSpeed = {5.f, 11.f};
  s.startSize = {0.16f, 0.28f};
  s.startRotation = {0, 360};
  s.angularVelocity = {-360, 360};
  s.palette = {{1, 0.3f, 0.35f, 1},
               {1, 0.85f, 0.2f, 1},
               {0.3f, 0.8f, 1, 1},
               {0.5f, 1, 0.45f, 1},
               {0.85f, 0.45f, 1, 1}};
  s.gravity = {0, -9.f, 0};
  s.drag = 0.9f;
  s.flutter = 1.6f;
  s.aspect = 0.55f;
  s.bursts = {{0.f, 70, 1, 0.5f}};
  s.shape = EmitShape::Cone;
  s.coneAngle = 35;
  s.radial = false;
  s.colorOverLife.keys = {{0, {1, 1, 1, 1}}, {0.8f, {1, 1, 1, 1}}, {1, {1, 1, 1, 0}}};
  return s;
}

ParticleSettings starBurst() {
  ParticleSettings s;
  s.duration = 0.3f;
  s.startLifetime = {0.6f, 1.1f};
  s.startSpeed = {2.f, 5.f};
  s.startSize = {0.12f, 0.3f};
  s.startRotation = {0, 360};
  s.angularVelocity = {-200, 200};
  s.startColorA = {1, 0.9f, 0.4f, 1};
  s.startColorB = {1, 1, 0.8f, 1};
  s.drag = 1.5f;
  s.bursts = {{0.f, 28, 1, 0.5f}};
  s.shape = EmitShape::Circle;
  s.radius = 0.2f;
  s.sizeOverLife.keys = {{0, 1}, {1, 0.2f}};
  s.colorOverLife.keys = {{0, {1, 1, 1, 1}}, {1, {1, 1, 1, 0}}};
  return s;
}

ParticleSettings glow() {
  ParticleSettings s;
  s.loop = true;
  s.duration = 1;
  s.startLifetime = {1.4f, 1.8f};
  s.startSpeed = {0.f, 0.3f};
  s.startSize = {4.f, 5.f};
  s.startColorA = {1, 0.8f, 0.3f, 0.5f};
  s.startColorB = {1, 0.95f, 0.6f, 0.4f};
  s.rateOverTime = 2.5f;
  s.colorOverLife.keys = {{0, {1, 1, 1, 0}}, {0.5f, {1, 1, 1, 1}}, {1, {1, 1, 1, 0}}};
  return s;
}

ParticleSettings smoke() {
  ParticleSettings s;
  s.duration = 1.5f;
  s.startLifetime = {1.6f, 2.4f};
  s.startSpeed = {0.4f, 1.4f};
  s.startSize = {0.8f, 1.6f};
  s.startColorA = {0.35f, 0.38f, 0.45f, 0.55f};
  s.startColorB = {0.2f, 0.22f, 0.28f, 0.45f};
  s.rateOverTime = 24;
  s.shape = EmitShape::Box;
  s.boxSize = {10, 1};
  s.gravity = {0, 0.6f, 0};
  s.sizeOverLife.keys = {{0, 0.6f}, {1, 1.6f}};
  s.colorOverLife.keys = {{0, {1, 1, 1, 0}}, {0.3f, {1, 1, 1, 1}}, {1, {1, 1, 1, 0}}};
  return s;
}

// ------------------------------------------------------------------------------ pieces

// The level's start time as the display shows it until the first tick ends; a level with no
// countdown (no time at all) shows 00:00.
std::string startTimeText(GameController& gc) {
  const auto& level = gc.readLevel();
  return level ? formatCountdown(std::max(level->Time, 0.f)) : "--:--";
}

// The flying star of an earned star slot: an image that plays its sound when it is made.
SceneObject& buildStar(SceneObject* parent) {
  RectTransform& r = createRect("Star", parent);
  r.place({0.5f, 0.5f}, {40, 40});
  auto& img = r.object().addComponent<Image>();
  img.setSprite("star_full");
  img.setRaycastTarget(false);
  r.object().addComponent<AudioSource>(AudioClip::load("star"));
  r.object().addComponent<StarController>();
  return r.object();
}

// A ball: the lit, textured sphere, its collider and body (held in the table plane), the ball
// behaviour with its four sounds (click, pocket drop, cushion, tray roll) and its shadow.
void buildBall(SceneObject& b, std::string_view texture, int layer, SceneObject& shadowTemplate,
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
  ball.material = shot_rules::pottedBallMaterial();
  ball.potedBallsPos = landings;
  b.addComponent<FakeShadowController>().shadowTemplate = &shadowTemplate;
}

}  // namespace

void buildGameScene() {
  SoundManager::ensure();

  // The controller is filled in while everything is built and woken at the end.
  SceneObject& gcObj = SceneObject::create("GameController");
  gcObj.setActive(false);
  auto& gc = gcObj.addComponent<GameController>();
  gcObj.addComponent<AudioSource>(AudioClip::load("game_start"));
  gcObj.addComponent<GameBackKey>().gc = &gc;
  gc.privacyUrl = std::string(content::kPrivacyPolicyUrl);

  // Camera: orthographic, 11.2 units tall (64.3 points per unit). Near clip and field of view
  // size the background quad: h = (near + 0.01) tan(fov / 2) 33 = 11.8 units, a little more
  // than the view.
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
    gc.bgImgs.push_back(Sprite::load("bg_preview_" + std::to_string(i)));
  }
  auto& bgQuad = bgObj.addComponent<MeshDrawer>(MeshShape::Quad, gc.BgMat[0]);
  bgQuad.setSortingLayerName("Background");
  bgQuad.setSortingOrder(-100);
  gc.Bg = &bgQuad;

  // Table: the shared cloth and one object per layout.
  const auto layouts = loadAllLayouts();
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
      f.setLayer(14);
      f.transform().setEulerAngles({slope, 0, 0});
      f.addComponent<BoxCollider>().setSize({0.5f, yTop - yBottom, 0.2f});
    };
    floor("PotedDown", "PotedDown", 2.9f, 1.6f);
    floor("RemoveBallCount", "RemoveBallCount", 1.6f, -3.7f);
    for (float side : {-0.3f, 0.3f}) {
      SceneObject& wall = at("Wall", &tray, {x + side, -0.4f, 5.6f});
      wall.setLayer(14);
      wall.addComponent<BoxCollider>().setSize({0.1f, 7.f, 1.6f});
    }
    SceneObject& stop = at("End", &tray, {x, -3.8f, 5.8f});
    stop.setLayer(14);
    stop.addComponent<BoxCollider>().setSize({0.6f, 0.2f, 1.6f});
  }
  gc.ballpots = &tray.transform();
  gc.BallpotsPos = &trayHomeObj.transform();

  std::vector<SceneObject*> tablesPots, landings;
  for (std::size_t i = 0; i < layouts.size(); ++i) {
    // A layout that could not be read keeps its place, empty: the levels on it are refused.
    BuiltTable b{};
    if (layouts[i]) b = buildTable(*layouts[i], static_cast<int>(i), table, tray, cloth);
    gc.tableObject.push_back(b.layout);
    gc.Triangle.push_back(b.triangle);
    tablesPots.push_back(b.pots);
    landings.push_back(b.landing);
  }

  SceneObject& accuracy = at("Accuracy", nullptr, {trayHome - 0.7f, -0.6f, 0});
  worldSprite(accuracy, "power_track", {0.6f, 1.5f}, "Foreground", 0);
  accuracy.transform().setLocalScale({0.5f, 4, 1});
  gc.accuracy = &accuracy.transform();

  // The balls: the cue ball in the scene and the template the rack copies per level ball.
  // The shadow's blob sits down and right of the spot the shadow follows, away from the
  // light that puts the highlight on the balls' upper left.
  SceneObject& shadowTemplate = at("BallShadow", nullptr, {0, 0, kClothZ});
  SceneObject& blob = at("Blob", &shadowTemplate, {0.05f, -0.06f, kClothZ});
  worldSprite(blob, "ball_shadow", {0.56f, 0.56f}, "Default", 5, {1, 1, 1, 1});
  shadowTemplate.setActive(false);
  SceneObject& white = at("WhiteBall", nullptr, {-3, -0.8f, kBallPlaneZ});
  buildBall(white, "ball_cue", kLayerCueBall, shadowTemplate, landings);
  white.setTag("WhiteBall");
  white.addComponent<TimeBody>();
  gc.White_Ball = &white;
  SceneObject& ballTemplate = at("Ball", nullptr, {0, 0, kBallPlaneZ});
  buildBall(ballTemplate, "ball_1", kLayerObjectBall, shadowTemplate, landings);
  ballTemplate.setActive(false);

  SceneObject& rackObj = SceneObject::create("SpawnBalls");
  auto& rack = rackObj.addComponent<SpawnBalls>();
  rack.ballTemplate = &ballTemplate;
  rack.whiteBall = &white;
  for (int n = 1; n <= 15; ++n)
    rack.texturesArray.push_back(Texture::load("ball_" + std::to_string(n)));

  SceneObject& cueObj = at("Cue", nullptr, {-3, -0.8f, -0.5f});
  {
    SceneObject& art = at("CueSprite", &cueObj, {-3 - 0.3f - 2.5f, -0.8f, -0.5f});
    gc.cueSprite = &worldSprite(art, "cue_0", {5.f, 0.17f}, "Foreground", 5);
    // On the ball plane: the strike's direction then has no depth part and full length.
    at("posDetector", &cueObj, {-4, -0.8f, kBallPlaneZ});
  }

  SceneObject& guide = at("TargetLine", nullptr, {0, 0, 0});
  for (const char* name : {"Line", "Line3"}) {
    SceneObject& l = at(name, &guide, {0, 0, 0});
    auto& ld = l.addComponent<LineDrawer>();
    ld.setWidth(0.05f);
    ld.setColor({1, 1, 1, 0.85f});
    ld.setSortingLayerName("Foreground");
  }
  // The object ball's path is drawn in that ball's colour, which can be the cloth's own (a red
  // ball on the red cloth, a green one on the green): a dark edge keeps it readable on every
  // cloth.
  guide.findChild("Line3")->getComponent<LineDrawer>()->setOutline(kGuideEdge, 0.02f);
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
    ring.addComponent<CircleLineRenderer>();
  }
  gc.targetLines = &guide;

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

  // The power control on the left: the slot, the power cue, its end mark and the indicator.
  // The slot's art (96 x 700 pixels) has its window 30 pixels either side of its middle and
  // from 18 pixels below its top to 18 above its bottom, and its scale from 20 below the top
  // to 20 above the bottom, ticked in tenths. The cue's tip rides on the scale: at rest on its
  // top, at full power on its foot, so the whole scale is the pull and a tick is 5 of power.
  // The cue is drawn only in the window: pulled, it slides out of sight below.
  const float powerX = -8.75f, trackY = -0.9f;
  const Vec2 trackSize{1.0f, 7.3f};
  const Vec2 artUnit{trackSize.x / 96.f, trackSize.y / 700.f};  // world units per art pixel
  const float trackTop = trackY + trackSize.y * 0.5f, trackFoot = trackY - trackSize.y * 0.5f;
  const float scaleTop = trackTop - 20 * artUnit.y, scaleFoot = trackFoot + 20 * artUnit.y;
  const float powerCueLength = 6.3f;
  const float powerCueRest = scaleTop - powerCueLength * 0.5f;
  SceneObject& power = at("ShotPower", nullptr, {powerX, trackY, 0});
  {
    SceneObject& slot = at("Track", &power, {powerX, trackY, 0.2f});
    worldSprite(slot, "power_track", trackSize, "Foreground", 0);
    SceneObject& pc = at("PowerCue", &power, {powerX, powerCueRest, 0.1f});
    pc.transform().setEulerAngles({0, 0, 90});
    gc.shotCueSprite = &worldSprite(pc, "cue_0", {powerCueLength, 0.24f}, "Foreground", 1);
    gc.shotCueSprite->setClip(
        Bounds::fromMinMax({powerX - 30 * artUnit.x, trackFoot + 18 * artUnit.y, 0},
                           {powerX + 30 * artUnit.x, trackTop - 18 * artUnit.y, 0}));
    at("posEnd", &power, {powerX, powerCueRest - (scaleTop - scaleFoot), 0});
    at("cueMainMoveTo", &power, {-4.5f, -0.8f, -0.5f});
    SceneObject& ind = at("Indicator", &power, {powerX, 3.15f, 0});
    worldSprite(ind, "circle", {0.5f, 0.5f}, "Foreground", 2,
                {80 / 255.f, 80 / 255.f, 80 / 255.f, 1});
  }

  // ---------------------------------------------------------------------------- interface
  SceneObject& cvObj = SceneObject::create("Canvas");
  auto& canvas = cvObj.addComponent<Canvas>();
  canvas.setSortingOrder(0);
  rectOf(cvObj);

  // Heads-up display: a bar along the top.
  Image& bar = image("HudBar", cvObj, "ui/Panel", {0.5f, 1}, {1300, 96}, {0, -40},
                     {0.05f, 0.07f, 0.13f, 0.82f});
  SceneObject& hud = bar.object();
  roundButton("PauseBtn", cvObj, "icon_pause", {0, 1}, 78, {56, -48},
              [&gc] { gc.showWindow("PauseWindow"); });
  text("LevelCaption", hud, "LEVEL", 18, {0, 0.5f}, {120, 24}, {170, 22}, TextAnchor::MiddleCenter,
       true, kGold);
  gc.Level = &text("Level", hud, "1", 40, {0, 0.5f}, {120, 46}, {170, -8});
  {
    Image& heart = image("LivesIcon", hud, "heart", {0, 0.5f}, {58, 58}, {290, 0});
    gc.remainingLivesIcon = &heart.transform();
    gc.remainingLivesTxt =
        &text("Lives", hud, "0", 40, {0, 0.5f}, {80, 50}, {362, 0}, TextAnchor::MiddleLeft);
    Image& clock = image("TimerIcon", hud, "timer", {0, 0.5f}, {58, 58}, {470, 0});
    gc.TimerIcon = &clock.transform();
    gc.timerTxt = &text("Timer", hud, startTimeText(gc), 40, {0, 0.5f}, {150, 50}, {570, 0},
                        TextAnchor::MiddleCenter);
  }
  {
    // Star bar: the fill is the potted fraction; the three slots sit at their thresholds.
    Image& track = image("StarBar", hud, "star_bar_bg", {0, 0.5f}, {320, 36}, {735, 0});
    Image& fill = image("Fill", track.object(), "star_bar_fill", {0.5f, 0.5f}, {320, 36});
    fill.setType(ImageType::Filled);
    fill.setFillMethod(FillMethod::Horizontal);
    fill.setFillOrigin(0);
    fill.setFillAmount(0);
    gc.Fill = &fill;
    const float at3[3] = {0.2f, 0.58f, 0.8f};
    for (int i = 0; i < 3; ++i) {
      Image& slot = image("Star" + std::to_string(i), track.object(), "star_empty", {at3[i], 0.5f},
                          {54, 54}, {0, 2});
      gc.Stars[static_cast<std::size_t>(i)] = &slot;
    }
    gc.WinStar = Sprite::load("star_full");
  }
  {
    Image& balls = image("BallsIcon", hud, "ui_ball_8", {1, 0.5f}, {58, 58}, {-170, 0});
    gc.BallsImg = &balls.transform();
    gc.ballsTxt =
        &text("Balls", hud, "0/0", 40, {1, 0.5f}, {140, 50}, {-20, 0}, TextAnchor::MiddleCenter);
  }
  {
    // The spin panel's slot: the cue's scene part puts the small cue-ball icon here.
    RectTransform& spin = node("SpinIcon", cvObj, {1, 0}, {100, 100}, {-30, 10});
    gc.cuePositionUi = &node("SpinAnchor", spin.object(), {0.5f, 0.5f}, {4, 4}).object();
  }

  // Toasts: the template (inactive) and the parent the clones rise in. A toast rises 3 units
  // (193 points), so it starts below the middle and ends under the heads-up display.
  RectTransform& toasts = node("Toasts", cvObj, {0.5f, 0.5f}, {10, 10}, {0, -40});
  gc.parent = &toasts.transform();
  {
    Image& bg = image("Toast", toasts.object(), "toast_bg", {0.5f, 0.5f}, {250, 70});
    SceneObject& t = bg.object();
    t.addComponent<CanvasGroup>().setAlpha(0);
    t.transform().setLocalScale({0, 0, 0});
    image("Icon", t, "heart", {0, 0.5f}, {52, 52}, {44, 0});
    text("Message", t, "0", 36, {0, 0.5f}, {150, 56}, {150, 0}, TextAnchor::MiddleCenter);
    auto& nm = t.addComponent<NotficationManager>();
    nm.NotficationIcons = {Sprite::load("heart"), Sprite::load("coin")};
    nm.notSounds = {AudioClip::load("coin")};
    t.addComponent<AudioSource>();
    t.setActive(false);
    gc.messageObj = &nm;
  }
  // What the store had to say waits for a quiet table: no shot rolling or being judged, no
  // level ending.
  noticeToasts(cvObj, [&gc] {
    const CueController* cue = CueController::instance;
    return !GlobalGameHandler::isShoot && !gc.gameOver && !gc.leavingLevel &&
           !(cue && cue->ballsInMovement);
  });
  RectTransform& flying = node("FlyingStars", cvObj, {0.5f, 0.5f}, {10, 10});
  gc.Cv = &flying.transform();

  // -------------------------------------------------------------- pause window
  {
    SceneObject& w = windowRoot("PauseWindow", cvObj);
    gc.window[0] = &w;
    Image& p = panel("Popup", w, {600, 560});
    SceneObject& po = p.object();
    auto& group = po.addComponent<CanvasGroup>();
    group.setAlpha(0);
    po.transform().setLocalScale({0, 0, 0});
    gc.popup[0] = &group;
    title(po, "PAUSED", 34);

    auto& scroll = scrollList("Scroll", po, {540, 350}, {0, 8}, 430, true);
    gc.pauseWindowScroll = &scroll;
    SceneObject& co = scroll.content()->object();
    // Sound, music and the table preview fit the view; the privacy link waits below.
    image("SoundIcon", co, "icon_sound", {0, 1}, {64, 64}, {70, -52});
    text("SoundLabel", co, "Sound", 28, {0, 1}, {160, 40}, {185, -34}, TextAnchor::MiddleLeft);
    gc.soundSlider = &slider("SoundSlider", co, {50, 0}, {0.35f, 0.8f, 0.45f, 1});
    rectOf(gc.soundSlider->object()).place({0.5f, 1}, {300, 26}, {60, -74});
    image("MusicIcon", co, "icon_music", {0, 1}, {64, 64}, {70, -136});
    text("MusicLabel", co, "Music", 28, {0, 1}, {160, 40}, {185, -118}, TextAnchor::MiddleLeft);
    gc.MusicSlider = &slider("MusicSlider", co, {50, 0}, {0.6f, 0.45f, 0.95f, 1});
    rectOf(gc.MusicSlider->object()).place({0.5f, 1}, {300, 26}, {60, -158});
    gc.soundSlider->onValueChanged.addListener([&gc](float) { gc.setSoundVolume(); });
    gc.MusicSlider->onValueChanged.addListener([&gc](float) { gc.setMusicVolume(); });
    text("TableLabel", co, "Table", 28, {0, 1}, {160, 40}, {60, -242}, TextAnchor::MiddleLeft);
    Image& preview = image("BgPreview", co, "bg_preview_0", {0.5f, 1}, {220, 124}, {-10, -200});
    gc.showBgImg = &preview;
    roundButton("ChangeBgBtn", co, "icon_settings", {0.5f, 1}, 76, {170, -224},
                [&gc] { gc.showWindow("ChangeBackground"); });
    roundButton("PrivacyBtn", co, "icon_privacy", {0.5f, 1}, 64, {-150, -354},
                [&gc] { gc.showPrivacy(); });
    text("PrivacyLabel", co, "Privacy policy", 24, {0.5f, 1}, {260, 40}, {20, -366},
         TextAnchor::MiddleLeft, false);

    const char* icons[3] = {"icon_home", "icon_play", "icon_restart"};
    const float xs[3] = {-150, 0, 150};
    for (int i = 0; i < 3; ++i) {
      std::function<void()> fn;
      if (i == 0) fn = [&gc] { gc.gameBtn("HomeBtn"); };
      if (i == 1) fn = [&gc] { gc.showWindow("PauseWindow"); };
      if (i == 2) fn = [&gc] { gc.gameBtn("RestartBtn"); };
      Button& b = roundButton(std::string("Btn") + std::to_string(i), po, icons[i], {0.5f, 0}, 96,
                              {xs[i], 14}, fn);
      b.transform().setLocalScale({0, 0, 0});
      gc.pauseWindwBtn.push_back(&b.transform());
    }
  }

  // -------------------------------------------------------------- win window
  {
    SceneObject& w = windowRoot("WinWindow", cvObj);
    gc.window[1] = &w;
    Image& p = panel("Panel", w, {620, 520}, {0, -10});
    SceneObject& po = p.object();
    title(po, "LEVEL COMPLETE!", 34, 34);
    const float sx[3] = {-170, 0, 170}, sy[3] = {150, 180, 150}, ss[3] = {96, 120, 96};
    for (int i = 0; i < 3; ++i)
      image("Star" + std::to_string(i), po, "star_full", {0.5f, 0.5f}, {ss[i], ss[i]},
            {sx[i], sy[i]});
    Image& cup = image("Cup", po, "trophy", {0.5f, 0.5f}, {220, 220}, {0, -10});
    cup.setAlpha(0);
    cup.transform().setLocalScale({0, 0, 0});
    gc.winCup = &cup;
    const char* icons[3] = {"icon_home", "icon_restart", "icon_next"};
    const char* names[3] = {"HomeBtn", "RestartBtn", "NextBtn"};
    const float xs[3] = {-160, 0, 160};
    for (int i = 0; i < 3; ++i) {
      std::string n = names[i];
      Button& b =
          roundButton(n, po, icons[i], {0.5f, 0}, 104, {xs[i], 20}, [&gc, n] { gc.gameBtn(n); });
      b.transform().setLocalScale({0, 0, 0});
      gc.winWindBtn.push_back(&b.transform());
    }
    // Effects, in world space over the window.
    gc.cupGlow = &effect("CupGlow", nullptr, {640, 340}, glow(), "glow", true);
    for (int i = 0; i < 3; ++i) {
      gc.winStars[static_cast<std::size_t>(i)] =
          &effect("WinStars" + std::to_string(i), nullptr, {640 + sx[i], 350 + sy[i]}, starBurst(),
                  "particle_star", true);
      const float cx[3] = {260, 640, 1020};
      gc.winConfetti[static_cast<std::size_t>(i)] =
          &effect("Confetti" + std::to_string(i), nullptr, {cx[i], 60}, confetti(),
                  "particle_confetti", false);
    }
  }

  // -------------------------------------------------------------- lose window
  {
    SceneObject& w = windowRoot("LoseWindow", cvObj);
    gc.window[2] = &w;
    Image& p = panel("Panel", w, {600, 500}, {0, -10});
    SceneObject& po = p.object();
    title(po, "LEVEL FAILED", 34, 38);
    Image& cup =
        image("Cup", po, "trophy", {0.5f, 0.5f}, {190, 190}, {0, 10}, {0.45f, 0.47f, 0.52f, 1});
    cup.transform().setLocalScale({0, 0, 0});
    gc.loseCup = &cup.transform();
    const float sx[3] = {-150, 0, 150}, sy[3] = {160, 185, 160};
    for (int i = 0; i < 3; ++i) {
      Image& s = image("Star" + std::to_string(i), po, "star_empty", {0.5f, 0.5f}, {90, 90},
                       {sx[i], sy[i]});
      s.transform().setLocalScale({0, 0, 0});
      gc.loseWindStars.push_back(&s.transform());
    }
    const char* icons[2] = {"icon_home", "icon_restart"};
    const char* names[2] = {"HomeBtn", "RestartBtn"};
    const float xs[2] = {-100, 100};
    for (int i = 0; i < 2; ++i) {
      std::string n = names[i];
      Button& b =
          roundButton(n, po, icons[i], {0.5f, 0}, 104, {xs[i], 22}, [&gc, n] { gc.gameBtn(n); });
      b.transform().setLocalScale({0, 0, 0});
      gc.loseWindBtn.push_back(&b.transform());
    }
    gc.loseParticle = &effect("LoseSmoke", nullptr, {640, 120}, smoke(), "particle_smoke", false);
  }

  // -------------------------------------------------------------- background window
  {
    SceneObject& w = windowRoot("ChangeBackground", cvObj);
    gc.window[3] = &w;
    Image& p = panel("Popup", w, {560, 620});
    SceneObject& po = p.object();
    auto& group = po.addComponent<CanvasGroup>();
    group.setAlpha(0);
    p.rectTransform().setAnchoredPosition({-20 * kPixelsPerUnit, 0});
    gc.popup[1] = &group;
    title(po, "TABLE", 34);
    const float entryH = 200, gap = 20;
    auto& scroll = scrollList("Scroll", po, {480, 430}, {},
                              content::kBackgroundCount * (entryH + gap) + gap, true);
    gc.bgScroll = &scroll;
    RectTransform& content = *scroll.content();
    for (int i = 0; i < content::kBackgroundCount; ++i) {
      Button& b = roundButton(
          "Bg" + std::to_string(i), content.object(), "bg_preview_" + std::to_string(i), {0.5f, 1},
          entryH, {0, -gap - entryH / 2 - i * (entryH + gap)}, [&gc, i] { gc.setBg(i); });
      rectOf(b.object()).setSizeDelta({356, entryH});
      gc.bgs.push_back(&b.transform());
    }
    Image& sel = image("Selected", content.object(), "check_badge", {0.5f, 1}, {70, 70});
    gc.Selected = &sel.transform();
    roundButton("CloseBtn", po, "icon_close", {1, 1}, 72, {-20, -20},
                [&gc] { gc.showWindow("ChangeBackground"); });
  }

  // -------------------------------------------------------------- wipe and fade (on top)
  const Wipe cover = wipe(cvObj);
  gc.fadeInObj = cover.fills;
  gc.Ball = cover.ball;
  gc.Fade = cover.fade;

  // Cue sprites by the stored "Cue".
  for (int i = 0; i < content::kCueCount; ++i)
    gc.cues.push_back(Sprite::load("cue_" + std::to_string(i)));

  std::vector<Rect> clothAreas;
  for (const auto& l : layouts)  // a refused layout keeps its index with no cloth
    clothAreas.push_back(l ? Rect{l->clothCenter.x - l->clothSize.x * 0.5f,
                                  l->clothCenter.y - l->clothSize.y * 0.5f, l->clothSize.x,
                                  l->clothSize.y}
                           : Rect{});
  buildCueAndShot(gc, cam, cvObj, {tablesPots, &hand, &wrong, clothAreas});

  gcObj.setActive(true);
}

void registerGameScene() {
  SceneManager::registerScene("GameScene", [] { buildGameScene(); });
  Prefabs::add("Star", buildStar);
}

}  // namespace p8
