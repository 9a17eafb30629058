// Layout rectangles: anchors, pivots and sizes inside a parent, the canvas's world scale, layout
// groups, and copies made by instantiate.
#include "ui_fixture.h"

namespace p8 {
namespace {

using Layout = UiScene;

TEST_F(Layout, AnchoredPositionIsKeptWhenTheParentResizes) {
  RectTransform& parent = createRect("Parent", root);
  parent.place({0.5f, 0.5f}, {400, 200});
  RectTransform& child = createRect("Child", &parent.object());
  child.place({1, 1}, {50, 50}, {-10, -10});  // upper-right corner, 10 px in
  EXPECT_EQ(child.transform().localPosition(), (Vec3{190, 90, 0}));

  parent.setSizeDelta({600, 300});
  EXPECT_EQ(child.anchoredPosition(), (Vec2{-10, -10}));
  EXPECT_EQ(child.transform().localPosition(), (Vec3{290, 140, 0}));

  // Moving the transform directly (a tween of the position) moves the anchored position.
  child.transform().setLocalPosition({280, 140, 0});
  EXPECT_EQ(child.anchoredPosition(), (Vec2{-20, -10}));

  // A new pivot keeps the anchored position: the rectangle moves around it.
  child.setPivot({0, 0});
  EXPECT_EQ(child.anchoredPosition(), (Vec2{-20, -10}));
  EXPECT_EQ(child.rect(), (Rect{0, 0, 50, 50}));
}

// What a child's anchor reference is made from changes without its own rectangle changing:
// its parent's rectangle appears or goes, or it moves to another parent. Each time the next
// look at it sees the new reference (a sync that kept the old one would leave it in place).
TEST_F(Layout, ChildFollowsWhenItsParentsRectangleComesGoesOrChanges) {
  // The parent's rectangle appears: 100 x 100 about its centre, so the upper-right anchor
  // moves from the parent's origin to (50, 50).
  SceneObject& plain = SceneObject::create("Plain", root);
  RectTransform& a = createRect("A", &plain);
  a.place({1, 1}, {20, 20}, {-10, -10});
  EXPECT_EQ(a.transform().localPosition(), (Vec3{-10, -10, 0}));
  rectOf(plain);
  EXPECT_EQ(a.anchoredPosition(), (Vec2{-10, -10}));
  EXPECT_EQ(a.transform().localPosition(), (Vec3{40, 40, 0}));

  // The parent's rectangle goes: the reference falls back to the parent's origin.
  RectTransform& parent = createRect("Parent", root);
  parent.place({0, 0}, {300, 100});
  RectTransform& b = createRect("B", &parent.object());
  b.place({1, 1}, {50, 50}, {-10, -10});
  EXPECT_EQ(b.transform().localPosition(), (Vec3{290, 90, 0}));
  destroy(static_cast<Component&>(parent));
  EXPECT_EQ(b.anchoredPosition(), (Vec2{-10, -10}));
  EXPECT_EQ(b.transform().localPosition(), (Vec3{-10, -10, 0}));

  // A new parent: the place stands and the anchored position is measured from there. A
  // grandparent's resize then reaches it through the parent's stretch.
  RectTransform& grand = createRect("Grand", root);
  grand.place({0, 0}, {200, 200});
  RectTransform& other = createRect("Other", &grand.object());
  other.stretch();
  RectTransform& c = createRect("C", &parent.object());
  c.place({1, 1}, {50, 50}, {-10, -10});
  c.transform().setParent(&other.transform(), false);
  EXPECT_EQ(c.anchoredPosition(), (Vec2{-110, -110}));
  grand.setSizeDelta({400, 300});
  EXPECT_EQ(c.anchoredPosition(), (Vec2{-110, -110}));
  EXPECT_EQ(c.transform().localPosition(), (Vec3{90, 40, 0}));
}

TEST_F(Layout, StretchedRectangleFollowsItsParentWithInsets) {
  RectTransform& parent = createRect("Parent", root);
  parent.place({0, 0}, {300, 100});
  RectTransform& child = createRect("Child", &parent.object());
  child.stretch(10, 20, 30, 40);
  EXPECT_EQ(child.size(), (Vec2{260, 40}));
  Vec3 c[4];
  child.getLocalCorners(c);
  // In the parent's space (pivot at its lower-left): x 10..270, y 20..60.
  const Vec3 lp = child.transform().localPosition();
  EXPECT_FLOAT_EQ(lp.x + c[0].x, 10);
  EXPECT_FLOAT_EQ(lp.y + c[0].y, 20);
  EXPECT_FLOAT_EQ(lp.x + c[2].x, 270);
  EXPECT_FLOAT_EQ(lp.y + c[2].y, 60);
  parent.setSizeDelta({500, 200});
  EXPECT_EQ(child.size(), (Vec2{460, 140}));
}

TEST_F(Layout, NewRectangleStartsOnItsAnchorWhateverTheParentPivot) {
  RectTransform& parent = createRect("Parent", root);
  parent.place({0, 0}, {300, 100});  // pivot at the lower-left corner
  RectTransform& child = createRect("Child", &parent.object());
  EXPECT_EQ(child.anchoredPosition(), (Vec2{0, 0}));
  EXPECT_EQ(child.transform().localPosition(), (Vec3{150, 50, 0}));  // the parent's centre
}

TEST_F(Layout, ScreenCanvasPutsWidgetsWhereTheCameraSeesThem) {
  frames();
  RectTransform& r = createRect("Widget", root);
  r.place({0.5f, 0.5f}, {72, 72}, {144, 0});  // 144 points right of the frame's centre
  Canvas::forceUpdateCanvases();
  const Vec3 world = r.transform().position();
  const Vec3 expected = camera->screenToWorldPoint({640 + 144, 360, 10});
  EXPECT_NEAR(world.x, expected.x, 1e-4f);
  EXPECT_NEAR(world.y, expected.y, 1e-4f);
  EXPECT_NEAR(world.x, 2.f, 1e-4f);  // 72 canvas pixels per world unit at size 5
  Vec3 c[4];
  r.getWorldCorners(c);
  EXPECT_NEAR(c[0].x, 1.5f, 1e-4f);
  EXPECT_NEAR(c[2].y, 0.5f, 1e-4f);

  // A camera that moves and zooms takes the canvas along.
  camera->transform().setPosition({3, 1, -10});
  camera->setOrthographicSize(10);
  Canvas::forceUpdateCanvases();
  EXPECT_NEAR(r.transform().position().x, 3 + 4.f, 1e-3f);
  EXPECT_NEAR(r.transform().position().y, 1.f, 1e-3f);
}

TEST_F(Layout, LayoutGroupLinesChildrenUpAndFitsItsContent) {
  RectTransform& row = createRect("Row", root);
  row.place({0, 1}, {0, 80});
  auto& g = row.object().addComponent<LayoutGroup>();
  g.axis = LayoutAxis::Horizontal;
  g.spacing = 10;
  g.paddingLeft = 5;
  g.paddingRight = 7;
  g.childAlignment = TextAnchor::MiddleLeft;
  g.fitContent = true;
  std::vector<RectTransform*> kids;
  for (int i = 0; i < 3; ++i) {
    kids.push_back(&createRect("Item", &row.object()));
    kids.back()->place({0.5f, 0.5f}, {100, 40 + 10.f * i});
  }
  kids[1]->object().setActive(false);  // inactive children take no room
  Canvas::forceUpdateCanvases();
  EXPECT_FLOAT_EQ(row.size().x, 5 + 100 + 10 + 100 + 7);
  // Left edges in the row's space (pivot at its upper-left).
  auto left = [&](RectTransform* k) { return k->transform().localPosition().x + k->rect().x; };
  EXPECT_FLOAT_EQ(left(kids[0]), 5);
  EXPECT_FLOAT_EQ(left(kids[2]), 115);
  EXPECT_FLOAT_EQ(kids[2]->transform().localPosition().y, -40);  // middle of the 80 px row
}

TEST_F(Layout, ImageKeepsTheSpriteAspectByItsPivot) {
  RectTransform& r = createRect("Icon", root);
  r.place({0.5f, 0.5f}, {100, 100});
  auto& img = r.object().addComponent<Image>();
  img.setSprite(Sprite::region(Texture::solid(), SDL_Rect{0, 0, 4, 2}));  // twice as wide as high
  EXPECT_EQ(img.drawnRect(), (Rect{-50, -50, 100, 100}));
  img.setPreserveAspect(true);
  EXPECT_EQ(img.drawnRect(), (Rect{-50, -25, 100, 50}));
  r.setPivot({0.5f, 0});  // the spare height goes above a bottom pivot
  EXPECT_EQ(img.drawnRect(), (Rect{-50, 0, 100, 50}));
}

TEST_F(Layout, CopiesKeepPlacementAndPointIntoTheirOwnTree) {
  Slider& original = ui::slider(root, "Volume", ui::palette::kGreen, {0.5f, 0.5f}, {200, 30});
  original.setValue(0.25f);
  SceneObject& copy = instantiate(original.object(), root);
  auto* s = copy.getComponent<Slider>();
  ASSERT_NE(s, nullptr);
  ASSERT_NE(s->fillRect(), nullptr);
  EXPECT_TRUE(s->fillRect()->object().transform().isChildOf(copy.transform()));
  s->setValue(0.75f);
  EXPECT_FLOAT_EQ(s->fillRect()->anchorMax().x, 0.75f);
  EXPECT_FLOAT_EQ(original.fillRect()->anchorMax().x, 0.25f);  // the original is untouched
  EXPECT_EQ(copy.getComponent<RectTransform>()->anchoredPosition(),
            original.getComponent<RectTransform>()->anchoredPosition());
}

}  // namespace
}  // namespace p8
