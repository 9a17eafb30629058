// The "Showcase" scene: a finished-looking table that exercises every presentation feature
// in a real window - sprites and sorting layers, lit textured balls that roll, the guide
// lines and contact ring, a ball that follows a drag, particle bursts, streams and a glow,
// the shine sweep and the unscaled shader clock, a camera shake, sounds and the screenshot
// key. `make run` opens it until the game's own scenes exist.
#include <SDL.h>

#include <cmath>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/app.h"
#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/draw_tween.h"
#include "platform/input.h"
#include "platform/line.h"
#include "platform/mesh.h"
#include "platform/particles.h"
#include "platform/render.h"
#include "platform/resources.h"
#include "platform/routine.h"
#include "platform/scenes.h"
#include "platform/services.h"
#include "platform/sprite.h"
#include "platform/tween.h"
#include "shell/screen_capt.h"
#include "shell/unscaled_time.h"

namespace p8 {

namespace {

constexpr float kBallRadius = 0.19f;
constexpr float kBallZ = -kBallRadius;  // resting on the cloth at z = 0
constexpr float kPpu = 50.f;            // design points per world unit (camera size 7.2)

// The playing surface of the showcase table (layout 0 when its file is there).
struct TableShape {
  Vec2 clothCenter{0, -0.8f};
  Vec2 clothSize{12, 6};
  float cushion = 0.45f;
  std::vector<std::pair<Vec2, float>> pockets;  // centre, radius
  std::vector<Vec2> markers;
  Vec2 whiteBallPos{-3, -0.8f};
};

TableShape loadTable() {
  TableShape t;
  if (auto j = Resources::loadJson("tables/layout00")) {
    try {
      auto v2 = [](const nlohmann::json& a) { return Vec2{a.at(0).get<float>(), a.at(1).get<float>()}; };
      t.clothCenter = v2(j->at("cloth").at("center"));
      t.clothSize = v2(j->at("cloth").at("size"));
      t.cushion = j->value("cushionDepth", 0.45f);
      for (auto& p : j->at("pockets")) t.pockets.emplace_back(v2(p.at("center")), p.at("radius").get<float>());
      for (auto& m : j->at("markers")) t.markers.push_back(v2(m));
      t.whiteBallPos = v2(j->at("whiteBallPos"));
    } catch (const std::exception& e) {
      SDL_Log("showcase: table layout unreadable (%s); using the built-in one", e.what());
      t = TableShape{};
    }
  }
  if (t.pockets.empty()) {
    const Vec2 c = t.clothCenter, h = t.clothSize * 0.5f;
    for (float sx : {-1.f, 1.f})
      for (float sy : {-1.f, 1.f}) t.pockets.push_back({{c.x + sx * (h.x - 0.03f), c.y + sy * (h.y - 0.03f)}, 0.33f});
    t.pockets.push_back({{c.x, c.y - h.y - 0.2f}, 0.18f});
    t.pockets.push_back({{c.x, c.y + h.y + 0.2f}, 0.18f});
  }
  if (t.markers.size() < 15) {
    t.markers.clear();
    const float d = 2 * kBallRadius + 0.005f;
    for (int row = 0; row < 5; ++row)
      for (int k = 0; k <= row; ++k)
        t.markers.push_back({3.f + row * d * 0.866f, t.clothCenter.y + (k - row * 0.5f) * d});
  }
  return t;
}

SceneObject& spriteObject(const char* name, const char* texture, Vec3 pos, Vec2 size,
                          const char* layer, int order, Color c = {1, 1, 1, 1},
                          SceneObject* parent = nullptr) {
  SceneObject& o = SceneObject::create(name, parent);
  o.transform().setPosition(pos);
  auto& s = o.addComponent<SpriteDrawer>(Sprite::load(texture, kPpu), c);
  s.setSize(size);
  s.setSortingLayerName(layer);
  s.setSortingOrder(order);
  return o;
}

// Rolls a ball in a straight line to `end`, turning it as a ball rolling without slipping.
Tween rollTo(Transform& t, Vec3 end, float duration) {
  struct State {
    Vec3 from;
    Quat rot0;
  };
  auto st = std::make_shared<State>();
  Transform* p = &t;
  return Tweens::custom(
      t.object().life(), p, duration,
      [st, p] {
        st->from = p->position();
        st->rot0 = p->rotation();
      },
      [st, p, end](float e, float) {
        const Vec3 d = end - st->from;
        const float len = Vec2{d.x, d.y}.length();
        p->setPosition(st->from + d * e);
        if (len < 1e-5f) return;
        // Contact normal towards the camera (-z) crossed with the motion gives the axis.
        const Vec3 axis = Vec3::cross({0, 0, -1}, Vec3{d.x, d.y, 0} / len);
        p->setRotation((Quat::axisAngle(axis, len * e / kBallRadius) * st->rot0).normalized());
      });
}

// The drop shadow under a ball (the game's fake shadow: pushed away from the table centre).
class BallShadow : public Component {
 public:
  BallShadow(Transform& shadow, Vec2 tableCentre) : shadow_(&shadow.object()), centre_(tableCentre) {}
  void lateUpdate() override {
    SceneObject* s = shadow_.get();
    if (!s) return;
    const Vec3 p = transform().position();
    const Vec2 d = Vec2{p.x, p.y} - centre_;
    const Vec2 n = d.length() > 1e-5f ? d.normalized() : Vec2{};
    s->transform().setPosition({p.x + 0.06f * n.x - 0.02f, p.y + 0.06f * n.y - 0.05f, p.z + 0.15f});
  }

 private:
  Weak<SceneObject> shadow_;
  Vec2 centre_;
};

// The cue ball: follows a drag, lights its ring while the pointer is over it.
class DragBall : public Component {
 public:
  DragBall(Rect cloth, SpriteDrawer& ring) : cloth_(cloth), ring_(&ring) {}
  bool dragging() const { return dragging_; }

  void onPointerDown() override {
    dragging_ = true;
    tween::killAll(transform());
  }
  void onPointerDrag() override {
    Camera* cam = Camera::main();
    if (!cam) return;
    Vec3 w = cam->screenToWorldPoint({Input::mousePosition().x, Input::mousePosition().y, 10.f});
    w.x = std::clamp(w.x, cloth_.x + kBallRadius, cloth_.x + cloth_.w - kBallRadius);
    w.y = std::clamp(w.y, cloth_.y + kBallRadius, cloth_.y + cloth_.h - kBallRadius);
    // Follow the finger at a ball's pace, rolling as it goes.
    const Vec3 p = transform().position();
    Vec3 step = Vec3{w.x, w.y, kBallZ} - p;
    const float maxStep = 30.f * Time::unscaledDeltaTime();
    if (step.length() > maxStep) step = step.normalized() * maxStep;
    const float len = Vec2{step.x, step.y}.length();
    transform().setPosition(p + step);
    if (len > 1e-5f) {
      const Vec3 axis = Vec3::cross({0, 0, -1}, Vec3{step.x, step.y, 0} / len);
      transform().setRotation((Quat::axisAngle(axis, len / kBallRadius) * transform().rotation()).normalized());
    }
  }
  void onPointerUp() override { dragging_ = false; }
  void onPointerOver() override { over_ = 2; }
  void lateUpdate() override {
    if (SpriteDrawer* r = ring_.get()) {
      r->transform().setPosition(transform().position() + Vec3{0, 0, 0.05f});
      const float target = dragging_ ? 1.f : (over_ > 0 ? 0.9f : 0.55f);
      Color c = r->color();
      c.a += (target - c.a) * std::min(1.f, 12.f * Time::unscaledDeltaTime());
      r->setColor(c);
    }
    if (over_ > 0) --over_;
  }

 private:
  Rect cloth_;  // world rectangle the ball stays in
  Weak<SpriteDrawer> ring_;
  bool dragging_ = false;
  int over_ = 0;
};

// Aim guide: line to the first ball, the contact ring, and the object ball's path.
class Guide : public Component {
 public:
  Guide(Transform& cue, std::vector<Transform*> balls, LineDrawer& aim, LineDrawer& path,
        LineDrawer& ring)
      : cue_(&cue.object()), balls_(std::move(balls)), aim_(&aim), path_(&path), ring_(&ring) {}
  Vec3 target;  // where the cue ball aims (the showcase points it at the rack's apex)

  void lateUpdate() override {
    SceneObject* cue = cue_.get();
    if (!cue || !aim_ || !path_ || !ring_) return;
    const Vec3 p = cue->transform().position();
    Vec3 dir = target - p;
    dir.z = 0;
    if (dir.length() < 1e-4f) return;
    dir = dir.normalized();
    // First ball along the aim: the nearest centre within two radii of the line.
    float best = 1e9f;
    Transform* hit = nullptr;
    for (Transform* b : balls_) {
      const Vec3 q = b->position() - p;
      const float along = q.x * dir.x + q.y * dir.y;
      const float side2 = q.x * q.x + q.y * q.y - along * along;
      const float reach = 4 * kBallRadius * kBallRadius;
      if (along <= 0 || side2 > reach) continue;
      const float d = along - std::sqrt(reach - side2);
      if (d < best) best = d, hit = b;
    }
    const bool show = hit && best < 20.f;
    aim_->setEnabled(show);
    path_->setEnabled(show);
    ring_->setEnabled(show);
    if (!show) return;
    const Vec3 contact{p.x + dir.x * best, p.y + dir.y * best, -0.3f};
    aim_->setPosition(0, {p.x, p.y, -0.3f});
    aim_->setPosition(1, contact);
    ring_->transform().setPosition(contact);
    const Vec3 b = hit->position();
    const Vec3 v = b - contact;
    path_->setPosition(0, {b.x, b.y, -0.3f});
    path_->setPosition(1, {b.x + v.x * 3, b.y + v.y * 3, -0.3f});
  }

 private:
  Weak<SceneObject> cue_;
  std::vector<Transform*> balls_;  // scene-lifetime references
  Weak<LineDrawer> aim_, path_, ring_;
};

// The show: the cue ball breaks the rack, the balls scatter and roll home again, with a
// shake, a click, a star burst and confetti; the logo's shine sweeps meanwhile.
class BreakShow : public Component {
 public:
  struct Setup {
    Transform* cue = nullptr;
    DragBall* drag = nullptr;
    std::vector<Transform*> balls;
    std::vector<Vec3> homes;
    Rect cloth;
    ParticleSystem* sparks = nullptr;
    ParticleSystem* confetti = nullptr;
    AudioSource* click = nullptr;
    AudioSource* pop = nullptr;
    Guide* guide = nullptr;
  };
  explicit BreakShow(Setup s) : s_(std::move(s)) {}

  void start() override { startRoutine(*this, run()); }

 private:
  Vec3 freeSpot(const std::vector<Vec3>& taken) {
    for (int tries = 0; tries < 200; ++tries) {
      const Vec3 c{Random::range(s_.cloth.x + 0.5f, s_.cloth.x + s_.cloth.w - 0.5f),
                   Random::range(s_.cloth.y + 0.5f, s_.cloth.y + s_.cloth.h - 0.5f), kBallZ};
      bool clear = true;
      for (const Vec3& t : taken)
        if (Vec3::distance(c, t) < 4.5f * kBallRadius) clear = false;
      if (clear) return c;
    }
    return {s_.cloth.x + s_.cloth.w * 0.5f, s_.cloth.y + s_.cloth.h * 0.5f, kBallZ};
  }

  Routine run() {
    for (;;) {
      if (s_.guide) s_.guide->target = s_.homes.front();
      co_await waitSeconds(2.4f);
      if (s_.drag && s_.drag->dragging()) continue;
      // Strike: the cue ball runs into the apex ball.
      const Vec3 apex = s_.homes.front();
      Vec3 from = s_.cue->position();
      Vec3 dir = apex - from;
      dir.z = 0;
      dir = dir.normalized();
      const Vec3 hit = apex - dir * (2 * kBallRadius);
      rollTo(*s_.cue, hit, 0.35f).setEase(Ease::InQuad);
      co_await waitSeconds(0.35f);
      if (Camera* cam = Camera::main()) cam->shake(0.35f, {0.12f, 0.12f, 0});
      if (s_.click) s_.click->play();
      if (s_.sparks) {
        s_.sparks->transform().setPosition({apex.x, apex.y, -0.5f});
        s_.sparks->play();
      }
      std::vector<Vec3> taken;
      for (Transform* b : s_.balls) {
        const Vec3 to = freeSpot(taken);
        taken.push_back(to);
        rollTo(*b, to, Random::range(1.4f, 2.2f)).setEase(Ease::OutCubic);
      }
      const Vec3 cueRest = freeSpot(taken);
      rollTo(*s_.cue, cueRest, 1.6f).setEase(Ease::OutCubic);
      co_await waitSeconds(3.2f);
      // Back to the rack.
      for (std::size_t i = 0; i < s_.balls.size(); ++i)
        rollTo(*s_.balls[i], s_.homes[i], 1.3f).setEase(Ease::InOutSine);
      co_await waitSeconds(1.3f);
      if (s_.confetti) s_.confetti->play();
      if (s_.pop) s_.pop->play();
    }
  }

  Setup s_;
};

// The logo's shine sweep, the same tween the menu buttons use.
class ShineSweep : public Component {
 public:
  void start() override {
    if (auto* s = getComponent<SpriteDrawer>()) {
      Material& m = s->material();
      m.setFloat("_ShineLocation", 0.f);
      tween::materialFloat(m, "_ShineLocation", 1.f, 2.2f).setEase(Ease::InOutSine).setLoops(-1, Loop::Restart);
    }
  }
};

void buildShowcase() {
  Application::setTargetFrameRate(60);
  const TableShape table = loadTable();
  const Vec2 cc = table.clothCenter, half = table.clothSize * 0.5f;
  const Rect cloth{cc.x - half.x, cc.y - half.y, table.clothSize.x, table.clothSize.y};

  // Camera: 25.6 x 14.4 units, the table below the heads-up band.
  SceneObject& camObj = SceneObject::create("Main Camera");
  camObj.setTag("MainCamera");
  camObj.transform().setPosition({0, 0, -10});
  auto& cam = camObj.addComponent<Camera>();
  cam.setOrthographicSize(7.2f);
  cam.setBackgroundColor({0.05f, 0.06f, 0.09f, 1});

  SceneObject& fx = SceneObject::create("ScreenEffects");
  fx.addComponent<UnscaledTime>();
  SceneObject& capt = SceneObject::create("ScreenCapt");
  capt.addComponent<ScreenCapt>();

  // Room, shadow, rails, cloth, cushions, pockets and sights.
  spriteObject("Bg", "bg_0", {0, 0, 5}, {25.6f, 14.4f}, "Background", 0);
  spriteObject("TableShadow", "table_shadow", {cc.x, cc.y - 0.25f, 1}, {table.clothSize.x + 2.9f, table.clothSize.y + 2.9f},
               "Default", -10, {1, 1, 1, 0.9f});
  const float railW = table.cushion + 0.55f;
  struct Rail { Vec3 pos; float rot; float len; };
  const float outerX = half.x + table.cushion, outerY = half.y + table.cushion;
  const Rail rails[] = {
      {{cc.x, cc.y + outerY + railW * 0.5f - table.cushion * 0.5f, 0.6f}, 0, table.clothSize.x + 2 * railW},
      {{cc.x, cc.y - outerY - railW * 0.5f + table.cushion * 0.5f, 0.6f}, 180, table.clothSize.x + 2 * railW},
      {{cc.x - outerX - railW * 0.5f + table.cushion * 0.5f, cc.y, 0.6f}, 90, table.clothSize.y + 2 * railW},
      {{cc.x + outerX + railW * 0.5f - table.cushion * 0.5f, cc.y, 0.6f}, -90, table.clothSize.y + 2 * railW}};
  for (const Rail& r : rails) {
    SceneObject& o = spriteObject("Rail", "rail_wood", r.pos, {r.len, railW}, "Default", -5);
    o.transform().setEulerAngles({0, 0, r.rot});
  }
  {
    SceneObject& o = SceneObject::create("Cloth");
    o.transform().setPosition({cc.x, cc.y, 0.5f});
    o.transform().setLocalScale({table.clothSize.x + 2 * table.cushion, table.clothSize.y + 2 * table.cushion, 1});
    auto m = Material::create(ShaderKind::Unlit, "Cloth");
    m->mainTexture = Texture::load("cloth_green");
    m->mainTextureScale = {(table.clothSize.x + 2 * table.cushion) / 4.f, (table.clothSize.y + 2 * table.cushion) / 4.f};
    auto& d = o.addComponent<MeshDrawer>(MeshShape::Quad, m);
    d.setSortingOrder(-4);
  }
  // Cushion noses: a darker band of cloth with a lit edge along the playing surface.
  {
    auto m = Material::create(ShaderKind::Unlit, "Cushion");
    m->mainTexture = Texture::load("cloth_green");
    m->color = {0.62f, 0.66f, 0.62f, 1};
    const float c = table.cushion;
    struct Band { Vec2 centre, size; };
    const Band bands[] = {{{cc.x, cc.y + half.y + c * 0.5f}, {table.clothSize.x + 2 * c, c}},
                          {{cc.x, cc.y - half.y - c * 0.5f}, {table.clothSize.x + 2 * c, c}},
                          {{cc.x - half.x - c * 0.5f, cc.y}, {c, table.clothSize.y}},
                          {{cc.x + half.x + c * 0.5f, cc.y}, {c, table.clothSize.y}}};
    for (const Band& b : bands) {
      SceneObject& o = SceneObject::create("Cushion");
      o.transform().setPosition({b.centre.x, b.centre.y, 0.4f});
      o.transform().setLocalScale({b.size.x, b.size.y, 1});
      auto& d = o.addComponent<MeshDrawer>(MeshShape::Quad, m);
      d.setSortingOrder(-3);
      m->mainTextureScale = {b.size.x / 4.f, b.size.y / 4.f};
    }
    SceneObject& edge = SceneObject::create("CushionEdge");
    auto& l = edge.addComponent<LineDrawer>();
    l.setPositions({{cloth.x, cloth.y, 0.3f}, {cloth.x + cloth.w, cloth.y, 0.3f},
                    {cloth.x + cloth.w, cloth.y + cloth.h, 0.3f}, {cloth.x, cloth.y + cloth.h, 0.3f}});
    l.setLoop(true);
    l.setWidth(0.05f);
    l.setColor({0.75f, 1.f, 0.8f, 0.22f});
    l.setSortingOrder(-2);
  }
  for (auto& [centre, radius] : table.pockets) {
    const float s = radius > 0.25f ? radius * 2.6f : radius * 3.6f;
    spriteObject("Pocket", "pocket", {centre.x, centre.y, 0.2f}, {s, s}, "Default", -1);
  }
  for (int i = 1; i <= 7; ++i) {
    if (i == 4) continue;  // the side pockets sit there
    const float x = cloth.x + cloth.w * float(i) / 8.f;
    for (float y : {cloth.y + cloth.h + table.cushion + 0.25f, cloth.y - table.cushion - 0.25f})
      spriteObject("Sight", "diamond", {x, y, 0.3f}, {0.16f, 0.16f}, "Default", -1);
  }
  for (int i = 1; i <= 3; ++i) {
    const float y = cloth.y + cloth.h * float(i) / 4.f;
    for (float x : {cloth.x - table.cushion - 0.25f, cloth.x + cloth.w + table.cushion + 0.25f})
      spriteObject("Sight", "diamond", {x, y, 0.3f}, {0.16f, 0.16f}, "Default", -1);
  }

  // Balls: the rack on the layout's first fifteen spots, and the cue ball.
  auto makeBall = [&](const std::string& name, const std::string& texture, Vec2 at) -> SceneObject& {
    SceneObject& b = SceneObject::create(name);
    b.setTag(name == "WhiteBall" ? "WhiteBall" : "Ball");
    b.transform().setPosition({at.x, at.y, kBallZ});
    b.transform().setLocalScale(Vec3::one() * (2 * kBallRadius));
    // A random turn, so every ball shows a different side of its print.
    b.transform().setRotation(Quat::euler(Random::range(0.f, 360.f), Random::range(0.f, 360.f), Random::range(0.f, 360.f)));
    auto m = Material::create(ShaderKind::Lit, texture);
    m->mainTexture = Texture::load(texture);
    auto& d = b.addComponent<MeshDrawer>(MeshShape::Sphere, m);
    d.setSortingLayerName("tableLayer");
    SceneObject& sh = spriteObject("Shadow", "ball_shadow", {at.x, at.y, 0.1f}, {0.62f, 0.62f}, "Default", 0,
                                   {1, 1, 1, 0.85f});
    b.addComponent<BallShadow>(sh.transform(), cc);
    return b;
  };
  // Rack order: the 1 at the apex, the 8 in the middle of the third row.
  const int order[15] = {1, 9, 2, 10, 8, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15};
  BreakShow::Setup show;
  show.cloth = cloth;
  for (int i = 0; i < 15; ++i) {
    const Vec2 at = table.markers[std::size_t(i)];
    SceneObject& b = makeBall(std::to_string(order[i]), "ball_" + std::to_string(order[i]), at);
    show.balls.push_back(&b.transform());
    show.homes.push_back({at.x, at.y, kBallZ});
  }
  SceneObject& cue = makeBall("WhiteBall", "ball_cue", table.whiteBallPos);
  show.cue = &cue.transform();

  // The cue ball's ring (breathing with the unscaled shader clock) and drag behaviour.
  SceneObject& ringObj = spriteObject("CueRing", "ring", {table.whiteBallPos.x, table.whiteBallPos.y, kBallZ + 0.05f},
                                      {0.78f, 0.78f}, "tableLayer", -1, {1, 1, 1, 0.55f});
  {
    auto& r = *ringObj.getComponent<SpriteDrawer>();
    Material& m = r.material();
    m.shader = ShaderKind::Pulse;
    m.setFloat("_PulseSpeed", 0.8f);
    m.setFloat("_PulseMin", 0.3f);
  }
  auto& drag = cue.addComponent<DragBall>(cloth, *ringObj.getComponent<SpriteDrawer>());
  show.drag = &drag;

  // Guide lines and contact ring.
  SceneObject& guideObj = SceneObject::create("TargetLine");
  auto lineMat = Material::create(ShaderKind::Sprite, "GuideLine");
  auto& aim = SceneObject::create("Line", &guideObj).addComponent<LineDrawer>();
  aim.setWidth(0.05f);
  aim.setColor({1, 1, 1, 0.85f});
  aim.setSortingLayerName("tableLayer");
  aim.setSortingOrder(5);
  auto& path = SceneObject::create("Line3", &guideObj).addComponent<LineDrawer>();
  path.setWidth(0.05f);
  path.setStartColor({1.f, 0.85f, 0.2f, 0.9f});
  path.setEndColor({1.f, 0.85f, 0.2f, 0.0f});
  path.setSortingLayerName("tableLayer");
  path.setSortingOrder(5);
  SceneObject& circle = SceneObject::create("Circle", &guideObj);
  auto& ring = circle.addComponent<LineDrawer>();
  {
    // 20 segments from 20 degrees, the closing point repeating the first.
    std::vector<Vec3> pts;
    float a = 20.f;
    for (int i = 0; i <= 20; ++i, a += 18.f)
      pts.push_back({std::sin(a * kDeg2Rad) * kBallRadius * 0.95f, std::cos(a * kDeg2Rad) * kBallRadius * 0.95f, 0});
    ring.setPositions(pts);
    ring.setUseWorldSpace(false);
    ring.setWidth(0.035f);
    ring.setColor({1, 1, 1, 0.9f});
    ring.setSortingLayerName("tableLayer");
    ring.setSortingOrder(6);
  }
  auto& guide = guideObj.addComponent<Guide>(cue.transform(), show.balls, aim, path, ring);
  guide.target = show.homes.front();
  show.guide = &guide;

  // Effects: sparks at the break, confetti when the rack is back, a glow behind the logo.
  {
    SceneObject& o = SceneObject::create("BreakSparks");
    ParticleSettings s;
    s.playOnAwake = false;
    s.duration = 0.2f;
    s.bursts = {{0.f, 28}};
    s.startLifetime = {0.35f, 0.7f};
    s.startSpeed = {2.5f, 6.f};
    s.startSize = {0.25f, 0.5f};
    s.angularVelocity = {-360.f, 360.f};
    s.drag = 2.5f;
    s.palette = {{1, 0.95f, 0.6f, 1}, {1, 1, 1, 1}, {1, 0.75f, 0.3f, 1}};
    s.colorOverLife.keys = {{0.f, {1, 1, 1, 1}}, {0.6f, {1, 1, 1, 0.8f}}, {1.f, {1, 1, 1, 0}}};
    s.sizeOverLife.keys = {{0.f, 0.6f}, {0.2f, 1.f}, {1.f, 0.2f}};
    auto& ps = o.addComponent<ParticleSystem>(s);
    auto m = Material::create(ShaderKind::Additive, "Sparkle");
    m->mainTexture = Texture::load("particle_sparkle");
    ps.setSharedMaterial(m);
    ps.setSortingLayerName("Foreground");
    show.sparks = &ps;
  }
  {
    SceneObject& o = SceneObject::create("Confetti");
    o.transform().setPosition({0, 7.6f, -1});
    ParticleSettings s;
    s.playOnAwake = false;
    s.duration = 0.6f;
    s.bursts = {{0.f, 90}, {0.25f, 60}};
    s.shape = EmitShape::Edge;
    s.radius = 11.f;
    s.radial = false;
    s.startLifetime = {2.2f, 3.4f};
    s.startSpeed = {-1.5f, 1.f};
    s.startSize = {0.22f, 0.34f};
    s.aspect = 0.55f;
    s.startRotation = {0.f, 360.f};
    s.angularVelocity = {-240.f, 240.f};
    s.flutter = 1.6f;
    s.gravity = {0, -3.2f, 0};
    s.drag = 0.7f;
    s.palette = {{0.98f, 0.26f, 0.36f, 1}, {0.2f, 0.65f, 1, 1}, {1, 0.84f, 0.2f, 1},
                 {0.35f, 0.9f, 0.45f, 1}, {0.75f, 0.4f, 1, 1}, {1, 1, 1, 1}};
    s.colorOverLife.keys = {{0.f, {1, 1, 1, 1}}, {0.8f, {1, 1, 1, 1}}, {1.f, {1, 1, 1, 0}}};
    auto& ps = o.addComponent<ParticleSystem>(s);
    auto m = Material::create(ShaderKind::Sprite, "Confetti");
    m->mainTexture = Texture::load("particle_confetti");
    ps.setSharedMaterial(m);
    ps.setSortingLayerName("Foreground");
    ps.setSortingOrder(10);
    show.confetti = &ps;
  }
  {
    SceneObject& o = SceneObject::create("LogoGlow");
    o.transform().setPosition({0, 5.15f, -0.5f});
    ParticleSettings s;
    s.loop = true;
    s.duration = 2.f;
    s.rateOverTime = 9.f;
    s.shape = EmitShape::Box;
    s.boxSize = {7.5f, 1.4f};
    s.startLifetime = {1.6f, 2.6f};
    s.startSpeed = {0.05f, 0.3f};
    s.startSize = {0.6f, 1.4f};
    s.startColorA = {1.f, 0.8f, 0.35f, 0.5f};
    s.startColorB = {0.6f, 0.85f, 1.f, 0.4f};
    s.colorOverLife.keys = {{0.f, {1, 1, 1, 0}}, {0.3f, {1, 1, 1, 1}}, {1.f, {1, 1, 1, 0}}};
    s.sizeOverLife.keys = {{0.f, 0.6f}, {1.f, 1.3f}};
    auto& ps = o.addComponent<ParticleSystem>(s);
    auto m = Material::create(ShaderKind::Additive, "Glow");
    m->mainTexture = Texture::load("particle_glow");
    ps.setSharedMaterial(m);
    ps.setSortingLayerName("Background");
    ps.setSortingOrder(5);
    // Start as if it had been glowing for a while.
    ps.play();
    for (int i = 0; i < 120; ++i) ps.simulate(1.f / 60.f);
  }
  {
    SceneObject& logo = spriteObject("Logo", "logo", {0, 5.15f, 0}, {8.2f, 2.56f}, "Foreground", 0);
    logo.getComponent<SpriteDrawer>()->material().shader = ShaderKind::Shine;
    logo.addComponent<ShineSweep>();
  }

  // Sounds.
  {
    SceneObject& o = SceneObject::create("Sounds");
    show.click = &o.addComponent<AudioSource>(AudioClip::load("ball_click"), 0.9f);
    show.pop = &o.addComponent<AudioSource>(AudioClip::load("confetti_pop"), 0.7f);
  }
  SceneObject& director = SceneObject::create("Show");
  director.addComponent<BreakShow>(std::move(show));

  // Until colliders exist in this scene, the pointer picks the cue ball by its circle.
  Weak<SceneObject> cueRef(&cue);
  Input::get().setPicker([cueRef](Vec2 screen) -> SceneObject* {
    SceneObject* c = cueRef.get();
    Camera* cam = Camera::main();
    if (!c || !cam) return nullptr;
    const Vec3 w = cam->screenToWorldPoint({screen.x, screen.y, 10.f});
    const Vec3 p = c->transform().position();
    return Vec2{w.x - p.x, w.y - p.y}.length() <= kBallRadius * 1.6f ? c : nullptr;
  });
}

}  // namespace

void registerShowcaseScene() { SceneManager::registerScene("Showcase", buildShowcase); }

}  // namespace p8
