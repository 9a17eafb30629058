// Off-screen pixel checks of the drawers: what lands where on the design frame, in which
// order, with which colour; the camera's mapping; screenshots.
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/app.h"
#include "platform/camera.h"
#include "platform/draw_tween.h"
#include "platform/line.h"
#include "platform/mesh.h"
#include "platform/particles.h"
#include "platform/render.h"
#include "platform/sprite.h"

namespace p8 {
namespace {

// Draws small scenes into an off-screen frame and reads single pixels back. A test of the Draw
// fixture places its objects, calls draw() to run one app frame and samples with pixel(), which
// turns a world point into a screen point by fixed arithmetic, so a wrong camera mapping cannot
// hide a wrong drawer. A change to the scene shows in the pixels only after another draw(). Tests
// outside the fixture use a headless app or none, and check tweens, particles and curves by their
// numbers.
const Color kBg{0, 0, 0, 1};

// An off-screen app with the game's camera: 50 screen points per unit, origin at the centre.
class Draw : public ::testing::Test {
 protected:
  void SetUp() override {
    AppOptions o;
    o.mode = RunMode::Offscreen;
    app_ = std::make_unique<App>(o);
    SceneObject& c = SceneObject::create("Main Camera");
    c.setTag("MainCamera");
    // The camera looks along +z, so objects at z 0 stand 10 units in front of it.
    c.transform().setPosition({0, 0, -10});
    cam_ = &c.addComponent<Camera>();
    // Half the frame's height in world units: 720 points over 14.4 units give the 50 points per
    // unit that at() relies on.
    cam_->setOrthographicSize(7.2f);
    cam_->setBackgroundColor(kBg);
  }
  void TearDown() override { app_.reset(); }

  // Screen point of a world point, by the design frame's numbers (not through the camera).
  static Vec2 at(float x, float y) { return {640 + x * 50, 360 + y * 50}; }
  // Right only while the camera keeps the position and size from SetUp(), since at() does not ask
  // it.
  Color pixel(float x, float y) { return RenderSystem::get().pixelAt(at(x, y)); }
  void draw() {
    app_->frame();
    // ASSERT returns from draw() alone; after a failure here the calling test still goes on.
    ASSERT_TRUE(RenderSystem::get().sdlRenderer());
  }

  // Returns the new drawer so that a test can change it between frames. The size multiplies a
  // square of one unit, and pos is its centre.
  SpriteDrawer& square(Color c, Vec3 pos, float size = 1.f, const char* layer = "Default",
                       int order = 0) {
    SceneObject& o = SceneObject::create("square");
    o.transform().setPosition(pos);
    o.transform().setLocalScale({size, size, 1});
    // A 4x4 white texture at 4 pixels per unit: one world unit before scaling.
    auto& s = o.addComponent<SpriteDrawer>(Sprite::region(Texture::solid(), {0, 0, 4, 4}, 4.f), c);
    s.setSortingLayerName(layer);
    s.setSortingOrder(order);
    return s;
  }

  std::unique_ptr<App> app_;
  // Points into the app's scene, so it is stale from app_.reset() until SetUp() runs again.
  Camera* cam_ = nullptr;
};

::testing::AssertionResult near(Color a, Color b, float tol = 0.03f) {
  // Alpha is left out of the comparison. The default tolerance of 0.03 is between 7 and 8 steps of
  // 255, room for the rounding of a blend.
  if (std::fabs(a.r - b.r) <= tol && std::fabs(a.g - b.g) <= tol && std::fabs(a.b - b.b) <= tol)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << a.r << ", " << a.g << ", " << a.b << ") want ("
                                       << b.r << ", " << b.g << ", " << b.b << ")";
}

TEST_F(Draw, SpriteShowsItsColourAtItsPlaceAndNowhereElse) {
  // Two units wide around (2, 1), so it covers x 1 to 3 and y 0 to 2.
  square({1, 0, 0, 1}, {2, 1, 0}, 2.f);
  square({0, 1, 0, 0.5f}, {-3, -2, 0});
  draw();
  EXPECT_TRUE(near(pixel(2, 1), {1, 0, 0, 1}));
  EXPECT_TRUE(near(pixel(2.9f, 1.9f), {1, 0, 0, 1}));  // inside the 2x2 square's corner
  EXPECT_TRUE(near(pixel(3.1f, 1), kBg));              // just outside
  EXPECT_TRUE(near(pixel(2, -0.1f), kBg));
  EXPECT_TRUE(near(pixel(-3, -2), {0, 0.5f, 0, 1}));  // half alpha over black
  EXPECT_TRUE(near(pixel(0, 0), kBg));
}

TEST_F(Draw, DisabledSpriteAndInactiveObjectDrawNothing) {
  SpriteDrawer& a = square({1, 1, 1, 1}, {1, 0, 0});
  SpriteDrawer& b = square({1, 1, 1, 1}, {-1, 0, 0});
  a.setEnabled(false);
  b.object().setActive(false);
  draw();
  EXPECT_TRUE(near(pixel(1, 0), kBg));
  EXPECT_TRUE(near(pixel(-1, 0), kBg));
  // Switching both back on proves that the dark pixels came from the switches and not from squares
  // that miss the sample points.
  a.setEnabled(true);
  b.object().setActive(true);
  draw();
  EXPECT_TRUE(near(pixel(1, 0), {1, 1, 1, 1}));
  EXPECT_TRUE(near(pixel(-1, 0), {1, 1, 1, 1}));
}

TEST_F(Draw, FlippedSpriteMirrorsItsRegion) {
  // Left half red, right half blue, in one 2x1 texture.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 2, 1, 32, SDL_PIXELFORMAT_ARGB8888);
  auto* px = static_cast<std::uint32_t*>(s->pixels);
  px[0] = 0xFFFF0000u;
  px[1] = 0xFF0000FFu;
  auto tex = Texture::fromSurface(s, "halves");
  SceneObject& o = SceneObject::create("flip");
  // Two pixels at 0.5 per unit make a sprite 4 units wide and 2 high, so x -1 and 1 are the
  // centres of its halves.
  auto& d = o.addComponent<SpriteDrawer>(Sprite::region(tex, {0, 0, 2, 1}, 0.5f));
  draw();
  EXPECT_TRUE(near(pixel(-1, 0), {1, 0, 0, 1}));
  EXPECT_TRUE(near(pixel(1, 0), {0, 0, 1, 1}));
  d.setFlipX(true);
  draw();
  EXPECT_TRUE(near(pixel(-1, 0), {0, 0, 1, 1}));
  EXPECT_TRUE(near(pixel(1, 0), {1, 0, 0, 1}));
}

// A sprite clipped to a window shows only what lies inside it, wherever the sprite stands
// (the power cue sliding out of its slot), and the clip is its own: a sprite drawn after it
// is whole.
TEST_F(Draw, ClippedSpriteShowsOnlyTheWindowsPart) {
  SpriteDrawer& s = square({1, 0, 0, 1}, {0, -1, 0}, 4.f);  // from y -3 to 1
  // The window is in world units and stays put when the sprite moves. After the move below, the
  // sprite's y 1 to 5 and the window's -2 to 2 share only 1 to 2.
  s.setClip(Bounds::fromMinMax({-1, -2, 0}, {1, 2, 0}));
  square({0, 1, 0, 1}, {4, -2.5f, 0});
  draw();
  EXPECT_TRUE(near(pixel(0, -1.8f), {1, 0, 0, 1}));
  EXPECT_TRUE(near(pixel(0.9f, 0.9f), {1, 0, 0, 1}));
  EXPECT_TRUE(near(pixel(0, -2.2f), kBg)) << "below the window";
  EXPECT_TRUE(near(pixel(1.2f, 0), kBg)) << "beside it";
  EXPECT_TRUE(near(pixel(4, -2.5f), {0, 1, 0, 1})) << "a later sprite outside the window";
  s.transform().setPosition({0, 3, 0});  // from y 1 to 5: only its foot is inside
  draw();
  EXPECT_TRUE(near(pixel(0, 1.5f), {1, 0, 0, 1}));
  EXPECT_TRUE(near(pixel(0, 2.3f), kBg));
  EXPECT_TRUE(near(pixel(0, 0.5f), kBg));
}

TEST_F(Draw, OverlappingSpritesFollowLayerThenOrderThenDepth) {
  struct Case {
    const char* name;
    const char* layerA;
    int orderA;
    float zA;
    const char* layerB;
    int orderB;
    float zB;
    bool aOnTop;
  };
  // The first four rows set a stronger key against a weaker one, and the last two leave depth
  // alone to decide. The camera is at z -10, so the smaller z is the nearer.
  const Case cases[] = {
      {"a later layer wins over a higher order", "tableLayer", 0, 0, "Default", 50, 0, true},
      {"Background is under Default", "Background", 9, 0, "Default", 0, 0, false},
      {"UI is over every world layer", "UI", 0, 5, "Foreground", 0, -5, true},
      {"a higher order wins in one layer", "Default", 2, 1, "Default", 1, -1, true},
      {"same order: the nearer one is drawn last", "Default", 0, -1, "Default", 0, 1, true},
      {"same order: the farther one is under", "Default", 0, 2, "Default", 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh app clears away the squares of the previous row, and SetUp() renews cam_ with it.
    app_.reset();
    SetUp();
    // A is created first in each row, so plain creation order would put B on top and fail the rows
    // where A should win.
    square({1, 0, 0, 1}, {0, 0, c.zA}, 1.f, c.layerA, c.orderA);
    square({0, 0, 1, 1}, {0, 0, c.zB}, 1.f, c.layerB, c.orderB);
    draw();
    EXPECT_TRUE(near(pixel(0, 0), c.aOnTop ? Color{1, 0, 0, 1} : Color{0, 0, 1, 1}));
  }
}

// All three squares lie within the frame sideways, so only their distance from the camera can hide
// them.
TEST_F(Draw, ObjectsOutsideTheClipPlanesAreNotDrawn) {
  square({1, 1, 1, 1}, {-2, 0, -9.9f});  // 0.1 in front of the camera, nearer than 0.3
  square({1, 1, 1, 1}, {2, 0, -9.5f});
  cam_->setFarClipPlane(100);
  square({1, 1, 1, 1}, {0, 2, 95});  // 105 away
  draw();
  EXPECT_TRUE(near(pixel(-2, 0), kBg));
  EXPECT_TRUE(near(pixel(2, 0), {1, 1, 1, 1}));
  EXPECT_TRUE(near(pixel(0, 2), kBg));
}

TEST_F(Draw, LineCoversTheSegmentBetweenItsPointsAtItsWidth) {
  SceneObject& o = SceneObject::create("line");
  auto& l = o.addComponent<LineDrawer>();
  l.setPosition(0, {-3, -1, 0});
  l.setPosition(1, {3, 2, 0});
  l.setWidth(0.4f);
  auto m = Material::create(ShaderKind::Sprite);
  m->color = {0, 1, 1, 1};
  l.setSharedMaterial(m);
  draw();
  EXPECT_TRUE(near(pixel(0, 0.5f), {0, 1, 1, 1}));    // the midpoint
  EXPECT_TRUE(near(pixel(-2, -0.5f), {0, 1, 1, 1}));  // a quarter along
  // The line rises 1 for 2 across, so this point is about 0.45 from it at a right angle, past the
  // half width of 0.2.
  EXPECT_TRUE(near(pixel(0, 1.0f), kBg));             // half a unit off the line
  EXPECT_TRUE(near(pixel(3.6f, 2.3f), kBg));          // beyond the end
  l.setEnabled(false);
  draw();
  EXPECT_TRUE(near(pixel(0, 0.5f), kBg));
}

// A line the colour of its ground: an outline shows its edges in a band beside it, keeps the
// line's own pixels in the line's colour, fades with the line, and an additive line gets none.
TEST_F(Draw, OutlineBandsShowALineOnAGroundOfItsOwnColour) {
  const Color ground{0.8f, 0.15f, 0.15f, 1};
  struct Case {
    const char* what;
    float outline;
    ShaderKind shader;
    bool banded;
  };
  const Case cases[] = {
      {"outlined", 0.2f, ShaderKind::Sprite, true},
      {"no outline", 0.f, ShaderKind::Sprite, false},
      {"additive", 0.2f, ShaderKind::Additive, false},
  };
  square(ground, {0, 0, 1}, 10.f, "Background");  // the cloth
  SceneObject& o = SceneObject::create("line");
  auto& l = o.addComponent<LineDrawer>();
  l.setPosition(0, {-4, 0, 0});
  l.setPosition(1, {4, 0, 0});
  l.setWidth(0.4f);  // edges 0.2 off the centre line, a band out to 0.4
  l.setStartColor({1, 1, 1, 1});
  l.setEndColor({1, 1, 1, 0});  // faded out at the right end
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto m = Material::create(c.shader);
    // Black adds nothing, so an additive line leaves the ground as it is and a band beside it
    // would be the only thing to show.
    m->color = c.shader == ShaderKind::Additive ? Color{0, 0, 0, 1} : ground;
    l.setSharedMaterial(m);
    l.setOutline({0, 0, 0, 1}, c.outline);
    draw();
    EXPECT_TRUE(near(pixel(-3.5f, 0), ground)) << "the line keeps its colour";
    // 0.3 is the middle of the band from 0.2 to 0.4. At x -3.5 the line's alpha is 1 - 0.5 / 8 =
    // 0.9375, so a black band leaves 0.0625 of the ground: 0.8 becomes 0.05 and 0.15 about 0.01.
    for (float y : {0.3f, -0.3f})
      EXPECT_TRUE(near(pixel(-3.5f, y), c.banded ? Color{0.05f, 0.01f, 0.01f, 1} : ground, 0.06f));
    EXPECT_TRUE(near(pixel(-3.5f, 0.5f), ground)) << "past the band";
    // Alpha here is 0.1 / 8, about 0.01, too little black to tell from the ground.
    EXPECT_TRUE(near(pixel(3.9f, 0.3f), ground, 0.06f)) << "the band fades with the line";
  }
}

TEST_F(Draw, LocalSpaceLineFollowsItsObject) {
  SceneObject& o = SceneObject::create("ring");
  o.transform().setPosition({2, 2, 0});
  auto& l = o.addComponent<LineDrawer>();
  l.setUseWorldSpace(false);
  l.setPositions({{-1, 0, 0}, {1, 0, 0}});
  l.setWidth(0.3f);
  draw();
  EXPECT_TRUE(near(pixel(2, 2), {1, 1, 1, 1}));
  // The middle of the line would fall here if its points were taken as world positions.
  EXPECT_TRUE(near(pixel(0, 0), kBg));
}

// A ball map whose north half (v < 0.5) is red and south half blue.
std::shared_ptr<Texture> twoHemispheres() {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_ARGB8888);
  auto* px = static_cast<std::uint32_t*>(s->pixels);
  // Rows are stepped by the surface's pitch in pixels, since SDL may pad a row beyond its 8
  // pixels.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) px[y * (s->pitch / 4) + x] = y < 4 ? 0xFFFF0000u : 0xFF0000FFu;
  return Texture::fromSurface(s, "hemispheres");
}

TEST_F(Draw, SphereCoversItsDiscAndItsTextureTurnsWithTheBall) {
  SceneObject& ball = SceneObject::create("ball");
  ball.transform().setPosition({1, -1, 0});
  ball.transform().setLocalScale({2, 2, 2});  // radius 1
  auto m = Material::create(ShaderKind::Unlit);
  m->mainTexture = twoHemispheres();
  ball.addComponent<MeshDrawer>(MeshShape::Sphere, m);
  draw();
  // Unturned, the camera looks at the south pole (local -z faces it): blue.
  EXPECT_TRUE(near(pixel(1, -1), {0, 0, 1, 1}));
  // This point is 0.92 from the centre, still inside the disc of radius 1; the two after it are
  // 1.1 away.
  EXPECT_TRUE(near(pixel(1.7f, -1.6f), {0, 0, 1, 1}));
  EXPECT_TRUE(near(pixel(2.1f, -1), kBg));
  EXPECT_TRUE(near(pixel(1, 0.1f), kBg));
  // Half a turn about x brings the north pole round to the camera.
  ball.transform().setRotation(Quat::axisAngle({1, 0, 0}, kPi));
  draw();
  EXPECT_TRUE(near(pixel(1, -1), {1, 0, 0, 1}));
  // A quarter turn shows both hemispheres side by side, split through the centre.
  ball.transform().setRotation(Quat::axisAngle({1, 0, 0}, kPi / 2));
  draw();
  const Color up = pixel(1, -0.5f), down = pixel(1, -1.5f);
  // Checks only that the halves differ, not which of them the quarter turn puts on top.
  EXPECT_NE(up.r > 0.5f, down.r > 0.5f);
}

TEST_F(Draw, LitSphereIsBrightestTowardsTheLightAndKeepsItsEdgeRound) {
  SceneObject& ball = SceneObject::create("ball");
  ball.transform().setLocalScale({4, 4, 4});  // radius 2
  auto m = Material::create(ShaderKind::Lit);
  // An even grey leaves the shading as the one source of difference between the two samples.
  m->mainTexture = Texture::solid({0.8f, 0.8f, 0.8f, 1});
  m->setFloat("_Gloss", 0.f);
  ball.addComponent<MeshDrawer>(MeshShape::Sphere, m);
  draw();
  // Upper left against lower right, with the light expected from the upper left. The second point
  // is 1.84 from the centre, still on the ball of radius 2.
  const Color lit = pixel(-0.7f, 0.7f), shade = pixel(1.3f, -1.3f);
  EXPECT_GT(lit.r, shade.r + 0.15f);
  // Points just inside the rim all round are drawn; just outside, none.
  for (int k = 0; k < 16; ++k) {
    // Steps of 22.5 degrees. At 50 points a unit, radii 1.9 and 2.1 are 5 points inside and
    // outside the rim.
    const float a = 2 * kPi * float(k) / 16;
    EXPECT_GT(pixel(1.9f * std::cos(a), 1.9f * std::sin(a)).r, 0.05f) << k;
    EXPECT_TRUE(near(pixel(2.1f * std::cos(a), 2.1f * std::sin(a)), kBg)) << k;
  }
}

TEST_F(Draw, QuadRepeatsItsTextureWithOffset) {
  SceneObject& q = SceneObject::create("quad");
  q.transform().setLocalScale({4, 2, 1});
  auto m = Material::create(ShaderKind::Unlit);
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 2, 1, 32, SDL_PIXELFORMAT_ARGB8888);
  auto* px = static_cast<std::uint32_t*>(s->pixels);
  px[0] = 0xFFFF0000u;
  px[1] = 0xFF00FF00u;
  m->mainTexture = Texture::fromSurface(s, "redgreen");
  // Each repeat covers 2 of the quad's 4 units, so each colour is a stripe one unit wide: red,
  // green, red, green from the left.
  m->mainTextureScale = {2, 1};  // two repeats across
  q.addComponent<MeshDrawer>(MeshShape::Quad, m);
  draw();
  EXPECT_TRUE(near(pixel(-1.5f, 0), {1, 0, 0, 1}));
  EXPECT_TRUE(near(pixel(-0.5f, 0), {0, 1, 0, 1}));
  EXPECT_TRUE(near(pixel(0.5f, 0), {1, 0, 0, 1}));
  EXPECT_TRUE(near(pixel(1.5f, 0), {0, 1, 0, 1}));
  m->mainTextureOffset = {0.5f, 0};  // half a repeat along: the colours swap
  draw();
  EXPECT_TRUE(near(pixel(-1.5f, 0), {0, 1, 0, 1}));
  EXPECT_TRUE(near(pixel(0.5f, 0), {0, 1, 0, 1}));
}

TEST_F(Draw, MissingTextureDrawsAMagentaPlaceholder) {
  // A failed load still gives a sprite with a texture. Its 64 pixels at 64 per unit make one unit,
  // so (-0.4, 0.4) lies near its top left corner.
  auto sprite = Sprite::load("no/such/texture", 64.f);
  ASSERT_TRUE(sprite->texture);
  EXPECT_TRUE(sprite->texture->isPlaceholder());
  EXPECT_EQ(sprite->texture->width(), 64);
  SceneObject& o = SceneObject::create("missing");
  o.addComponent<SpriteDrawer>(sprite);
  draw();
  const Color c = pixel(-0.4f, 0.4f);  // top-left checker square
  EXPECT_TRUE(c.r > 0.9f && c.b > 0.9f && c.g < 0.1f) << c.r << " " << c.g << " " << c.b;
  EXPECT_EQ(Texture::load("no/such/texture"), sprite->texture) << "loaded once, cached";
}

TEST_F(Draw, ShineBandBrightensWhereTheShineLocationPutsIt) {
  SpriteDrawer& s = square({0.4f, 0.4f, 0.4f, 1}, {0, 0, 0}, 6.f);
  Material& m = s.material();
  m.shader = ShaderKind::Shine;
  // At -1 the band is off the sampled middle, which gives the base brightness for the comparisons
  // that follow.
  m.setFloat("_ShineLocation", -1.f);
  draw();
  const float plain = pixel(0, 0).r;
  m.setFloat("_ShineLocation", 0.5f);
  draw();
  EXPECT_GT(pixel(0, 0).r, plain + 0.15f) << "the band crosses the middle at 0.5";
  EXPECT_NEAR(pixel(-2.8f, 0).r, plain, 0.03f) << "and leaves the left edge alone";
  m.setFloat("_ShineLocation", 1.f);
  draw();
  EXPECT_NEAR(pixel(0, 0).r, plain, 0.03f) << "at 1 the band has passed";
}

TEST_F(Draw, PulseMaterialFollowsTheGlobalUnscaledTime) {
  SpriteDrawer& s = square({1, 1, 1, 1}, {0, 0, 0}, 2.f);
  Material& m = s.material();
  m.shader = ShaderKind::Pulse;
  m.setFloat("_PulseSpeed", 1.f);
  m.setFloat("_PulseMin", 0.f);
  // With speed 1 the wave follows sin(2 pi * time): 0.25 gives 1 and 0.75 gives -1, and a
  // _PulseMin of 0 lets the trough go fully clear.
  Shader::setGlobalFloat("UnscaledTime", 0.25f);  // sin peak: full alpha
  draw();
  EXPECT_GT(pixel(0, 0).r, 0.95f);
  Shader::setGlobalFloat("UnscaledTime", 0.75f);  // trough: clear
  draw();
  EXPECT_LT(pixel(0, 0).r, 0.05f);
}

TEST_F(Draw, CameraMapsScreenAndWorldBothWays) {
  struct Case {
    Vec3 camPos;
    float size;
    Vec2 screen;
    Vec3 world;  // at 10 units in front of the camera
  };
  // Screen points count from the bottom left. At size 7.2 a unit is 50 points, so the corners are
  // 640 / 50 = 12.8 and 360 / 50 = 7.2 from the centre.
  const Case cases[] = {
      {{0, 0, -10}, 7.2f, {640, 360}, {0, 0, 0}},
      {{0, 0, -10}, 7.2f, {0, 0}, {-12.8f, -7.2f, 0}},
      {{0, 0, -10}, 7.2f, {1280, 720}, {12.8f, 7.2f, 0}},
      {{3, -1, -12}, 3.6f, {640 + 100, 360 - 50}, {3 + 1, -1 - 0.5f, -2}},  // 100 points a unit
  };
  for (const Case& c : cases) {
    cam_->transform().setPosition(c.camPos);
    cam_->setOrthographicSize(c.size);
    const Vec3 w = cam_->screenToWorldPoint({c.screen.x, c.screen.y, 10});
    EXPECT_NEAR(w.x, c.world.x, 1e-3f);
    EXPECT_NEAR(w.y, c.world.y, 1e-3f);
    EXPECT_NEAR(w.z, c.world.z, 1e-3f);
    // The way back has to give the same screen point, with the distance from the camera in z.
    const Vec3 s = cam_->worldToScreenPoint(c.world);
    EXPECT_NEAR(s.x, c.screen.x, 1e-2f);
    EXPECT_NEAR(s.y, c.screen.y, 1e-2f);
    EXPECT_NEAR(s.z, 10, 1e-3f);
    const Ray r = cam_->screenPointToRay(c.screen);
    // The ray starts on the near plane, not at the camera itself. The view is orthographic, so its
    // origin already has the x of the world point and it runs straight along z.
    EXPECT_NEAR(r.origin.z, c.camPos.z + cam_->nearClipPlane(), 1e-4f);
    EXPECT_NEAR(r.origin.x, c.world.x, 1e-3f);
    EXPECT_NEAR(r.direction.z, 1, 1e-6f);
  }
  EXPECT_NEAR(cam_->aspect(), 16.f / 9.f, 1e-6f);
}

TEST(CameraShake, MovesTheCameraAndReturnsItHome) {
  App app;  // headless: the virtual clock gives the tween its time
  SceneObject& c = SceneObject::create("cam");
  c.transform().setPosition({0, 0, -10});
  Camera& cam = c.addComponent<Camera>();
  cam.shake(0.5f, {1, 1, 0});
  float moved = 0;
  // Ten frames end before the 0.5 s shake does, so the largest distance is taken while it still
  // runs.
  for (int i = 0; i < 10; ++i) {
    app.frame();
    moved = std::max(moved, (cam.transform().position() - Vec3{0, 0, -10}).length());
  }
  EXPECT_GT(moved, 0.05f);
  // Runs until the shake's tween is gone; the cap keeps a tween that never ends from hanging the
  // test.
  for (int i = 0; i < 120 && app.tweens().count() > 0; ++i) app.frame();
  EXPECT_NEAR((cam.transform().position() - Vec3{0, 0, -10}).length(), 0, 1e-4f);
}

TEST_F(Draw, ScreenshotSavesTheFrameAsPng) {
  square({1, 0.5f, 0, 1}, {0, 0, 0}, 4.f);
  const auto path = std::filesystem::temp_directory_path() /
                    ("p8_draw_shot_" + std::to_string(::getpid()) + ".png");
  // A file left by an earlier run could otherwise pass for the new screenshot.
  std::filesystem::remove(path);
  // Asked for ahead of the frame it is to save: draw() has to run before the file is read.
  ASSERT_TRUE(RenderSystem::get().captureScreenshot(path.string()));
  draw();
  SDL_Surface* img = IMG_Load(path.string().c_str());
  ASSERT_NE(img, nullptr) << IMG_GetError();
  EXPECT_EQ(img->w, 1280);
  EXPECT_EQ(img->h, 720);
  // A PNG can load in another pixel layout; converting to ARGB8888 fixes where the shifts below
  // find each channel.
  SDL_Surface* rgb = SDL_ConvertSurfaceFormat(img, SDL_PIXELFORMAT_ARGB8888, 0);
  // Row 360, column 640 is the centre of the frame, inside the orange square.
  const auto v = static_cast<std::uint32_t*>(rgb->pixels)[360 * (rgb->pitch / 4) + 640];
  EXPECT_EQ((v >> 16) & 0xFF, 255u);
  // 0.5 of 255 is 127.5, so rounding either way stays within the tolerance.
  EXPECT_NEAR(double((v >> 8) & 0xFF), 128, 2);
  SDL_FreeSurface(rgb);
  SDL_FreeSurface(img);
  std::filesystem::remove(path);
}

TEST(DrawHeadless, HeadlessRunDrawsNothingUntilAScreenshotIsAsked) {
  App app;  // headless
  SceneObject& c = SceneObject::create("cam");
  c.transform().setPosition({0, 0, -10});
  c.addComponent<Camera>().setOrthographicSize(7.2f);
  SceneObject& o = SceneObject::create("s");
  o.addComponent<SpriteDrawer>(Sprite::region(Texture::solid({0, 1, 0, 1}), {0, 0, 4, 4}, 4.f));
  app.runFrames(3);
  // Three frames with a camera and a sprite in the scene have made no SDL renderer; renderToFile()
  // below draws the picture on demand.
  EXPECT_EQ(RenderSystem::get().sdlRenderer(), nullptr);
  const auto path = std::filesystem::temp_directory_path() /
                    ("p8_headless_shot_" + std::to_string(::getpid()) + ".png");
  std::filesystem::remove(path);
  ASSERT_TRUE(RenderSystem::get().renderToFile(path.string()));
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_GT(RenderSystem::get().pixelAt({640, 360}).g, 0.95f);
  std::filesystem::remove(path);
}

TEST(DrawTweens, FadeColourAndMaterialFloatReachTheirEndsAndDieWithTheirTargets) {
  App app;  // headless: one virtual 1/60 s a frame at time scale 2
  SceneObject& o = SceneObject::create("s");
  auto& s = o.addComponent<SpriteDrawer>(Sprite::region(Texture::solid(), {0, 0, 4, 4}, 4.f));
  tween::fade(s, 0.f, 0.5f).setEase(Ease::Linear);
  Material& m = s.material();
  tween::materialFloat(m, "_ShineLocation", 1.f, 1.f).setEase(Ease::Linear);
  app.runFrames(8);  // 0.2667 s of game time
  // 8 / 60 * 2 = 0.2667 s, so the half-second fade stands at 1 - 0.5333 = 0.4667 and the
  // one-second float at 0.2667.
  EXPECT_NEAR(s.alpha(), 1 - 0.2667f / 0.5f, 1e-3f);
  EXPECT_NEAR(m.getFloat("_ShineLocation"), 0.2667f, 1e-3f);
  app.runFrames(8);
  // 16 frames are 0.533 s, past the end of the fade, so alpha is exactly 0.
  EXPECT_EQ(s.alpha(), 0.f);
  tween::color(s, {1, 0, 0, 1}, 0.2f);
  app.runFrames(10);
  EXPECT_EQ(s.color(), (Color{1, 0, 0, 1}));
  // A tween on a destroyed drawer's material stops without touching freed memory.
  tween::materialFloat(m, "_ShineLocation", 0.f, 5.f);
  // After 26 frames, 0.867 s, the earlier one-second tween on this float has not run out either,
  // so the count of 0 covers it too. The reference m must not be used from here on.
  destroy(o);
  app.runFrames(3);
  EXPECT_EQ(app.tweens().count(), 0u);
}

TEST(Particles, BurstLivesItsLifetimeThenTheEffectEnds) {
  App app;
  SceneObject& o = SceneObject::create("fx");
  ParticleSettings s;
  s.playOnAwake = false;
  s.duration = 0.5f;
  // 30 particles at the start, then 10 at 0.2 s and 10 more 0.1 s later.
  s.bursts = {{0.f, 30}, {0.2f, 10, 2, 0.1f}};
  s.startLifetime = {1.f};
  auto& ps = o.addComponent<ParticleSystem>(s);
  EXPECT_FALSE(ps.isPlaying());
  ps.play();
  ps.simulate(0.01f);
  EXPECT_EQ(ps.particleCount(), 30);
  ps.simulate(0.3f);  // t = 0.31: the second burst and its first repeat
  EXPECT_EQ(ps.particleCount(), 50);
  ps.simulate(0.8f);  // the first 30 are 1.11 s old
  EXPECT_EQ(ps.particleCount(), 20);
  // The duration of 0.5 s is over, yet the system counts as playing while particles live. The last
  // 20, born at about 0.2 and 0.3 s, are gone by 1.61 s.
  EXPECT_TRUE(ps.isPlaying());
  ps.simulate(0.5f);
  EXPECT_EQ(ps.particleCount(), 0);
  EXPECT_FALSE(ps.isPlaying());
}

TEST(Particles, StreamEmitsAtItsRateAndStopKeepsTheLivingOnes) {
  App app;
  SceneObject& o = SceneObject::create("fx");
  ParticleSettings s;
  s.loop = true;
  s.duration = 1.f;
  s.rateOverTime = 20.f;
  s.startLifetime = {10.f};
  auto& ps = o.addComponent<ParticleSystem>(s);  // plays on awake
  // 100 steps of 0.02 s are 2 s, two rounds of the loop. At 20 a second that makes 40 particles,
  // none of them near the lifetime of 10 s.
  for (int i = 0; i < 100; ++i) ps.simulate(0.02f);
  EXPECT_NEAR(ps.particleCount(), 40, 1);
  ps.stop();
  EXPECT_FALSE(ps.isPlaying());
  ps.simulate(0.5f);
  // Had emission gone on, the half second would have added 10.
  EXPECT_NEAR(ps.particleCount(), 40, 1);
  ps.stop(true);
  EXPECT_EQ(ps.particleCount(), 0);
}

TEST(GradientAndCurve, InterpolateBetweenKeysAndHoldAtTheEnds) {
  Gradient g{{{0.f, {1, 0, 0, 1}}, {1.f, {0, 0, 1, 0}}}};
  EXPECT_NEAR(g.evaluate(0.5f).r, 0.5f, 1e-6f);
  EXPECT_NEAR(g.evaluate(0.5f).a, 0.5f, 1e-6f);
  EXPECT_EQ(g.evaluate(-1.f), (Color{1, 0, 0, 1}));
  Curve c{{{0.2f, 2.f}, {0.6f, 0.f}}};
  // Before its first key the curve holds 2. At 0.4, halfway from 0.2 to 0.6, it is midway between
  // 2 and 0.
  EXPECT_FLOAT_EQ(c.evaluate(0.f), 2.f);
  EXPECT_FLOAT_EQ(c.evaluate(0.4f), 1.f);
  EXPECT_FLOAT_EQ(c.evaluate(1.f), 0.f);
  // A curve without keys gives 1, not 0.
  EXPECT_FLOAT_EQ(Curve{}.evaluate(0.3f), 1.f);
}

}  // namespace
}  // namespace p8
