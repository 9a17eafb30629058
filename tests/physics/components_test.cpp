// The component layer inside a running app: contact and trigger events on both objects, sleep,
// the layer matrix, casts, transforms and bodies kept in step, and breaks at time scale 2.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/app.h"
#include "platform/physics.h"
#include "shots.h"

namespace p8 {
namespace {

using namespace p8::test;

struct Heard {
  std::string what, other;
  std::int64_t frame;
  Vec3 velocity;
};

// Writes down every physics event its object hears.
class Ear : public Component {
 public:
  std::vector<Heard> heard;
  void note(const char* what, SceneObject& other, Vec3 v = {}) {
    heard.push_back({what, other.name(), Time::frameCount(), v});
  }
  void onCollisionEnter(const Collision& c) override { note("enter", *c.object, c.velocity); }
  void onCollisionStay(const Collision& c) override { note("stay", *c.object, c.velocity); }
  void onCollisionExit(const Collision& c) override { note("exit", *c.object, c.velocity); }
  void onTriggerEnter(Collider& c) override { note("tenter", c.object()); }
  void onTriggerStay(Collider& c) override { note("tstay", c.object()); }
  void onTriggerExit(Collider& c) override { note("texit", c.object()); }
  std::vector<std::string> kinds() const {
    std::vector<std::string> out;
    for (auto& h : heard) out.push_back(h.what);
    return out;
  }
  int count(const std::string& what) const {
    int n = 0;
    for (auto& h : heard) n += h.what == what;
    return n;
  }
};

const PhysicsMaterial kBall{kBallMaterial, 0.f, 0.95f};
const PhysicsMaterial kCushion{kCushionMaterial, 0.2f, 0.85f};

class Components : public ::testing::Test {
 protected:
  // One fixed step per frame unless a test sets the time scale.
  App app{[] {
    AppOptions o;
    o.timeScale = 1.f;
    o.virtualFrameSeconds = 0.02;
    return o;
  }()};

  SceneObject& ball(const std::string& name, Vec2 pos, int layer = 0, bool onCloth = true) {
    SceneObject& o = SceneObject::create(name);
    o.transform().setPosition(Vec3(pos, 0));
    o.setLayer(layer);
    auto& c = o.addComponent<SphereCollider>();
    c.setRadius(kBallRadius);
    c.setMaterial(kBall);
    auto& rb = o.addComponent<Rigidbody>();
    rb.setMass(0.17f);
    if (onCloth) rb.setConstraints(kFreezePositionZ);
    o.addComponent<Ear>();
    return o;
  }
  SceneObject& box(const std::string& name, Vec3 pos, Vec3 size, bool trigger = false) {
    SceneObject& o = SceneObject::create(name);
    o.transform().setPosition(pos);
    auto& c = o.addComponent<BoxCollider>();
    c.setSize(size);
    c.setTrigger(trigger);
    c.setMaterial(kCushion);
    o.addComponent<Ear>();
    return o;
  }
  static Ear& ear(SceneObject& o) { return *o.getComponent<Ear>(); }
  static Rigidbody& body(SceneObject& o) { return *o.getComponent<Rigidbody>(); }
};

// A fast ball that hits a wall and is gone again within one fixed step raises Enter and then
// Exit in that step, on both objects; the Enter carries the velocity after the rebound.
TEST_F(Components, ContactThatBeginsAndEndsInOneStepRaisesEnterAndExit) {
  SceneObject& b = ball("ball", {0, 0});
  SceneObject& w = box("wall", {0.29f + 0.05f + 0.5f, 0, 0}, {1, 4, 1});
  body(b).setVelocity({30, 0, 0});
  app.frame();
  ASSERT_EQ(ear(b).kinds(), (std::vector<std::string>{"enter", "exit"}));
  EXPECT_EQ(ear(b).heard[0].frame, ear(b).heard[1].frame);
  EXPECT_EQ(ear(b).heard[0].other, "wall");
  EXPECT_NEAR(ear(b).heard[0].velocity.x, -0.85f * 30, 0.5f);
  EXPECT_EQ(ear(w).kinds(), (std::vector<std::string>{"enter", "exit"}));
  EXPECT_EQ(ear(w).heard[0].other, "ball");
  app.runFrames(3);
  EXPECT_EQ(ear(b).heard.size(), 2u);
}

// A ball resting on a floor under gravity: Enter once, Stay every step, Exit when it is taken
// away by moving its transform (which the body follows at the next step).
TEST_F(Components, RestingContactStaysUntilTheBallIsMoved) {
  SceneObject& b = ball("ball", {0, 0}, 0, false);
  SceneObject& floor = box("floor", {0, 0, kBallRadius + 0.5f}, {4, 4, 1});
  app.runFrames(10);
  EXPECT_EQ(ear(b).count("enter"), 1);
  EXPECT_GE(ear(b).count("stay"), 7);
  EXPECT_EQ(ear(b).count("exit"), 0);
  EXPECT_NEAR(b.transform().position().z, 0, 0.01f);
  b.transform().setPosition({10, 0, 0});
  app.frame();
  EXPECT_EQ(ear(b).count("exit"), 1);
  EXPECT_EQ(ear(floor).count("exit"), 1);
  EXPECT_NEAR(body(b).position().x, 10, 1e-4f);
}

// Components that handle a few of the events only, beside an ear that handles them all: each
// hears its own, round after round, while the events it has no handler for pass it by.
class EdgesOnly : public Component {
 public:
  int enters = 0, exits = 0;
  void onCollisionEnter(const Collision&) override { ++enters; }
  void onCollisionExit(const Collision&) override { ++exits; }
};
class StaysOnly : public Component {
 public:
  int stays = 0;
  void onCollisionStay(const Collision&) override { ++stays; }
};

TEST_F(Components, HandlersOfSomeEventsHearThemAmongOthers) {
  SceneObject& b = ball("ball", {0, 0}, 0, false);
  auto& edges = b.addComponent<EdgesOnly>();
  SceneObject& floor = box("floor", {0, 0, kBallRadius + 0.5f}, {4, 4, 1});
  auto& stays = floor.addComponent<StaysOnly>();
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    b.transform().setPosition({0, 0, 0});
    body(b).setVelocity({});
    app.runFrames(10);
    EXPECT_EQ(edges.enters, round);
    EXPECT_EQ(stays.stays, ear(floor).count("stay"));
    b.transform().setPosition({10, 0, 0});
    app.frame();
    EXPECT_EQ(edges.exits, round);
    EXPECT_EQ(edges.enters, ear(b).count("enter"));
    EXPECT_EQ(edges.exits, ear(b).count("exit"));
  }
  EXPECT_GE(stays.stays, 14);
}

// A ball rolling through a trigger volume: TriggerEnter, Stay while inside, Exit; on both.
TEST_F(Components, TriggerVolumeSeesABallPassThrough) {
  SceneObject& b = ball("ball", {0, 0});
  SceneObject& t = box("volume", {1.5f, 0, 0}, {1, 1, 1}, true);
  body(b).setVelocity({4, 0, 0});
  body(b).setAngularVelocity({0, -4 / kBallRadius, 0});
  app.runFrames(60);
  EXPECT_EQ(ear(t).count("tenter"), 1);
  EXPECT_GE(ear(t).count("tstay"), 5);
  EXPECT_EQ(ear(t).count("texit"), 1);
  EXPECT_EQ(ear(b).count("tenter"), 1);
  EXPECT_EQ(ear(b).count("texit"), 1);
  EXPECT_EQ(ear(b).count("enter"), 0) << "a trigger gives no contact";
  EXPECT_GT(body(b).position().x, 2.5f) << "and does not stop the ball";
}

// A ball that shrinks inside a trigger (a potted ball's tween) does not enter it again.
TEST_F(Components, ShrinkingInsideATriggerIsNoNewEntry) {
  SceneObject& b = ball("ball", {0, 0});
  SceneObject& t = box("pot", {0, 0, 0}, {1, 1, 1}, true);
  app.frame();
  ASSERT_EQ(ear(t).count("tenter"), 1);
  for (float s = 1.f; s > 0.3f; s -= 0.1f) {
    b.transform().setLocalScale({s, s, s});
    app.frame();
  }
  EXPECT_EQ(ear(t).count("tenter"), 1);
  EXPECT_EQ(ear(t).count("texit"), 0);
  const float r = kBallRadius * b.transform().localScale().x;
  auto hit = PhysicsWorld::current().raycast({-2, 0.02f, 0}, {1, 0, 0}, 5);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object->name(), "ball");
  EXPECT_NEAR(hit->distance, 2 - std::sqrt(r * r - 0.02f * 0.02f), 1e-4f)
      << "the collider shrank with the ball";
}

// A kinematic ball walked along by its transform, one step at a time (as the position recorder
// does), enters and leaves a trigger on the steps it crosses its edges.
TEST_F(Components, KinematicBallMovedByItsTransformEntersAndLeavesATrigger) {
  SceneObject& b = ball("ball", {0, 0});
  body(b).setKinematic(true);
  SceneObject& t = box("bumper", {1, 0, 0}, {1, 1, 1}, true);
  std::int64_t enteredAt = -1, leftAt = -1;
  for (int i = 0; i < 30; ++i) {
    b.transform().setPosition({0.1f * i, 0, 0});
    app.frame();
    if (enteredAt < 0 && ear(t).count("tenter") == 1) enteredAt = i;
    if (leftAt < 0 && ear(t).count("texit") == 1) leftAt = i;
  }
  // The ball (radius 0.19) overlaps the box [0.5, 1.5] while 0.31 < x < 1.69.
  EXPECT_EQ(enteredAt, 4);
  EXPECT_EQ(leftAt, 17);
  EXPECT_TRUE(body(b).isKinematic());
}

// A sleeping ball reads zero velocities and stays put, until a moving ball hits it.
TEST_F(Components, SleepingBallWakesWhenHit) {
  SceneObject& target = ball("target", {1, 0});
  SceneObject& cue = ball("cue", {0, 0});
  app.frame();
  body(target).sleep();
  EXPECT_TRUE(body(target).isSleeping());
  EXPECT_EQ(body(target).velocity(), Vec3{});
  body(target).setVelocity({});  // a zero velocity does not wake it
  EXPECT_TRUE(body(target).isSleeping());
  body(cue).setVelocity({6, 0, 0});
  app.runFrames(30);
  EXPECT_FALSE(body(target).isSleeping());
  EXPECT_GT(body(target).position().x, 1.5f);
  EXPECT_EQ(ear(target).count("enter"), 1);
  body(cue).sleep();
  body(cue).setVelocity({1, 0, 0});
  EXPECT_FALSE(body(cue).isSleeping()) << "a velocity wakes a body";
}

// Layers 11 and 10 do not collide in the project's matrix: an aimed cue ball passes through an
// object ball. Moving it to layer 8 makes it collide from the next step on; so does a matrix
// change.
TEST_F(Components, LayerMatrixAndLayerChangesTakeEffectAtTheNextStep) {
  ASSERT_FALSE(PhysicsWorld::current().layers().collides(11, 10));
  ASSERT_TRUE(PhysicsWorld::current().layers().collides(8, 10));
  SceneObject& object = ball("object", {1, 0}, 10);
  SceneObject& cue = ball("cue", {0, 0}, 11);
  SceneObject& pocket = box("pocket", {1.6f, 0, 0}, {0.3f, 0.3f, 1}, true);
  pocket.setLayer(9);
  body(cue).setVelocity({10, 0, 0});
  app.runFrames(10);
  EXPECT_GT(body(cue).position().x, 1.5f) << "passed through";
  EXPECT_EQ(ear(cue).count("enter"), 0);
  EXPECT_EQ(ear(pocket).count("tenter"), 0) << "an aimed cue ball cannot drop";
  pocket.setActive(false);
  // Back to the start, now in normal play.
  body(cue).setPosition({0, 0, 0});
  body(object).setPosition({1, 0, 0});
  body(object).setVelocity({});
  body(cue).setVelocity({10, 0, 0});
  cue.setLayer(8);
  app.runFrames(10);
  EXPECT_EQ(ear(cue).count("enter"), 1);
  EXPECT_LT(body(cue).position().x, 1.f);
  // Switching the pair off in the matrix.
  body(cue).setPosition({-1, 2, 0});
  body(object).setPosition({0, 2, 0});
  body(object).setVelocity({});
  body(cue).setVelocity({10, 0, 0});
  PhysicsWorld::current().ignoreLayerCollision(8, 10);
  app.runFrames(10);
  EXPECT_EQ(ear(cue).count("enter"), 1);
  EXPECT_GT(body(cue).position().x, 0.5f);
}

// A potted ball changes layer and shrinks in the same frame: the new layer still reaches the
// simulation when the shape is rebuilt in place. Here 11 stops colliding with 10 at once.
TEST_F(Components, LayerChangedWithTheScaleTakesEffectToo) {
  SceneObject& object = ball("object", {1, 0}, 10);
  SceneObject& cue = ball("cue", {0, 0}, 8);
  app.frame();
  cue.setLayer(11);
  cue.transform().setLocalScale({0.9f, 0.9f, 0.9f});
  body(cue).setVelocity({10, 0, 0});
  app.runFrames(10);
  EXPECT_EQ(ear(cue).count("enter"), 0);
  EXPECT_GT(body(cue).position().x, 1.5f) << "passed through";
  (void)object;
}

// The guide's cast: from the cue ball's centre with its radius it finds the object ball ahead
// (never the cue ball's own collider), at the distance where the two would touch; triggers
// are skipped unless asked for; a collider already overlapping the start is not reported.
TEST_F(Components, SphereCastFindsWhatTheCueBallWouldHit) {
  SceneObject& cue = ball("cue", {0, 0}, 8);
  ball("object", {2, 0.1f}, 10);
  box("pocket", {1, 0, 0}, {0.2f, 2, 1}, true);
  const float r = kBallRadius;
  auto hit = PhysicsWorld::current().sphereCast({0, 0, 0}, r, {1, 0, 0}, 20);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object->name(), "object");
  const float expected = 2 - std::sqrt(4 * r * r - 0.01f);
  EXPECT_NEAR(hit->distance, expected, 1e-5f);
  EXPECT_NEAR((hit->point - Vec3{2, 0.1f, 0}).length(), r, 1e-5f);
  auto trig = PhysicsWorld::current().sphereCast({0, 0, 0}, r, {1, 0, 0}, 20, 0xFFFFFFFFu, true);
  ASSERT_TRUE(trig);
  EXPECT_EQ(trig->object->name(), "pocket");
  // A mask without layer 10 sees nothing ahead.
  EXPECT_FALSE(PhysicsWorld::current().sphereCast({0, 0, 0}, r, {1, 0, 0}, 20, ~(1u << 10)));
  // A ball overlapping the cue ball at the start is not reported; one behind is.
  SceneObject& near = ball("near", {0.3f, 0}, 10);
  hit = PhysicsWorld::current().sphereCast({0, 0, 0}, r, {1, 0, 0}, 20);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object->name(), "object");
  near.setActive(false);
  // Casting in the other direction finds nothing: the cue ball itself is never a hit.
  EXPECT_FALSE(PhysicsWorld::current().sphereCast(cue.transform().position(), r, {-1, 0, 0}, 20));
}

// Moving a transform moves its body at the next step; setting the body's position moves the
// transform at once; a potted ball freed of its constraints falls along +z.
TEST_F(Components, TransformsAndBodiesStayInStep) {
  SceneObject& b = ball("ball", {0, 0});
  app.frame();
  body(b).setPosition({1, 2, 0});
  EXPECT_EQ(b.transform().position(), (Vec3{1, 2, 0}));
  SceneObject& wall = box("wall", {5, 0, 0}, {1, 1, 1});
  wall.transform().setPosition({3, 0, 0});
  app.frame();
  auto hit = PhysicsWorld::current().raycast({0, 0, 0}, {1, 0, 0}, 10);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->distance, 2.5f, 1e-4f);
  body(b).setConstraints(kFreezeNone);
  body(b).setVelocity({0, 0, 5});
  app.runFrames(15);
  EXPECT_GT(b.transform().position().z, 0.3f * 5);
}

// Breaks through the components at time scale 2 (0.04 s of game time per frame, two fixed
// steps): after every frame no ball is past a cushion, none overlaps another by 1 mm, and the
// kinetic energy never exceeds 1.005 of the strike's.
class Potter : public Component {
 public:
  static inline int pots = 0;
  void onTriggerEnter(Collider& c) override {
    if (c.tag() != "Pot") return;
    ++pots;
    object().setActive(false);
  }
};

class StepCounter : public Component {
 public:
  int steps = 0;
  void fixedUpdate() override { ++steps; }
};

TEST_F(Components, BreaksAtTimeScaleTwoStayOnTheTable) {
  Time::setTimeScale(2.f);
  const TableLayout t = classicTable();
  auto j = Resources::loadJson("tables/layout00");
  const float halfDepth = 2 * kBallRadius;
  for (auto& c : t.cushions) {
    SceneObject& o = box(c.name, Vec3(c.center, 0), {c.size.x, c.size.y, 2 * halfDepth});
    o.transform().setRotation(Quat::axisAngle({0, 0, 1}, c.angleDeg * kDeg2Rad));
    o.setTag("bumper");
  }
  for (auto& p : t.pockets) {
    SceneObject& o = SceneObject::create(p.name);
    o.transform().setPosition(Vec3(p.center, 0));
    o.setTag("Pot");
    auto& c = o.addComponent<SphereCollider>();
    c.setRadius(p.radius);
    c.setTrigger(true);
  }
  const double limit = m2w(0.001);
  auto& counter = SceneObject::create("counter").addComponent<StepCounter>();
  app.frame();
  Potter::pots = 0;
  for (int variant = 0; variant < 8; ++variant) {
    std::vector<SceneObject*> balls;
    const auto& m = (*j)["markers"];
    const Vec2 start{(*j)["whiteBallPos"][0].get<float>(),
                     (*j)["whiteBallPos"][1].get<float>() + 0.04f * variant};
    balls.push_back(&ball("WhiteBall", start, 8));
    for (int i = 0; i < 15; ++i)
      balls.push_back(
          &ball(std::to_string(i + 1), {m[i][0].get<float>(), m[i][1].get<float>()}, 10));
    for (auto* b : balls) {
      b->addComponent<Potter>();
      body(*b).setMaxAngularVelocity(150);
      if (b != balls[0]) body(*b).sleep();
    }
    const float v = m2w(12);
    Rigidbody& cue = body(*balls[0]);
    const Vec3 dir =
        (balls[1]->transform().position() - balls[0]->transform().position()).normalized();
    cue.addForceAtPosition(dir * (v * cue.mass()), cue.position(), ForceMode::Impulse);
    const double e0 = 0.5 * cue.mass() * v * v;
    for (int frame = 0; frame < 400; ++frame) {
      const int stepsBefore = counter.steps;
      app.frame();
      ASSERT_EQ(counter.steps - stepsBefore, 2);
      double e = 0;
      for (std::size_t i = 0; i < balls.size(); ++i) {
        if (!balls[i]->activeSelf()) continue;
        Rigidbody& rb = body(*balls[i]);
        e += 0.5 * rb.mass() * rb.velocity().sqrLength() +
             0.5 * 0.4 * rb.mass() * kBallRadius * kBallRadius * rb.angularVelocity().sqrLength();
        const Vec2 d = rb.position().xy() - t.clothCenter;
        ASSERT_LE(std::fabs(d.x), t.clothSize.x / 2 + t.cushionDepth) << variant << " " << i;
        ASSERT_LE(std::fabs(d.y), t.clothSize.y / 2 + t.cushionDepth) << variant << " " << i;
        for (std::size_t k = i + 1; k < balls.size(); ++k) {
          if (!balls[k]->activeSelf()) continue;
          ASSERT_GE(Vec3::distance(rb.position(), body(*balls[k]).position()),
                    2 * kBallRadius - limit)
              << variant << " balls " << i << "," << k << " frame " << frame;
        }
      }
      ASSERT_LE(e, 1.005 * e0) << variant << " frame " << frame;
    }
    int moved = 0;
    for (int i = 0; i < 15; ++i) {
      const Vec2 spot{m[i][0].get<float>(), m[i][1].get<float>()};
      moved += !balls[i + 1]->activeSelf() ||
               (body(*balls[i + 1]).position().xy() - spot).length() > 0.5f;
    }
    EXPECT_GE(moved, 8) << "variant " << variant << ": the rack broke";
    for (auto* b : balls) destroy(*b);
    app.frame();
  }
  EXPECT_GT(Potter::pots, 0);
}

// Potted balls and their tray live in a world beside the table's: a ball put on the potted
// layer takes its motion there and meets the tray there (events as ever), the table's world
// no longer sizes its substeps for it, and it comes back with a table layer.
TEST_F(Components, PottedLayersLiveInAWorldOfTheirOwn) {
  PhysicsWorld& w = PhysicsWorld::current();
  ASSERT_EQ(w.separateLayers(), (1u << kLayerPottedBall) | (1u << kLayerTray));
  SceneObject& cue = ball("cue", {-3, 0}, kLayerCueBall);
  SceneObject& b = ball("potted", {0, 0}, kLayerObjectBall, false);
  body(b).setUseGravity(false);
  SceneObject& end = box("end", {3, 0, 0}, {1, 4, 1});
  end.setLayer(kLayerTray);
  body(cue).setVelocity({1, 0, 0});
  body(b).setVelocity({10, 0, 0});
  app.frame();
  EXPECT_EQ(&w.simOf(body(b)), &w.sim());
  EXPECT_GT(w.sim().lastStep().substeps, 1);  // sized for the fast ball
  b.setLayer(kLayerPottedBall);
  app.frame();
  EXPECT_EQ(&w.simOf(body(b)), &w.separateSim());
  EXPECT_EQ(w.sim().lastStep().substeps, 1);  // the slow cue ball alone
  EXPECT_NEAR(body(b).velocity().x, 10, 1e-3f);
  app.runFrames(30);
  EXPECT_EQ(ear(b).count("enter"), 1);
  EXPECT_EQ(ear(end).count("enter"), 1);
  EXPECT_LT(body(b).velocity().x, -5);  // off the end again
  b.setLayer(kLayerObjectBall);
  app.frame();
  EXPECT_EQ(&w.simOf(body(b)), &w.sim());
  EXPECT_LT(body(b).velocity().x, -5);
}

}  // namespace
}  // namespace p8
