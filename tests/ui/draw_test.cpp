// What the canvas draws, read back from an off-screen frame: colours in place, fills, text,
// canvas-group alpha, clipping, sorting and nine-slice corners.
#include "ui_fixture.h"

namespace p8 {
namespace {

using Drawing = UiPixels;

// The anchor {0.5, 0.5} makes `at` the offset of the box's centre from the parent's centre, so a
// box needs a parent that has a rectangle. The tests below derive their sample pixels from this.
Image& box(SceneObject* parent, Vec2 at, Vec2 size, Color c) {
  RectTransform& r = createRect("Box", parent);
  r.place({0.5f, 0.5f}, size, at);
  auto& img = r.object().addComponent<Image>();
  img.setColor(c);
  return img;
}

TEST_F(Drawing, ImageShowsItsColourAtItsPlace) {
  // The root's centre falls on pixel (640, 360) and y grows upwards, so the offset (-300, 100)
  // puts the box's centre at (340, 460).
  box(root, {-300, 100}, {100, 100}, {1, 0, 0, 1});
  frames();
  EXPECT_TRUE(colorNear(pixel({340, 460}), {1, 0, 0, 1}));
  // Half the width is 50, so 60 to the right is 10 pixels past the edge.
  EXPECT_TRUE(colorNear(pixel({340 + 60, 460}), kBackground));
  EXPECT_TRUE(colorNear(pixel({640, 360}), kBackground));
}

TEST_F(Drawing, FillsCoverTheirShare) {
  Image& bar = box(root, {0, 200}, {400, 60}, {0, 1, 0, 1});
  bar.setType(ImageType::Filled);
  bar.setFillMethod(FillMethod::Horizontal);
  // The bar spans x 440 to 840, so half of it ends at 640. The samples 5 pixels either side pin
  // that edge down.
  bar.setFillAmount(0.5f);
  // A radial quarter from the top, clockwise: the upper-right quadrant.
  Image& dial = box(root, {0, -100}, {200, 200}, {0, 0, 1, 1});
  dial.setType(ImageType::Filled);
  dial.setFillMethod(FillMethod::Radial360);
  dial.setFillOrigin(2);
  dial.setFillAmount(0.25f);
  frames();
  EXPECT_TRUE(colorNear(pixel({640 - 100, 560}), {0, 1, 0, 1}));
  EXPECT_TRUE(colorNear(pixel({640 - 5, 560}), {0, 1, 0, 1}));
  EXPECT_TRUE(colorNear(pixel({640 + 5, 560}), kBackground));
  EXPECT_TRUE(colorNear(pixel({640 + 100, 560}), kBackground));

  // The dial's centre: 360 - 100 = 260.
  const Vec2 c{640, 260};
  EXPECT_TRUE(colorNear(pixel(c + Vec2{50, 50}), {0, 0, 1, 1}));
  // About 84 degrees clockwise from the top, just short of where the quarter sweep ends.
  EXPECT_TRUE(colorNear(pixel(c + Vec2{90, 10}), {0, 0, 1, 1}));
  for (Vec2 d : {Vec2{-50, 50}, Vec2{-50, -50}, Vec2{50, -50}})
    EXPECT_TRUE(colorNear(pixel(c + d), kBackground)) << d.x << "," << d.y;

  // Three quarters is 270 degrees clockwise, which takes in the lower-left quadrant and leaves the
  // upper-left one empty.
  dial.setFillAmount(0.75f);
  frames();
  EXPECT_TRUE(colorNear(pixel(c + Vec2{-50, -50}), {0, 0, 1, 1}));
  EXPECT_TRUE(colorNear(pixel(c + Vec2{-50, 50}), kBackground));
}

TEST_F(Drawing, TextIsDrawnInsideItsRectangleWithItsAlignment) {
  RectTransform& r = createRect("Label", root);
  r.place({0.5f, 0.5f}, {600, 80});
  Text& t = r.object().addComponent<Text>();
  t.setText("Pocket Eight");
  t.setFontSize(48);
  t.setColor({1, 1, 0, 1});
  t.setAlignment(TextAnchor::MiddleLeft);
  frames();
  std::vector<std::uint32_t> px;
  int w = 0, h = 0;
  // Renders again first, so that a change of alignment made since the last call is in the pixels
  // it reads. The mean x of the ink then stands for where the text sits.
  auto scan = [&](float& meanX) {
    frames();
    EXPECT_TRUE(RenderSystem::get().readPixels(px, w, h));
    int inside = 0, outside = 0;
    double sumX = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const std::uint32_t v = px[std::size_t(y) * std::size_t(w) + std::size_t(x)];  // ARGB
        if (((v >> 16) & 0xFF) < 128 || ((v >> 8) & 0xFF) < 128) continue;  // yellow ink only
        // 600 x 80 about (640, 360), edges included.
        const bool in = x >= 340 && x <= 940 && y >= 320 && y <= 400;
        (in ? inside : outside) += 1;
        if (in) sumX += x;
      }
    meanX = inside ? float(sumX / inside) : 0;
    // A blank frame would pass the check for stray ink, so a minimum of ink is asked for too.
    EXPECT_GT(inside, 400);
    EXPECT_EQ(outside, 0);
  };
  float left = 0, right = 0;
  scan(left);
  t.setAlignment(TextAnchor::MiddleRight);
  scan(right);
  EXPECT_LT(left, 640);
  EXPECT_GT(right, 640);
  // Text of width w has its middle near 340 + w/2 or 940 - w/2, a shift of 600 - w; this holds
  // while the text is narrower than 450.
  EXPECT_GT(right - left, 150);
}

TEST_F(Drawing, CanvasGroupAlphaDimsWhatIsBelowIt) {
  SceneObject& outer = createRect("Outer", root).object();
  outer.addComponent<CanvasGroup>().setAlpha(0.5f);
  SceneObject& inner = createRect("Inner", &outer).object();
  inner.addComponent<CanvasGroup>().setAlpha(0.5f);
  box(&inner, {0, 0}, {100, 100}, {1, 1, 1, 1});
  frames();
  // The alphas multiply, 0.5 * 0.5 = 0.25; one group alone would give 0.5.
  EXPECT_TRUE(colorNear(pixel({640, 360}), {0.25f, 0.25f, 0.25f, 1}));
}

TEST_F(Drawing, MaskClipsAndHigherCanvasesDrawOnTop) {
  RectTransform& view = createRect("View", root);
  view.place({0.5f, 0.5f}, {200, 200});
  view.object().addComponent<RectMask2D>();
  box(&view.object(), {150, 0}, {300, 100}, {1, 0, 0, 1});  // runs 100 points out of the view
  Canvas& top = SceneObject::create("Top").addComponent<Canvas>();
  top.setSortingOrder(1);
  box(&top.object(), {-300, 0}, {100, 100}, {0, 1, 0, 1});
  box(root, {-300, 0}, {100, 100}, {1, 0, 0, 1});  // below, although created later
  frames();
  // The red box covers x 640 to 940 but the view ends at 740, so 720 shows it and 760 is clipped.
  EXPECT_TRUE(colorNear(pixel({640 + 80, 360}), {1, 0, 0, 1}));
  EXPECT_TRUE(colorNear(pixel({640 + 120, 360}), kBackground));
  EXPECT_TRUE(colorNear(pixel({340, 360}), {0, 1, 0, 1}));
}

TEST_F(Drawing, SlicedPanelKeepsRoundCornersAtAnySize) {
  Image& panel = box(root, {0, 0}, {600, 300}, {1, 1, 1, 1});
  panel.setSprite("ui/Panel");
  panel.setType(ImageType::Sliced);
  frames();
  EXPECT_TRUE(colorNear(pixel({640, 360}), {1, 1, 1, 1}));
  // The panel's lower-left corner is at (340, 210).
  EXPECT_TRUE(colorNear(pixel({340 + 1, 210 + 1}), kBackground));    // outside the rounded corner
  EXPECT_TRUE(colorNear(pixel({340 + 30, 210 + 2}), {1, 1, 1, 1}));  // along the edge: full
}

TEST_F(Drawing, WorldCanvasSitsInTheWorldAtAHundredPixelsPerUnit) {
  Canvas& world = SceneObject::create("Sign").addComponent<Canvas>();
  world.setMode(CanvasMode::World);
  world.transform().setPosition({2, -1, 0});
  world.transform().setLocalScale(Vec3::one() / kWorldCanvasPixelsPerUnit);
  // 200 canvas pixels are two world units, 144 points on screen, so the canvas reaches 72 points
  // either side of its centre.
  world.rectTransform().setSizeDelta({200, 200});
  box(&world.object(), {0, 0}, {100, 100}, {1, 0, 1, 1});  // one world unit across
  frames();
  const Vec2 at = camera->worldToScreenPoint({2, -1, 0}).xy();  // 72 points per unit here
  EXPECT_TRUE(colorNear(pixel(at), {1, 0, 1, 1}));
  // The box is 72 points wide, so its edge is 36 from the centre: 33 is inside, 39 outside.
  EXPECT_TRUE(colorNear(pixel(at + Vec2{33, 33}), {1, 0, 1, 1}));
  EXPECT_TRUE(colorNear(pixel(at + Vec2{39, 0}), kBackground));
  // And the pointer finds it there.
  EXPECT_NE(EventSystem::get().raycast(at + Vec2{30, -30}), nullptr);
  // Past the box but still within the canvas's own rectangle: the bare canvas must not catch the
  // pointer.
  EXPECT_EQ(EventSystem::get().raycast(at + Vec2{40, 0}), nullptr);
}

}  // namespace
}  // namespace p8
