// The small scene components of the table and the screens, each on its own object in a
// headless app: the guide's ring, the flag's bob, the camera fit and the scrolling control.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/app.h"
#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/input.h"
#include "platform/line.h"
#include "platform/mesh.h"
#include "platform/physics.h"
#include "platform/sprite.h"
#include "platform/time.h"
#include "table/camera_adjust_size.h"
#include "table/circle_line_renderer.h"
#include "table/flag.h"
#include "table/offset_rotate.h"

namespace p8 {
namespace {

// Each test gets its own App, since the fixture is built anew per test. The app is declared in the
// fixture so that it exists before a test body creates its first object.
class Cosmetics : public ::testing::Test {
 protected:
  // The options are filled in a lambda called on the spot, because the app takes them at
  // construction. A time scale of 1 keeps game time equal to real time here.
  App app{[] {
    AppOptions o;
    o.mode = RunMode::Headless;
    o.timeScale = 1.f;
    return o;
  }()};
};

TEST_F(Cosmetics, RingHasTwentyOnePointsFromTwentyDegreesRound) {
  // Twenty segments give steps of 360 / 20 = 18 degrees, and the extra point repeats the first.
  // The unequal radii, 2 and 1, would expose swapped axes.
  const std::vector<Vec3> pts = CircleLineRenderer::ringPoints(20, 2, 1);
  ASSERT_EQ(pts.size(), 21u);
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const float a = (20.f + 18.f * static_cast<float>(i)) * kDeg2Rad;  // 20, 38, ..., 380
    EXPECT_NEAR(pts[i].x, 2 * std::sin(a), 1e-4f) << i;
    EXPECT_NEAR(pts[i].y, std::cos(a), 1e-4f) << i;
  }
  EXPECT_NEAR(pts.back().x, pts.front().x, 1e-4f) << "the last point closes the ring";
}

TEST_F(Cosmetics, RingTakesNineteenTwentiethsOfTheCueBallsRadius) {
  SceneObject& white = SceneObject::create("WhiteBall");
  auto& collider = white.addComponent<SphereCollider>();
  collider.setRadius(0.5f);
  SceneObject& marker = SceneObject::create("Circle");
  auto& line = marker.addComponent<LineDrawer>();
  auto& ring = marker.addComponent<CircleLineRenderer>();
  // Set before the first frame, by whose end the ring must be sized and drawn: 0.5 * 0.95 = 0.475.
  ring.cueBall = &collider;
  app.frame();
  EXPECT_FLOAT_EQ(ring.xradius, 0.475f);
  EXPECT_FLOAT_EQ(ring.yradius, 0.475f);
  EXPECT_EQ(line.positionCount(), 21);
  EXPECT_FALSE(line.useWorldSpace());
  EXPECT_NEAR(line.getPosition(0).y, 0.475f * std::cos(20 * kDeg2Rad), 1e-5f);
}

TEST_F(Cosmetics, FlagBobsAlongYOnly) {
  SceneObject& o = SceneObject::create("Flag");
  o.transform().setPosition({1, 2, 3});
  auto& flag = o.addComponent<Flag>();
  app.frame();  // start
  // Taken after the first frame, so movement during start does not count towards the expected sum.
  double y = o.transform().position().y;
  for (int i = 0; i < 30; ++i) {
    const float before = flag.runningTime;
    app.frame();
    const float dt = Time::deltaTime();
    // The sine takes the old running time plus one delta, while the running time itself advances
    // by five. From 0 with dt = 1/60, the sine sees 0.0167 and the field ends at 0.0833.
    y += 0.009 * std::sin(before + dt);
    EXPECT_NEAR(flag.runningTime, before + 5 * dt, 1e-5f);
  }
  EXPECT_NEAR(o.transform().position().y, y, 1e-4);
  EXPECT_FLOAT_EQ(o.transform().position().x, 1);
  EXPECT_FLOAT_EQ(o.transform().position().z, 3);
}

TEST_F(Cosmetics, CameraFitsTheBackgroundsHeight) {
  SceneObject& bg = SceneObject::create("Bg");
  auto& sprite = bg.addComponent<SpriteDrawer>(Sprite::load("white"));
  // Half this height is 1.53, so the expected size of 2 is larger than the plain half height.
  sprite.setSize({4, 3.06f});
  SceneObject& camObj = SceneObject::create("Main Camera");
  camObj.addComponent<Camera>();
  camObj.addComponent<CameraAdjustSize>().Bg = &sprite;
  app.frame();
  EXPECT_NEAR(camObj.getComponent<Camera>()->orthographicSize(), 2.f, 1e-4f);
}

TEST_F(Cosmetics, ScrollingControlFollowsTheFingerAndTicksWhileDragged) {
  SceneObject& camObj = SceneObject::create("Main Camera");
  camObj.setTag("MainCamera");
  camObj.transform().setPosition({0, 0, -10});
  Camera& cam = camObj.addComponent<Camera>();
  cam.setOrthographicSize(5);
  SceneObject& o = SceneObject::create("Scroll");
  auto& quad = o.addComponent<MeshDrawer>(MeshShape::Quad, Material::create(ShaderKind::Unlit));
  // Four units high about the origin, the box spans y from -2 to 2, so the drag from 0 to 1.5
  // stays on it.
  o.addComponent<BoxCollider>().setSize({2, 4, 1});
  auto& sound = o.addComponent<AudioSource>(AudioClip::silent("tick", 0.5f));
  o.addComponent<offsetRotate>();
  app.frame();
  // Projecting world points makes the drag 1.5 world units long whatever the screen's resolution.
  const Vec3 from = cam.worldToScreenPoint({0, 0, 0});
  const Vec3 to = cam.worldToScreenPoint({0, 1.5f, 0});
  Input::get().injectPointerDown(from.xy());
  app.frame();
  Input::get().injectPointerMove(to.xy());
  app.frame();
  // One full texture offset takes 15 world units of drag, so 1.5 units give 0.1.
  EXPECT_NEAR(quad.material().getTextureOffset("_MainTex").y, 1.5f / 15.f, 1e-3f);
  EXPECT_TRUE(sound.enabled());
  EXPECT_TRUE(sound.isPlaying());
  Input::get().injectPointerUp(to.xy());
  app.frame();
  // Release must disable the source itself, which is a stronger check than the clip having
  // stopped.
  EXPECT_FALSE(sound.enabled());
}

}  // namespace
}  // namespace p8
