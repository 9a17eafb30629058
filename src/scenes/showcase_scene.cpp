// The "Showcase" scene: a finished-looking table that exercises every presentation feature
// in a real window - sprites and sorting layers, lit textured balls rolling under the physics,
// the cue and the guide lines with the contact ring, a cue ball that follows a drag, particle
// bursts, streams and a glow, the shine sweep and the unscaled shader clock, a camera shake,
// sounds, the screenshot key, and the interface widgets (showcase_ui.cpp). `make run` opens
// it until the game's own scenes exist.
#include <SDL.h>

#include <cmath>
#include <vector>

#include "platform/app.h"
#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/draw_tween.h"
#include "platform/input.h"
#include "platform/line.h"
#include "platform/mesh.h"
#include "platform/particles.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/resources.h"
#include "platform/routine.h"
#include "platform/scenes.h"
#include "platform/services.h"
#include "platform/sprite.h"
#include "platform/tween.h"
#include "play/table_layout.h"
#include "scenes/run_services.h"
#include "scenes/showcase_ui.h"
#include "scenes/table_builder.h"

namespace p8 {

namespace {

constexpr float kR = kBallRadius;  // 0.19: the physics module's ball radius
constexpr float kPpu = 50.f;       // design points per world unit (camera size 7.2)
constexpr float kShowcaseBallMass = 0.17f;
// The showcase table: layout 0 when its file is there, else a plain six-pocket table.
TableLayoutData showcaseTable() {
  TableLayoutData t;
  if (auto loaded = TableLayoutData::load(0)) {
    t = std::move(*loaded);
  } else {
    SDL_Log("showcase: table layout 0 unreadable; using the built-in one");
    t.clothCenter = {0, -0.8f};
    t.clothSize = {12, 6};
    t.whiteBallPos = {-3, -0.8f};
  }
  const Vec2 c = t.clothCenter, h = t.clothSize * 0.5f;
  if (t.cushions.empty()) {
    const float d = t.cushionDepth;
    auto box = [](Vec2 center, Vec2 size) {
      LayoutShape s;
      s.center = center;
      s.size = size;
      return s;
    };
    t.cushions = {box({c.x, c.y + h.y + d / 2}, {t.clothSize.x - 1, d}),
                  box({c.x, c.y - h.y - d / 2}, {t.clothSize.x - 1, d}),
                  box({c.x - h.x - d / 2, c.y}, {d, t.clothSize.y - 1}),
                  box({c.x + h.x + d / 2, c.y}, {d, t.clothSize.y - 1})};
  }
  if (t.pockets.empty()) {
    for (float sx : {-1.f, 1.f})
      for (float sy : {-1.f, 1.f})
        t.pockets.push_back(
            {{c.x + sx * (h.x - 0.03f), c.y + sy * (h.y - 0.03f)}, 0.33f, "corner"});
    t.pockets.push_back({{c.x, c.y - h.y - 0.2f}, 0.18f, "side"});
    t.pockets.push_back({{c.x, c.y + h.y + 0.2f}, 0.18f, "side"});
  }
  if (t.markers.size() < 15) {
    t.markers.clear();
    const float d = 2 * kR + 0.005f;
    for (int row = 0; row < 5; ++row)
      for (int k = 0; k <= row; ++k)
        t.markers.push_back({3.f + row * d * 0.866f, c.y + (k - row * 0.5f) * d});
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
        // The contact normal (towards the camera, -z) crossed with the motion gives the axis.
        const Vec3 axis = Vec3::cross({0, 0, -1}, Vec3{d.x, d.y, 0} / len);
        p->setRotation((Quat::axisAngle(axis, len * e / kR) * st->rot0).normalized());
      });
}

// One ball of the showcase: its drop shadow, its click and thud, its drop into a pocket.
class ShowBall : public Component {
 public:
  ShowBall(Transform& shadow, Vec2 tableCentre, AudioSource& click, AudioSource& thud,
           AudioSource& drop)
      : shadow_(&shadow.object()),
        centre_(tableCentre),
        click_(&click),
        thud_(&thud),
        drop_(&drop) {}
  bool potted() const { return potted_; }

  void lateUpdate() override {
    SceneObject* s = shadow_.get();
    if (!s) return;
    const Vec3 p = transform().position();
    const Vec2 d = Vec2{p.x, p.y} - centre_;
    const Vec2 n = d.length() > 1e-5f ? d.normalized() : Vec2{};
    // The game's fake shadow: pushed away from the table's centre, towards the bottom left.
    s->transform().setPosition(
        {p.x + 0.06f * n.x - 0.02f, p.y + 0.06f * n.y - 0.05f, p.z + kR + 0.01f});
    s->transform().setLocalScale(transform().localScale() * (1.f / (2 * kR)));
  }
  void onCollisionEnter(const Collision& c) override {
    const Vec3 v = c.relativeVelocity;
    const float speed = std::fabs(v.x) + std::fabs(v.y);
    AudioSource* a = c.object && c.object->compareTag("bumper") ? thud_.get() : click_.get();
    if (!a || speed < 0.3f) return;
    a->setVolume(std::min(1.f, speed / 14.f));
    a->play();
  }
  void onTriggerEnter(Collider& other) override {
    if (potted_ || other.tag() != "Pot") return;
    potted_ = true;
    auto* rb = getComponent<Rigidbody>();
    if (rb) rb->setKinematic(true);
    if (AudioSource* d = drop_.get()) d->play();
    const Vec3 at = other.transform().position();
    tween::moveTo(transform(), {at.x, at.y, transform().position().z}, 0.18f);
    tween::scaleTo(transform(), 2 * kR * 0.55f, 0.3f).setEase(Ease::InQuad).then([this] {
      object().setActive(false);
    });
  }
  // Back on the table at `home`, at rest.
  void reset(Vec3 home) {
    tween::killAll(transform());
    potted_ = false;
    object().setActive(true);
    transform().setLocalScale(Vec3::one() * (2 * kR));
    transform().setPosition(home);
  }

 private:
  Weak<SceneObject> shadow_;
  Vec2 centre_;
  Weak<AudioSource> click_, thud_, drop_;
  bool potted_ = false;
};

// The cue ball follows a drag; its ring brightens while the pointer is over it.
class DragBall : public Component {
 public:
  DragBall(Rect cloth, SpriteDrawer& ring) : cloth_(cloth), ring_(&ring) {}
  bool dragging() const { return dragging_; }

  void onPointerDown() override { dragging_ = true; }
  void onPointerDrag() override {
    Camera* cam = Camera::main();
    auto* rb = getComponent<Rigidbody>();
    if (!cam || !rb || rb->isKinematic()) return;
    Vec3 w = cam->screenToWorldPoint({Input::mousePosition().x, Input::mousePosition().y, 10.f});
    w.x = std::clamp(w.x, cloth_.x + kR, cloth_.x + cloth_.w - kR);
    w.y = std::clamp(w.y, cloth_.y + kR, cloth_.y + cloth_.h - kR);
    // Close the gap in an eighth of a second: the ball keeps up with the finger and pushes
    // the balls in its way.
    const Vec3 p = transform().position();
    rb->setVelocity(Vec3{w.x - p.x, w.y - p.y, 0} * 8.f);
  }
  void onPointerUp() override {
    dragging_ = false;
    if (auto* rb = getComponent<Rigidbody>(); rb && !rb->isKinematic()) {
      rb->setVelocity({});
      rb->setAngularVelocity({});
    }
  }
  void onPointerOver() override { over_ = 2; }
  void lateUpdate() override {
    if (SpriteDrawer* r = ring_.get()) {
      r->object().setActive(object().activeInHierarchy());
      r->transform().setPosition(transform().position() + Vec3{0, 0, 0.05f});
      const float target = dragging_ ? 1.f : (over_ > 0 ? 0.9f : 0.5f);
      Color c = r->color();
      c.a += (target - c.a) * std::min(1.f, 12.f * Time::unscaledDeltaTime());
      r->setColor(c);
    }
    if (over_ > 0) --over_;
  }

 private:
  Rect cloth_;  // world rectangle the ball is kept in
  Weak<SpriteDrawer> ring_;
  bool dragging_ = false;
  int over_ = 0;
};

// The guide: a sphere cast along the aim to the first ball or cushion, the contact ring, and
// the struck ball's path along the line of centres (as the game draws it).
class Guide : public Component {
 public:
  Guide(Transform& cue, LineDrawer& aim, LineDrawer& path, LineDrawer& ring)
      : cue_(&cue.object()), aim_(&aim), path_(&path), ring_(&ring) {}
  Vec3 direction{1, 0, 0};
  bool visible = true;

  void lateUpdate() override {
    SceneObject* cue = cue_.get();
    if (!cue || !aim_ || !path_ || !ring_) return;
    auto* world = App::current().findSystem<PhysicsWorld>();
    const Vec3 p = cue->transform().position();
    std::optional<RaycastHit> hit;
    if (world && visible && cue->activeInHierarchy())
      hit = world->sphereCast(p, kR, direction, 20.f,
                              (1u << kLayerDefault) | (1u << kLayerObjectBall), false,
                              cue->getComponent<Collider>());
    aim_->setEnabled(bool(hit));
    ring_->setEnabled(bool(hit));
    const bool ball = hit && hit->object && hit->object->compareTag("Ball");
    path_->setEnabled(ball);
    if (!hit) return;
    const Vec3 contact = p + direction * hit->distance;
    aim_->setPosition(0, {p.x, p.y, -0.3f});
    aim_->setPosition(1, {contact.x, contact.y, -0.3f});
    ring_->transform().setPosition({contact.x, contact.y, -0.3f});
    if (!ball) return;
    const Vec3 b = hit->object->transform().position();
    const Vec3 v = b - contact;
    path_->setPosition(0, {b.x, b.y, -0.3f});
    path_->setPosition(1, {b.x + v.x * 3, b.y + v.y * 3, -0.3f});
  }

 private:
  Weak<SceneObject> cue_;
  Weak<LineDrawer> aim_, path_, ring_;
};

// The show: the cue lines up on the rack, draws back and breaks; the balls run under the
// physics and drop into pockets; when all rest, confetti, and the rack rolls home again.
class BreakShow : public Component {
 public:
  struct Setup {
    Rigidbody* cue = nullptr;
    DragBall* drag = nullptr;
    Transform* stick = nullptr;  // the cue stick, pointing along +x at rest
    std::vector<Rigidbody*> balls;
    std::vector<Vec3> homes;
    Vec3 cueHome;
    ParticleSystem* sparks = nullptr;
    ParticleSystem* confetti = nullptr;
    AudioSource* strike = nullptr;
    AudioSource* pop = nullptr;
    Guide* guide = nullptr;
  };
  explicit BreakShow(Setup s) : s_(std::move(s)) {}

  void start() override { startRoutine(*this, run()); }
  void lateUpdate() override {
    // The stick follows the cue ball and the aim, drawn back by `pull`.
    if (!s_.stick || !s_.cue) return;
    const Vec3 p = s_.cue->transform().position();
    const Vec3 d = aim();
    s_.stick->setPosition(
        {p.x - d.x * (kR + 0.06f + pull_), p.y - d.y * (kR + 0.06f + pull_), -0.4f});
    s_.stick->setRotation(Quat::axisAngle({0, 0, 1}, std::atan2(d.y, d.x)));
    if (s_.guide) s_.guide->direction = d;
  }

 private:
  Vec3 aim() const {
    const Vec3 p = s_.cue->transform().position();
    Vec3 d = s_.homes.front() - p;
    if (Rigidbody* apex = s_.balls.front(); apex && apex->object().activeInHierarchy())
      d = apex->transform().position() - p;
    d.z = 0;
    return d.length() > 1e-4f ? d.normalized() : Vec3{1, 0, 0};
  }
  bool resting() const {
    auto still = [](Rigidbody* b) {
      return !b->object().activeInHierarchy() || b->isKinematic() || b->velocity().length() < 0.05f;
    };
    if (!still(s_.cue)) return false;
    for (Rigidbody* b : s_.balls)
      if (!still(b)) return false;
    return true;
  }
  void showStick(bool on) {
    if (!s_.stick) return;
    if (auto* sd = s_.stick->object().getComponentInChildren<SpriteDrawer>())
      tween::fade(*sd, on ? 1.f : 0.f, 0.3f);
    if (s_.guide) s_.guide->visible = on;
  }

  Routine run() {
    for (;;) {
      showStick(true);
      pull_ = 0;
      co_await waitSeconds(2.2f);
      if (s_.drag && s_.drag->dragging()) continue;
      // Draw back, then strike.
      tween::value(life(), 0.f, 0.9f, 0.7f, [this](float v) { pull_ = v; }).setEase(Ease::OutSine);
      co_await waitSeconds(0.9f);
      tween::value(life(), 0.9f, -0.02f, 0.08f, [this](float v) {
        pull_ = v;
      }).setEase(Ease::InQuad);
      co_await waitSeconds(0.08f);
      if (s_.drag && s_.drag->dragging()) continue;
      const Vec3 dir = aim();
      s_.cue->addForce(dir * (kShowcaseBallMass * 60.f), ForceMode::Impulse);
      if (s_.strike) s_.strike->play();
      if (Camera* cam = Camera::main()) cam->shake(0.3f, {0.1f, 0.1f, 0});
      if (s_.sparks) {
        const Vec3 p = s_.cue->transform().position();
        s_.sparks->transform().setPosition({p.x + dir.x * kR, p.y + dir.y * kR, -0.5f});
        s_.sparks->play();
      }
      showStick(false);
      // Until everything rests (a long break is cut short).
      co_await waitSeconds(1.0f);
      for (int i = 0; i < 40 && !resting(); ++i) co_await waitSeconds(0.25f);
      if (s_.confetti) s_.confetti->play();
      if (s_.pop) s_.pop->play();
      co_await waitSeconds(1.2f);
      while (s_.drag && s_.drag->dragging()) co_await nextFrame();
      // Re-rack: every ball rolls home, the potted ones reappear on their spots.
      std::vector<Rigidbody*> all = s_.balls;
      all.push_back(s_.cue);
      for (std::size_t i = 0; i < all.size(); ++i) {
        Rigidbody* b = all[i];
        const Vec3 home = i < s_.homes.size() ? s_.homes[i] : s_.cueHome;
        b->setVelocity({});
        b->setAngularVelocity({});
        b->setKinematic(true);
        auto* sb = b->getComponent<ShowBall>();
        if (sb && sb->potted()) {
          sb->reset(home);
          b->transform().setLocalScale({});
          tween::scaleTo(b->transform(), 2 * kR, 0.5f)
              .setEase(Ease::OutBack)
              .setDelay(0.6f + 0.04f * float(i));
        } else {
          rollTo(b->transform(), home, 1.3f).setEase(Ease::InOutSine);
        }
      }
      co_await waitSeconds(1.4f);
      for (Rigidbody* b : all) {
        b->setKinematic(false);
        b->setVelocity({});
        b->setAngularVelocity({});
      }
    }
  }

  Setup s_;
  float pull_ = 0;
};

// The logo's shine sweep, the same tween the menu buttons use.
class ShineSweep : public Component {
 public:
  void start() override {
    if (auto* s = getComponent<SpriteDrawer>()) {
      Material& m = s->material();
      m.setFloat("_ShineLocation", 0.f);
      tween::materialFloat(m, "_ShineLocation", 1.f, 2.2f)
          .setEase(Ease::InOutSine)
          .setLoops(-1, Loop::Restart);
    }
  }
};

AudioSource& sound(SceneObject& o, const char* clip, float volume) {
  return o.addComponent<AudioSource>(AudioClip::load(clip), volume);
}

void buildTableArt(const TableLayoutData& table, const Rect& cloth) {
  const Vec2 cc = table.clothCenter, half = table.clothSize * 0.5f;
  spriteObject("Bg", "bg_0", {0, 0, 5}, {25.6f, 14.4f}, "Background", 0);
  spriteObject("TableShadow", "table_shadow", {cc.x + 0.1f, cc.y - 0.3f, 2},
               {table.clothSize.x + 3.2f, table.clothSize.y + 3.2f}, "Default", -10,
               {1, 1, 1, 0.95f});
  // Rails: the long ones run the full width, the short ones fit between them.
  const float c = table.cushionDepth, railW = 0.55f;
  const float outerX = half.x + c, outerY = half.y + c;
  struct Rail {
    Vec3 pos;
    float rot, len;
  };
  const Rail rails[] = {{{cc.x, cc.y + outerY + railW * 0.5f, 1}, 0, 2 * (outerX + railW)},
                        {{cc.x, cc.y - outerY - railW * 0.5f, 1}, 180, 2 * (outerX + railW)},
                        {{cc.x - outerX - railW * 0.5f, cc.y, 1}, 90, 2 * outerY},
                        {{cc.x + outerX + railW * 0.5f, cc.y, 1}, -90, 2 * outerY}};
  for (const Rail& r : rails) {
    SceneObject& o = spriteObject("Rail", "rail_wood", r.pos, {r.len, railW}, "Default",
                                  r.rot == 0 || r.rot == 180 ? -5 : -6);
    o.transform().setEulerAngles({0, 0, r.rot});
  }
  // The cloth, and the cushions in the same cloth a shade darker with a lit nose.
  auto clothMat = [&](Vec2 size, float shade) {
    auto m = Material::create(ShaderKind::Unlit, "Cloth");
    m->mainTexture = Texture::load("cloth_green");
    m->mainTextureScale = {size.x / 4.f, size.y / 4.f};
    m->color = {shade, shade, shade, 1};
    return m;
  };
  auto quad = [&](const char* name, Vec2 centre, Vec2 size, float angle, float shade, int order) {
    SceneObject& o = SceneObject::create(name);
    o.transform().setPosition({centre.x, centre.y, kClothZ});
    o.transform().setEulerAngles({0, 0, angle});
    o.transform().setLocalScale({size.x, size.y, 1});
    o.addComponent<MeshDrawer>(MeshShape::Quad, clothMat(size, shade)).setSortingOrder(order);
  };
  quad("Cloth", cc, table.clothSize + Vec2{2 * c, 2 * c}, 0, 1.f, -4);
  for (const auto& b : table.cushions) quad("CushionArt", b.center, b.size, b.angle, 0.68f, -3);
  {
    SceneObject& edge = SceneObject::create("CushionNose");
    auto& l = edge.addComponent<LineDrawer>();
    l.setPositions({{cloth.x, cloth.y, 0.3f},
                    {cloth.x + cloth.w, cloth.y, 0.3f},
                    {cloth.x + cloth.w, cloth.y + cloth.h, 0.3f},
                    {cloth.x, cloth.y + cloth.h, 0.3f}});
    l.setLoop(true);
    l.setWidth(0.04f);
    l.setColor({0.8f, 1.f, 0.85f, 0.2f});
    l.setSortingOrder(-2);
  }
  for (const LayoutPocket& p : table.pockets) {
    const float s = p.radius > 0.25f ? p.radius * 2.7f : p.radius * 3.9f;
    spriteObject("PocketArt", "pocket", {p.center.x, p.center.y, 0.3f}, {s, s}, "Default", -1);
  }
  // Sights: three on each half of the long rails, three on the short ones.
  for (int i = 1; i <= 7; ++i) {
    if (i == 4) continue;
    const float x = cloth.x + cloth.w * float(i) / 8.f;
    for (float y : {cc.y + outerY + railW * 0.45f, cc.y - outerY - railW * 0.45f})
      spriteObject("Sight", "diamond", {x, y, 0.9f}, {0.16f, 0.16f}, "Default", -1);
  }
  for (int i = 1; i <= 3; ++i) {
    const float y = cloth.y + cloth.h * float(i) / 4.f;
    for (float x : {cc.x - outerX - railW * 0.45f, cc.x + outerX + railW * 0.45f})
      spriteObject("Sight", "diamond", {x, y, 0.9f}, {0.16f, 0.16f}, "Default", -1);
  }
}

void buildTableColliders(const TableLayoutData& table) {
  PhysicsMaterial cushion;
  cushion.name = kCushionMaterial;
  auto box = [&](const char* name, const LayoutShape& b, bool bumper) {
    SceneObject& o = SceneObject::create(name);
    if (bumper) o.setTag("bumper");
    o.transform().setPosition({b.center.x, b.center.y, kBallPlaneZ});
    o.transform().setEulerAngles({0, 0, b.angle});
    auto& bc = o.addComponent<BoxCollider>();
    bc.setSize({b.size.x, b.size.y, kColliderDepth});
    bc.setMaterial(cushion);
  };
  for (const auto& b : table.cushions) box("Cushion", b, true);
  for (const auto& b : table.frame) box("Frame", b, false);
  for (const LayoutPocket& p : table.pockets) {
    SceneObject& o = SceneObject::create("Pot");
    o.setTag("Pot");
    o.transform().setPosition({p.center.x, p.center.y, kBallPlaneZ});
    auto& sc = o.addComponent<SphereCollider>();
    sc.setRadius(p.radius);
    sc.setTrigger(true);
  }
}

ParticleSystem& effect(const char* name, Vec3 at, ParticleSettings s, const char* texture,
                       ShaderKind shader, const char* layer, int order) {
  SceneObject& o = SceneObject::create(name);
  o.transform().setPosition(at);
  auto& ps = o.addComponent<ParticleSystem>(std::move(s));
  auto m = Material::create(shader, name);
  m->mainTexture = Texture::load(texture);
  ps.setSharedMaterial(m);
  ps.setSortingLayerName(layer);
  ps.setSortingOrder(order);
  return ps;
}

// The balls: the rack on the layout's first fifteen spots, and the cue ball.
void addShowBalls(const TableLayoutData& table, AudioSource& click, AudioSource& thud,
                  AudioSource& drop, BreakShow::Setup& show) {
  const Vec2 cc = table.clothCenter;
  PhysicsMaterial ballMat;
  ballMat.name = kBallMaterial;
  auto makeBall = [&](const std::string& name, const std::string& texture, Vec2 at) -> Rigidbody& {
    SceneObject& b = SceneObject::create(name);
    const bool white = name == "WhiteBall";
    b.setTag(white ? "WhiteBall" : "Ball");
    b.setLayer(white ? kLayerCueBall : kLayerObjectBall);
    b.transform().setPosition({at.x, at.y, kBallPlaneZ});
    b.transform().setLocalScale(Vec3::one() * (2 * kR));
    // A random turn, so every ball shows a different side of its print.
    b.transform().setRotation(Quat::euler(Random::range(0.f, 360.f), Random::range(0.f, 360.f),
                                          Random::range(0.f, 360.f)));
    auto m = Material::create(ShaderKind::Lit, texture);
    m->mainTexture = Texture::load(texture);
    b.addComponent<MeshDrawer>(MeshShape::Sphere, m).setSortingLayerName("tableLayer");
    b.addComponent<SphereCollider>().setMaterial(ballMat);
    auto& rb = b.addComponent<Rigidbody>();
    rb.setMass(kShowcaseBallMass);
    rb.setConstraints(kFreezePositionZ);
    SceneObject& sh = spriteObject("Shadow", "ball_shadow", {at.x, at.y, kClothZ}, {0.62f, 0.62f},
                                   "Default", 0, {1, 1, 1, 0.85f});
    b.addComponent<ShowBall>(sh.transform(), cc, click, thud, drop);
    return rb;
  };
  // Rack order: the 1 at the apex, the 8 in the middle of the third row.
  const int order[15] = {1, 9, 2, 10, 8, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15};
  for (int i = 0; i < 15; ++i) {
    const Vec2 at = table.markers[std::size_t(i)];
    show.balls.push_back(
        &makeBall(std::to_string(order[i]), "ball_" + std::to_string(order[i]), at));
    show.homes.push_back({at.x, at.y, kBallPlaneZ});
  }
  show.cue = &makeBall("WhiteBall", "ball_cue", table.whiteBallPos);
  show.cueHome = {table.whiteBallPos.x, table.whiteBallPos.y, kBallPlaneZ};
}

// The cue ball's ring (breathing with the unscaled shader clock) and its drag, and the cue
// stick: the sprite's tip at the object's origin, the butt along -x.
void addCueRingAndStick(const Rect& cloth, BreakShow::Setup& show) {
  SceneObject& ringObj = spriteObject("CueRing", "ring", show.cueHome + Vec3{0, 0, 0.05f},
                                      {0.8f, 0.8f}, "tableLayer", -1, {1, 1, 1, 0.5f});
  auto& ringSprite = *ringObj.getComponent<SpriteDrawer>();
  ringSprite.material().shader = ShaderKind::Pulse;
  ringSprite.material().setFloat("_PulseSpeed", 0.8f);
  ringSprite.material().setFloat("_PulseMin", 0.3f);
  show.drag = &show.cue->object().addComponent<DragBall>(cloth, ringSprite);

  SceneObject& stick = SceneObject::create("Cue");
  spriteObject("CueSprite", "cue_0", {-3.2f, 0, 0}, {6.4f, 0.2f}, "Foreground", 5, {1, 1, 1, 1},
               &stick)
      .transform()
      .setLocalPosition({-3.2f, 0, 0});
  show.stick = &stick.transform();
}

// The guide lines and the contact ring, following the cue ball.
Guide& addGuide(Transform& cueBall) {
  SceneObject& guideObj = SceneObject::create("TargetLine");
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
  auto& ring = SceneObject::create("Circle", &guideObj).addComponent<LineDrawer>();
  {
    // The game's ring: 20 segments from 20 degrees, the closing point repeating the first.
    std::vector<Vec3> pts;
    float a = 20.f;
    for (int i = 0; i <= 20; ++i, a += 18.f)
      pts.push_back({std::sin(a * kDeg2Rad) * kR * 0.95f, std::cos(a * kDeg2Rad) * kR * 0.95f, 0});
    ring.setPositions(pts);
    ring.setUseWorldSpace(false);
    ring.setWidth(0.035f);
    ring.setColor({1, 1, 1, 0.9f});
    ring.setSortingLayerName("tableLayer");
    ring.setSortingOrder(6);
  }
  return guideObj.addComponent<Guide>(cueBall, aim, path, ring);
}

// Effects: sparks at the strike, confetti when the table rests, a glow behind the logo; and
// the logo.
void addEffects(BreakShow::Setup& show) {
  {
    ParticleSettings s;
    s.playOnAwake = false;
    s.duration = 0.2f;
    s.bursts = {{0.f, 26}};
    s.startLifetime = {0.35f, 0.7f};
    s.startSpeed = {2.5f, 6.f};
    s.startSize = {0.25f, 0.5f};
    s.angularVelocity = {-360.f, 360.f};
    s.drag = 2.5f;
    s.palette = {{1, 0.95f, 0.6f, 1}, {1, 1, 1, 1}, {1, 0.75f, 0.3f, 1}};
    s.colorOverLife.keys = {{0.f, {1, 1, 1, 1}}, {0.6f, {1, 1, 1, 0.8f}}, {1.f, {1, 1, 1, 0}}};
    s.sizeOverLife.keys = {{0.f, 0.6f}, {0.2f, 1.f}, {1.f, 0.2f}};
    show.sparks = &effect("BreakSparks", {0, 0, -0.5f}, s, "particle_sparkle", ShaderKind::Additive,
                          "Foreground", 0);
  }
  {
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
                 {0.35f, 0.9f, 0.45f, 1},  {0.75f, 0.4f, 1, 1}, {1, 1, 1, 1}};
    s.colorOverLife.keys = {{0.f, {1, 1, 1, 1}}, {0.8f, {1, 1, 1, 1}}, {1.f, {1, 1, 1, 0}}};
    show.confetti =
        &effect("Confetti", {0, 7.6f, -1}, s, "particle_confetti", ShaderKind::Sprite, "UI", 100);
  }
  {
    ParticleSettings s;
    s.loop = true;
    s.duration = 2.f;
    s.rateOverTime = 9.f;
    s.shape = EmitShape::Box;
    s.boxSize = {7.f, 1.2f};
    s.startLifetime = {1.6f, 2.6f};
    s.startSpeed = {0.05f, 0.3f};
    s.startSize = {0.6f, 1.4f};
    s.startColorA = {1.f, 0.8f, 0.35f, 0.5f};
    s.startColorB = {0.6f, 0.85f, 1.f, 0.4f};
    s.colorOverLife.keys = {{0.f, {1, 1, 1, 0}}, {0.3f, {1, 1, 1, 1}}, {1.f, {1, 1, 1, 0}}};
    s.sizeOverLife.keys = {{0.f, 0.6f}, {1.f, 1.3f}};
    auto& glow = effect("LogoGlow", {0, 5.2f, -0.5f}, s, "particle_glow", ShaderKind::Additive,
                        "Background", 5);
    // As if it had been glowing for a while.
    glow.play();
    for (int i = 0; i < 120; ++i) glow.simulate(1.f / 60.f);
  }
  {
    SceneObject& logo = spriteObject("Logo", "logo", {0, 5.2f, 0}, {7.4f, 2.3f}, "Foreground", 0);
    logo.getComponent<SpriteDrawer>()->material().shader = ShaderKind::Shine;
    logo.addComponent<ShineSweep>();
  }
}

void buildShowcase() {
  Application::setTargetFrameRate(60);
  const TableLayoutData table = showcaseTable();
  const Vec2 cc = table.clothCenter, half = table.clothSize * 0.5f;
  const Rect cloth{cc.x - half.x, cc.y - half.y, table.clothSize.x, table.clothSize.y};

  // Camera: 25.6 x 14.4 units, the table below the heads-up band.
  SceneObject& camObj = SceneObject::create("Main Camera");
  camObj.setTag("MainCamera");
  camObj.transform().setPosition({0, 0, -10});
  auto& cam = camObj.addComponent<Camera>();
  cam.setOrthographicSize(7.2f);
  cam.setBackgroundColor({0.05f, 0.06f, 0.09f, 1});

  // The game's run makes these once; a test that builds the scene alone gets them here.
  createScreenObjects();

  buildTableArt(table, cloth);
  buildTableColliders(table);

  SceneObject& sounds = SceneObject::create("Sounds");
  AudioSource& click = sound(sounds, "ball_click", 0.8f);
  AudioSource& thud = sound(sounds, "cushion_thud", 0.8f);
  AudioSource& drop = sound(sounds, "pocket_drop", 0.9f);

  BreakShow::Setup show;
  addShowBalls(table, click, thud, drop, show);
  addCueRingAndStick(cloth, show);
  show.guide = &addGuide(show.cue->transform());
  addEffects(show);

  SceneObject& sfx = SceneObject::create("ShowSounds");
  show.strike = &sound(sfx, "cue_strike", 0.9f);
  show.pop = &sound(sfx, "confetti_pop", 0.7f);
  SceneObject::create("Show").addComponent<BreakShow>(std::move(show));

  // The interface half: heads-up bar, level list, settings card, toast.
  buildShowcaseUi();
}

}  // namespace

void registerShowcaseScene() { SceneManager::registerScene("Showcase", buildShowcase); }

}  // namespace p8
