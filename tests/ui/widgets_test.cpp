// Buttons, sliders and the event system: clicks through the pointer path, the interface
// taking the touch from colliders, top-most targets, canvas groups, and UI tweens.
#include "platform/tween.h"
#include "ui_fixture.h"

namespace p8 {
namespace {

using Widgets = UiScene;

// Counts the collider events the input module sends to its object.
class ColliderProbe : public Component {
 public:
  int downs = 0;
  void onPointerDown() override { ++downs; }
};

Button& squareButton(SceneObject* parent, const char* name, Vec2 at, int& clicks) {
  RectTransform& r = createRect(name, parent);
  r.place({0.5f, 0.5f}, {100, 100}, at);
  r.object().addComponent<Image>();
  auto& b = r.object().addComponent<Button>();
  b.onClick.addListener([&clicks] { ++clicks; });
  return b;
}

TEST_F(Widgets, ButtonClicksOnlyWhenPressedAndReleasedOnIt) {
  int clicks = 0;
  Button& b = squareButton(root, "Ok", {0, 0}, clicks);
  const Vec2 c{640, 360};
  tap(c);
  EXPECT_EQ(clicks, 1);
  dragPath(c, c + Vec2{200, 0}, 3);  // slid off before letting go
  EXPECT_EQ(clicks, 1);
  dragPath(c + Vec2{200, 0}, c, 3);  // pressed elsewhere, released on it
  EXPECT_EQ(clicks, 1);

  b.setInteractable(false);
  tap(c);
  EXPECT_EQ(clicks, 1);
  b.setInteractable(true);
  auto& group = root->addComponent<CanvasGroup>();
  group.setInteractable(false);
  tap(c);
  EXPECT_EQ(clicks, 1);
  group.setInteractable(true);
  tap(c);
  EXPECT_EQ(clicks, 2);
}

TEST_F(Widgets, DispatcherGetsTheButtonsName) {
  int clicks = 0;
  Button& home = squareButton(root, "HomeBtn", {-200, 0}, clicks);
  Button& next = squareButton(root, "Next", {200, 0}, clicks);
  std::vector<std::string> got;
  auto dispatcher = [&](const std::string& name) { got.push_back(name); };
  home.bindDispatcher(dispatcher);
  next.bindDispatcher(dispatcher, "NextBtn");
  tap({440, 360});
  tap({840, 360});
  EXPECT_EQ(got, (std::vector<std::string>{"HomeBtn", "NextBtn"}));
}

TEST_F(Widgets, ButtonOverAColliderTakesTheTouch) {
  SceneObject& ball = SceneObject::create("Ball");
  auto& probe = ball.addComponent<ColliderProbe>();
  Input::get().setPicker([&](Vec2) { return &ball; });  // a collider under every point
  int clicks = 0;
  squareButton(root, "Pause", {0, 0}, clicks);

  tap({640, 360});
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(probe.downs, 0);
  tap({100, 100});  // beside the button: the table gets it
  EXPECT_EQ(probe.downs, 1);

  // A group that lets the pointer through hands the touch back to the table.
  root->addComponent<CanvasGroup>().setBlocksRaycasts(false);
  tap({640, 360});
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(probe.downs, 2);
}

TEST_F(Widgets, TopMostTargetWins) {
  int under = 0, over = 0, upper = 0;
  squareButton(root, "Under", {0, 0}, under);
  squareButton(root, "Over", {30, 0}, over);  // later sibling: drawn on top
  tap({650, 360});
  EXPECT_EQ(over, 1);
  EXPECT_EQ(under, 0);

  Canvas& top = SceneObject::create("Popup").addComponent<Canvas>();
  top.setSortingOrder(5);
  squareButton(&top.object(), "Upper", {0, 0}, upper);
  tap({650, 360});
  EXPECT_EQ(upper, 1);
  EXPECT_EQ(over, 1);

  // A child is above its parent; a text without raycasting is not a target.
  auto& label = createRect("Label", &top.object());
  label.place({0.5f, 0.5f}, {300, 300});
  label.object().addComponent<Text>().setRaycastTarget(false);
  tap({650, 360});
  EXPECT_EQ(upper, 2);
}

TEST_F(Widgets, SliderReportsEachChangeOnce) {
  Slider& s = ui::slider(root, "Volume", ui::palette::kGreen, {0.5f, 0.5f}, {400, 40}, {}, 0);
  std::vector<float> seen;
  s.onValueChanged.addListener([&](float v) { seen.push_back(v); });
  s.setValue(0.3f);
  s.setValue(0.3f);  // unchanged: no event
  s.setValue(2.f);   // clamped to 1
  s.setValueWithoutNotify(0.5f);
  EXPECT_EQ(seen, (std::vector<float>{0.3f, 1.f}));
  EXPECT_FLOAT_EQ(s.value(), 0.5f);
  EXPECT_FLOAT_EQ(s.fillRect()->anchorMax().x, 0.5f);
  EXPECT_FLOAT_EQ(s.handleRect()->anchorMin().x, 0.5f);

  s.setRange(0, 10);
  s.setWholeNumbers(true);
  seen.clear();
  s.setValue(3.6f);
  EXPECT_EQ(seen, (std::vector<float>{4.f}));
  EXPECT_FLOAT_EQ(s.normalizedValue(), 0.4f);
}

TEST_F(Widgets, SliderFollowsTheFinger) {
  Slider& s = ui::slider(root, "Volume", ui::palette::kGreen, {0.5f, 0.5f}, {440, 40}, {}, 0.5f);
  std::vector<float> seen;
  s.onValueChanged.addListener([&](float v) { seen.push_back(v); });
  // The knob's centre travels over the middle 400 points: from 440 to 840.
  Input::get().injectPointerDown({540, 360}, false);
  frames();
  EXPECT_NEAR(s.value(), 0.25f, 0.01f);
  for (float x : {600.f, 700.f, 740.f}) {
    Input::get().injectPointerMove({x, 360}, false);
    frames();
  }
  EXPECT_NEAR(s.value(), 0.75f, 0.01f);
  Input::get().injectPointerMove({1200, 360}, false);  // past the end: held at 1
  frames();
  Input::get().injectPointerUp({1200, 360}, false);
  frames();
  EXPECT_FLOAT_EQ(s.value(), 1.f);
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_NEAR(seen.front(), 0.25f, 0.01f);

  // A press on the knob keeps the grip: the value does not jump to the press point.
  s.setValue(0.5f);
  Input::get().injectPointerDown({648, 360}, false);  // 8 points right of the knob's centre
  frames();
  EXPECT_FLOAT_EQ(s.value(), 0.5f);
  Input::get().injectPointerMove({748, 360}, false);
  frames();
  Input::get().injectPointerUp({748, 360}, false);
  frames();
  EXPECT_NEAR(s.value(), 0.75f, 0.01f);
}

TEST_F(Widgets, CanvasGroupsMultiplyTheirAlpha) {
  auto& outer = createRect("Outer", root);
  outer.object().addComponent<CanvasGroup>().setAlpha(0.5f);
  auto& inner = createRect("Inner", &outer.object());
  auto& innerGroup = inner.object().addComponent<CanvasGroup>();
  innerGroup.setAlpha(0.4f);
  auto& img = createRect("Img", &inner.object()).object().addComponent<Image>();
  img.setAlpha(0.5f);
  EXPECT_FLOAT_EQ(img.groupAlpha(), 0.2f);
  EXPECT_FLOAT_EQ(img.drawnColor().a, 0.1f);
  innerGroup.setIgnoreParentGroups(true);
  EXPECT_FLOAT_EQ(img.groupAlpha(), 0.4f);
}

TEST_F(Widgets, InterfaceTweensReachTheirEndsAndDieWithTheirTargets) {
  auto& r = createRect("Panel", root);
  r.place({0.5f, 0.5f}, {100, 100});
  auto& img = r.object().addComponent<Image>();
  auto& group = r.object().addComponent<CanvasGroup>();
  auto& txt = createRect("Label", &r.object()).object().addComponent<Text>();
  img.setType(ImageType::Filled);
  img.setFillAmount(0);
  tween::fade(img, 0.25f, 0.5f);
  tween::color(txt, {1, 0, 0, 1}, 0.5f);
  tween::fade(group, 0, 0.5f);
  tween::fillAmount(img, 2.f, 0.5f);  // fills never pass 1
  tween::anchorPosTo(r, {30, -40}, 0.5f).setEase(Ease::OutBack);
  frames(40);
  EXPECT_FLOAT_EQ(img.alpha(), 0.25f);
  EXPECT_EQ(txt.color(), (Color{1, 0, 0, 1}));
  EXPECT_FLOAT_EQ(group.alpha(), 0);
  EXPECT_FLOAT_EQ(img.fillAmount(), 1);
  EXPECT_EQ(r.anchoredPosition(), (Vec2{30, -40}));

  bool finished = false;
  tween::fade(img, 1, 1).then([&] { finished = true; });
  destroy(r.object());
  frames(80);
  EXPECT_FALSE(finished);
}

}  // namespace
}  // namespace p8
