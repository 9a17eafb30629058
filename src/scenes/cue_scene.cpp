#include "scenes/cue_scene.h"

#include <SDL.h>

#include <array>
#include <string>

#include "cue/cue_ball_path.h"
#include "cue/cue_controller.h"
#include "cue/cue_spin_background_controller.h"
#include "cue/cue_spin_controller.h"
#include "cue/cue_spin_show.h"
#include "cue/fine_tune_strip.h"
#include "cue/shot_power_script.h"
#include "cue/spin_controller.h"
#include "cue/tutorial_an.h"
#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/line.h"
#include "platform/physics.h"
#include "platform/sprite.h"
#include "platform/ui_canvas.h"
#include "platform/ui_graphic.h"
#include "platform/ui_text.h"
#include "platform/ui_widgets.h"
#include "play/game_controller.h"
#include "scenes/scene_ui.h"
#include "shell/stored_keys.h"
#include "table/spawn_balls.h"

namespace p8 {
namespace {

// The guide's layers: cushions and frame (Default) and the object balls in play.
constexpr std::uint32_t kGuideMask = (1u << 0) | (1u << 10);

// Colours of the object balls 1..8 (9..15 repeat 1..7 as stripes). The eight ball's path is
// drawn light grey: black would vanish on the cloth.
constexpr std::array<Color, 8> kBallColors{{{1.f, 0.84f, 0.1f, 0.9f},
                                            {0.2f, 0.45f, 1.f, 0.9f},
                                            {1.f, 0.25f, 0.2f, 0.9f},
                                            {0.7f, 0.35f, 0.95f, 0.9f},
                                            {1.f, 0.55f, 0.15f, 0.9f},
                                            {0.2f, 0.85f, 0.4f, 0.9f},
                                            {0.85f, 0.3f, 0.3f, 0.9f},
                                            {0.85f, 0.85f, 0.85f, 0.9f}}};

// A part the world did not make is logged and stands in empty, so the rest is still wired.
SceneObject& need(SceneObject* o, const char* name) {
  if (!o) {
    SDL_Log("game scene: no object '%s' for the cue", name);
    o = &SceneObject::create(name);
  }
  return *o;
}

using sceneui::at;
using sceneui::worldSprite;

Image& uiImage(const std::string& name, SceneObject& parent, const char* tex, Vec2 anchor,
               Vec2 size, Vec2 pos, Color c = {1, 1, 1, 1}) {
  RectTransform& r = createRect(name, &parent);
  r.place(anchor, size, pos);
  auto& img = r.object().addComponent<Image>();
  img.setSprite(tex);
  img.setColor(c);
  img.setRaycastTarget(false);
  return img;
}

// The spin panel: the small icon over the heads-up display's spin slot, the enlarged ball
// that opens in the middle, their dots, and the darkened background that takes the drags.
SceneObject& buildSpinPanel(GameController& gc, CueController& cc) {
  SceneObject& panel = SceneObject::create("CueSpin");
  auto& csc = panel.addComponent<CueSpinController>();
  constexpr float kFace = 4.f;      // the face's size when open (world units)
  constexpr float kClosed = 0.36f;  // its scale on the icon
  const Vec3 iconAt{8.8f, -4.7f, -2.f};

  SceneObject& big = at("CueSpinBallBig", &panel, {iconAt.x, iconAt.y, -7.5f});
  worldSprite(big, "spin_ball", {kFace, kFace}, "Foreground", 20 + 1);
  big.transform().setLocalScale({kClosed, kClosed, kClosed});
  SceneObject& dot1 = SceneObject::create("Dot", &big);
  dot1.transform().setLocalPosition({0, 0, 1});
  worldSprite(dot1, "spin_dot", {0.5f, 0.5f}, "Foreground", 20 + 3);

  SceneObject& small = at("CueSpinBall", &panel, iconAt);
  worldSprite(small, "spin_ball", {kFace, kFace}, "Foreground", 20 + 2);
  small.transform().setLocalScale({kClosed, kClosed, kClosed});
  SceneObject& dot2 = SceneObject::create("Dot", &small);
  dot2.transform().setLocalPosition({0, 0, 1});
  worldSprite(dot2, "spin_dot", {0.5f, 0.5f}, "Foreground", 20 + 4);
  small.addComponent<BoxCollider>().setSize({kFace, kFace, 1});
  auto& show = small.addComponent<CueSpinShow>();
  show.ii = &csc;
  show.cueControllerScript = &cc;

  // In front of everything (the camera is at z = -10), so while open it takes every touch.
  SceneObject& bg = at("SpinBackground", &panel, {0, 0, -5});
  auto& dim = worldSprite(bg, "white", {22, 12}, "Foreground", 20 + 0, {0, 0, 0, 0});
  auto& box = bg.addComponent<BoxCollider>();
  box.setSize({22, 12, 0.2f});
  box.setEnabled(false);
  bg.addComponent<CueSpinBackgroundController>();
  auto& spin = bg.addComponent<SpinController>();
  spin.circle1 = &dot1;
  spin.circle2 = &dot2;
  spin.ii = &csc;
  spin.cueControllerScript = &cc;

  csc.cue = &cc;
  csc.cueSpinBallBig = &big;
  csc.cueSpinBall = &small;
  csc.cueSpinBallCercle = &dot1;
  csc.cueSpinBallCercle2 = &dot2;
  csc.BackgroundAlpha = &dim;
  csc.BackgroundAlphaBoxColider = &box;
  cc.cueSpinObject = &panel;
  // The level set-up moves the closed icon and face onto the heads-up display's slot.
  gc.cuePosition = &small;
  gc.cuePositionCercle = &big;
  return panel;
}

// The fine-tune wheel: a dark well beside the table's rail (right of it, or left of it for a
// left-handed player) with ridges that roll with the finger; its touch box stands in front of
// the ball-hiding volume, so the table never gets its touches.
// The wheel stands on the stored side from the start and moves at once when the setting
// changes (the strip places itself).
void buildFineTune(CueController& cc, Camera& cam) {
  const FineTuneStrip::Side right{7.8f, 0.55f}, left{-7.375f, 0.45f};
  const FineTuneStrip::Side& side = stored::fineTuneLeft() ? left : right;
  const float y = -0.3f, face = 5.6f;
  SceneObject& wheel = at("FineTune", nullptr, {side.x, y, -1.5f});
  auto& well = worldSprite(wheel, "white", {side.width + 0.12f, face + 0.3f}, "Foreground", 2,
                           {0.05f, 0.06f, 0.09f, 0.9f});
  auto& strip = wheel.addComponent<FineTuneStrip>();
  strip.cue = &cc;
  strip.faceHeight = face;
  strip.ridgeWidth = side.width;
  strip.pointsPerUnit = cam.pixelsPerUnit();
  strip.right = right;
  strip.left = left;
  strip.well = &well;
  for (int i = 0; i < 18; ++i) {
    SceneObject& r = at("Ridge" + std::to_string(i), &wheel, {side.x, y, -1.6f});
    strip.ridges.push_back(&worldSprite(r, "white", {side.width, 0.05f}, "Foreground", 3));
  }
  auto& box = wheel.addComponent<BoxCollider>();
  box.setSize({side.width + 0.3f, face + 0.3f, 0.6f});
  box.setCenter({0, 0, -1.f});
  strip.box = &box;
  cc.fineTune = &wheel;
}

// The cue ball's path after the contact, drawn on the guide's "CuePath" line.
void buildCueBallPath(GameController& gc, CueController& cc, ShotPowerScript& ps,
                      const CueObjects& objects) {
  if (!objects.cuePath) {
    SDL_Log("game scene: no 'CuePath' line under the guide; the cue ball's path is left out");
    return;
  }
  auto& path = objects.cuePath->object().addComponent<CueBallPath>();
  path.cue = &cc;
  path.line = objects.cuePath;
  path.power = &ps;
  if (cc.cueSpinObject) path.spin = cc.cueSpinObject->getComponent<CueSpinController>();
  path.rack = objects.rack;
  path.tables = gc.tableObject;
}

// The tutorial: its controller rides on the tutorial table (active only on the first run);
// its popup is a window of the interface.
tutorialAn* buildTutorial(GameController& gc, SceneObject& canvas, SceneObject& cue) {
  if (gc.tableObject.size() < 10 || !gc.tableObject[9]) {
    SDL_Log("game scene: no tutorial table; the tutorial popups are left out");
    return nullptr;
  }
  RectTransform& root = createRect("TutorialWindow", &canvas);
  root.stretch();
  SceneObject& w = root.object();
  auto& dim = w.addComponent<Image>();
  dim.setSprite("white");
  dim.setColor({0, 0, 0, 0.45f});
  dim.setRaycastTarget(true);
  // The hands slide 3 units (193 points) right and 4.5 units (289 points) up: the panel is
  // laid out so both slides stay on it.
  Image& p = uiImage("Popup", w, "ui/Panel", {0.5f, 0.5f}, {600, 500}, {0, 0},
                     {0.13f, 0.17f, 0.28f, 0.97f});
  p.setType(ImageType::Sliced);
  p.setRaycastTarget(true);
  SceneObject& po = p.object();
  auto& group = po.addComponent<CanvasGroup>();
  group.setAlpha(0);
  po.transform().setLocalScale({1, 1, 0});
  Image& pic = uiImage("TutImage", po, "ui_ball_cue", {0.5f, 0.5f}, {160, 280}, {-170, 60});
  pic.setPreserveAspect(true);
  Image& hand = uiImage("TutHand", po, "hand", {0.5f, 0.5f}, {110, 110}, {-70, -100});
  Image& hand2 = uiImage("TutHand2", po, "hand", {0.5f, 0.5f}, {110, 110}, {150, -100});
  hand2.object().setActive(false);
  {
    RectTransform& r = createRect("Caption", &po);
    r.place({0.5f, 0}, {420, 80}, {-60, 55});
    auto& t = r.object().addComponent<Text>();
    t.setText(
        "Drag around the ball to aim, or tap where to shoot; roll the wheel by the table to "
        "fine-tune. Pull the power cue down and let go to shoot.");
    t.setFontSize(22);
    t.setFont("DejaVuSans-Bold");
    t.setAlignment(TextAnchor::MiddleCenter);
    t.setWrap(true);
    t.setRaycastTarget(false);
  }
  Image& ok = uiImage("OkBtn", po, "icon_play", {1, 0}, {84, 84}, {-65, 55});
  ok.setRaycastTarget(true);
  w.setActive(false);

  SceneObject& host = SceneObject::create("Tutorial", gc.tableObject[9]);
  auto& tut = host.addComponent<tutorialAn>();
  tut.pausePlay = [&gc](bool on) { gc.state.gamePaused = on; };
  tut.cue = &cue;
  tut.TutHand = &hand.object();
  tut.TutHand2 = &hand2.object();
  tut.tutWindow = &w;
  tut.popup = &group;
  tut.TutImage = &pic;
  tut.ShotPower = Sprite::load("power_cue");
  ok.object().addComponent<Button>().onClick.addListener([&tut] { tut.showTutWindow(0); });
  return &tut;
}

}  // namespace

CueScene buildCueAndShot(GameController& gc, Camera& cam, SceneObject& canvas,
                         const CueSceneParts& parts) {
  const CueObjects& made = parts.objects;
  SceneObject& white = need(made.whiteBall, "WhiteBall");
  SceneObject& cue = need(made.cue, "Cue");
  SceneObject& guide = need(made.guide, "TargetLine");
  SceneObject& power = need(made.power, "ShotPower");

  // The cue ball's own strike sound goes last, after the ball's contact sounds.
  white.addComponent<AudioSource>(AudioClip::load("cue_strike"));
  SceneObject& sounds = SceneObject::create("AudioController");
  sounds.addComponent<AudioSource>(AudioClip::load("ui_click"), 0.6f);  // the turn sound

  auto& cc = white.addComponent<CueController>();
  cc.game = &gc;
  cc.cam = &cam;
  cc.cue = &cue;
  cc.posDetector = made.posDetector;
  cc.circle = made.ring;
  cc.guide = &guide;
  cc.lineRenderer = made.aimLine;
  cc.lineRenderer3 = made.objectBallPath;
  cc.layerMask = kGuideMask;
  cc.ballHand = parts.ballHand;
  cc.wrongBall = parts.wrongBall;
  cc.audioController = &sounds;
  cc.ShotPowerInd = &power;
  cc.TablesPots = parts.tablesPots;
  cc.clothAreas = parts.clothAreas;
  for (int n = 1; n <= 15; ++n) {
    auto m = Material::create(ShaderKind::Sprite, "guide_" + std::to_string(n));
    m->color = kBallColors[std::size_t(n <= 8 ? n - 1 : n - 9)];
    cc.line3Materials.push_back(m);
  }

  // The power control: the slot takes the touch; the table cue slides back towards a mark on
  // its own axis, so the slide follows the aim.
  auto& ps = power.addComponent<ShotPowerScript>();
  ps.game = &gc;
  ps.cueScript = &cc;
  ps.ballHand = parts.ballHand;
  cc.ShotPowerIndicator = &ps;
  ps.cam = &cam;
  ps.cue = made.powerCue;
  ps.posEnd = made.powerEnd;
  ps.cueMain = &cue;
  if (SceneObject* mark = made.cueMainMoveTo) {
    mark->transform().setParent(&cue.transform(), true);
    ps.cueMainMoveTo = mark;
  }
  ps.shotColorIndicator = made.indicator;
  // The power as a number right of the track, level with the power cue's tip.
  {
    Text& readout = sceneui::text("PowerReadout", canvas, "0", 30, {0, 0}, {72, 40}, {0, 0},
                                  TextAnchor::MiddleCenter, true, sceneui::kGold);
    readout.setRaycastTarget(false);
    readout.object().setActive(false);
    ps.readout = &readout;
    ps.readoutDx = 0.75f;
    ps.readoutDy = ps.cue ? 3.15f - 0.25f : 0;
  }
  // The slot's touch box stands in front of the ball-hiding volume that rings the table.
  auto& slot = power.addComponent<BoxCollider>();
  slot.setSize({1.3f, 7.6f, 0.6f});
  slot.setCenter({0, 0, -2.f});

  // The level play controller shows and hides the cue, the guide and the power control, and
  // the table cue's art, through these.
  gc.tableCue = &cue;
  gc.cueTargetLine = &guide;
  gc.powerControl = &power;
  gc.powerCueMain = gc.cueSprite;  // the drawer on the table cue's "CueSprite"

  buildSpinPanel(gc, cc);
  buildFineTune(cc, cam);
  buildCueBallPath(gc, cc, ps, made);
  return {&cc, buildTutorial(gc, canvas, cue)};
}

}  // namespace p8
