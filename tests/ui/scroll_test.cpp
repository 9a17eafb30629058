// Scroll views: normalised positions, centring on an item (UIExtensions), dragging with
// elasticity and inertia, and a button inside the content.
#include <cmath>

#include "shell/ui_extensions.h"
#include "ui_fixture.h"

namespace p8 {
namespace {

// A 400 x 100 view over a strip of ten 200-wide items (2000 wide, 1600 of it hidden).
class Scrolling : public UiScene {
 protected:
  Scrolling() {
    RectTransform& r = createRect("Map", root);
    r.place({0.5f, 0.5f}, {400, 100});
    view = &r.object().addComponent<ScrollRect>();
    RectTransform& vp = createRect("Viewport", &r.object());
    vp.stretch();
    vp.object().addComponent<RectMask2D>();
    vp.object().addComponent<Image>().setColor({1, 1, 1, 0});
    content = &createRect("Content", &vp.object());
    content->setAnchors({0, 0}, {0, 1});
    content->setPivot({0, 0.5f});
    content->setSizeDelta({2000, 0});
    content->setAnchoredPosition({0, 0});
    for (int k = 0; k < 10; ++k) {
      RectTransform& item = createRect("Item" + std::to_string(k), &content->object());
      item.setAnchors({0, 0.5f}, {0, 0.5f});
      item.setPivot({0, 0.5f});
      item.setSizeDelta({200, 80});
      item.setAnchoredPosition({200.f * k, 0});
      items.push_back(&item);
    }
    view->setViewport(&vp);
    view->setContent(content);
    view->vertical = false;
  }
  // Where an item's centre sits in the view, relative to the view's centre.
  float itemOffset(int k) {
    Vec3 c[4];
    items[k]->getWorldCorners(c);
    const Mat4 m = uiWorldToLocal(view->viewRect().transform());
    return (m.multiplyPoint(c[0]).x + m.multiplyPoint(c[2]).x) * 0.5f;
  }
  ScrollRect* view = nullptr;
  RectTransform* content = nullptr;
  std::vector<RectTransform*> items;
};

TEST_F(Scrolling, NormalisedPositionMapsTheHiddenLength) {
  EXPECT_FLOAT_EQ(view->horizontalNormalizedPosition(), 0);
  view->setHorizontalNormalizedPosition(1);
  EXPECT_FLOAT_EQ(content->anchoredPosition().x, -1600);
  view->setHorizontalNormalizedPosition(0.25f);
  EXPECT_FLOAT_EQ(content->anchoredPosition().x, -400);
  EXPECT_FLOAT_EQ(view->horizontalNormalizedPosition(), 0.25f);
}

TEST_F(Scrolling, ScrollToCenterCentresClampsAndLeavesCentredItemsAlone) {
  struct Case {
    int item;
    float start;
    float expected;  // normalised position afterwards
  };
  // Item k's centre lies at 200k + 100; centring needs (200k - 100) / 1600.
  const Case cases[] = {
      {4, 0.f, 700.f / 1600},           // from the left end to the middle
      {4, 700.f / 1600, 700.f / 1600},  // already centred: unchanged
      {6, 1.f, 1100.f / 1600},          // from the right end back
      {0, 0.5f, 0.f},                   // too near the left end: 0, never below
      {9, 0.2f, 1.f},                   // too near the right end: 1, never above
  };
  for (const Case& c : cases) {
    view->setHorizontalNormalizedPosition(c.start);
    UIExtensions::ScrollToCenter(view, items[c.item], ScrollAxis::Horizontal);
    EXPECT_NEAR(view->horizontalNormalizedPosition(), c.expected, 1e-4f) << "item " << c.item;
    if (c.expected > 0 && c.expected < 1) {
      EXPECT_NEAR(itemOffset(c.item), 0, 0.02f) << "item " << c.item;
    }
  }
}

TEST_F(Scrolling, CentringWorksInAWindowScaledFlat) {
  // Windows pop in by scaling to (1, 1, 0): x and y must still convert exactly.
  view->transform().setLocalScale({1, 1, 0});
  UIExtensions::ScrollToCenter(view, items[4], ScrollAxis::Horizontal);
  EXPECT_NEAR(view->horizontalNormalizedPosition(), 700.f / 1600, 1e-4f);
  EXPECT_NEAR(itemOffset(4), 0, 0.02f);
}

TEST_F(Scrolling, CentresInTheViewportElseInTheScrollViewsOwnRectangle) {
  // A viewport 300 wide, 100 in from the scroll view's left edge: 1700 hidden, its centre 150
  // from the content's left end, so item 4 (centre at 900) needs 750 / 1700.
  RectTransform& viewport = *view->viewport();
  viewport.stretch(100, 0, 0, 0);
  UIExtensions::ScrollToCenter(view, items[4]);
  EXPECT_NEAR(view->horizontalNormalizedPosition(), 750.f / 1700, 1e-4f);
  EXPECT_NEAR(itemOffset(4), 0, 0.02f);

  // No viewport: the scroll view's own 400-wide rectangle is the view.
  viewport.stretch();
  view->setViewport(nullptr);
  view->setHorizontalNormalizedPosition(0);
  UIExtensions::ScrollToCenter(view, items[4]);
  EXPECT_NEAR(view->horizontalNormalizedPosition(), 700.f / 1600, 1e-4f);
  EXPECT_NEAR(itemOffset(4), 0, 0.02f);
}

TEST_F(Scrolling, ScrollToCenterLeavesContentNoWiderThanTheViewAsItIs) {
  for (float width : {300.f, 400.f}) {
    content->setSizeDelta({width, 0});
    content->setAnchoredPosition({20, 0});
    UIExtensions::ScrollToCenter(view, items[1], ScrollAxis::Horizontal);
    EXPECT_EQ(content->anchoredPosition(), (Vec2{20, 0})) << width;
    EXPECT_EQ(UIExtensions::NormalizeScrollDistance(*view, 0, 50), 0.f) << width;
  }
  UIExtensions::ScrollToCenter(nullptr, items[1]);  // no view: nothing happens
  UIExtensions::ScrollToCenter(view, nullptr);
}

TEST_F(Scrolling, NormalizeScrollDistanceIsAFractionOfTheHiddenLength) {
  EXPECT_FLOAT_EQ(UIExtensions::NormalizeScrollDistance(*view, 0, 160), 0.1f);
  EXPECT_FLOAT_EQ(UIExtensions::NormalizeScrollDistance(*view, 0, -800), -0.5f);
  EXPECT_EQ(UIExtensions::NormalizeScrollDistance(*view, 1, 10), 0.f);  // height: nothing hidden
  EXPECT_EQ(UIExtensions::NormalizeScrollDistance(*view, 3, 10), 0.f);
}

TEST_F(Scrolling, TransformBoundsToEnclosesTheCornersInTheTargetsSpace) {
  EXPECT_EQ(UIExtensions::TransformBoundsTo(nullptr, root->transform()).size(), Vec3::zero());
  SceneObject& frame = SceneObject::create("Frame", root);
  frame.transform().setLocalPosition({100, 50, 0});
  frame.transform().setLocalScale({2, 2, 1});
  frame.transform().setLocalEulerAngles({0, 0, 90});
  RectTransform& box = createRect("Box", root);
  box.place({0.5f, 0.5f}, {40, 20}, {100, 50});  // centred where the frame's origin is
  const Bounds b = UIExtensions::TransformBoundsTo(&box, frame.transform());
  EXPECT_NEAR(b.center.x, 0, 1e-3f);
  EXPECT_NEAR(b.center.y, 0, 1e-3f);
  EXPECT_NEAR(b.size().x, 10, 1e-3f);  // turned a quarter and halved: 20 / 2
  EXPECT_NEAR(b.size().y, 20, 1e-3f);
}

TEST_F(Scrolling, DragPastTheEndStretchesThenSpringsBack) {
  const Vec2 centre = screenOf(view->viewRect());
  dragPath(centre, centre + Vec2{160, 0}, 8, false);  // pull the left end into view
  const float pulled = content->anchoredPosition().x;
  EXPECT_GT(pulled, 10);
  EXPECT_LT(pulled, 150);  // rubber: less than the finger moved
  Input::get().injectPointerUp(centre + Vec2{160, 0}, false);
  frames(60);
  EXPECT_NEAR(content->anchoredPosition().x, 0, 0.5f);
  EXPECT_NEAR(view->horizontalNormalizedPosition(), 0, 1e-3f);
}

TEST_F(Scrolling, FlickCoastsAndComesToRest) {
  view->setHorizontalNormalizedPosition(0.5f);
  const Vec2 centre = screenOf(view->viewRect());
  dragPath(centre, centre - Vec2{150, 0}, 5, false);
  const float atRelease = content->anchoredPosition().x;
  Input::get().injectPointerUp(centre - Vec2{150, 0}, false);
  frames(2);
  EXPECT_LT(content->anchoredPosition().x, atRelease);  // still moving left
  EXPECT_LT(view->velocity().x, 0);
  frames(400);
  EXPECT_EQ(view->velocity(), (Vec2{0, 0}));
  EXPECT_GE(content->anchoredPosition().x, -1600.5f);
  EXPECT_LE(content->anchoredPosition().x, 0.5f);
}

TEST_F(Scrolling, ClampedContentNeverPassesItsEnds) {
  view->movementType = MovementType::Clamped;
  const Vec2 centre = screenOf(view->viewRect());
  dragPath(centre, centre + Vec2{200, 0}, 6, false);
  EXPECT_FLOAT_EQ(content->anchoredPosition().x, 0);
  Input::get().injectPointerUp(centre + Vec2{200, 0}, false);
  frames(30);
  EXPECT_FLOAT_EQ(content->anchoredPosition().x, 0);
}

TEST_F(Scrolling, DraggingFromAButtonScrollsWithoutClicking) {
  items[1]->object().addComponent<Image>();
  auto& b = items[1]->object().addComponent<Button>();
  int clicks = 0;
  b.onClick.addListener([&] { ++clicks; });
  const Vec2 at = screenOf(*items[1], {100, 0});
  tap(at);
  EXPECT_EQ(clicks, 1);
  dragPath(at, at - Vec2{120, 0}, 6);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(b.isPressed());
  EXPECT_LT(content->anchoredPosition().x, -50);
}

}  // namespace
}  // namespace p8
