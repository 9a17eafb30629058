// The primary pointer and its events on colliders, driven through the same event path a
// finger or a mouse uses.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/app.h"
#include "platform/input.h"
#include "platform/physics.h"

namespace p8 {
namespace {

// Records the pointer callbacks that components receive and compares them, frame by frame, with an
// expected sequence. Tests queue input through the inject calls or raw SDL events, then run a
// frame, which delivers it to PointerLog components that append entries such as "A.down" here. The
// Pointer fixture replaces picking with two fixed circles, while the last test uses a camera and
// sphere colliders. The log is global, so it has to be cleared before each test.
std::vector<std::string> gLog;

class PointerLog : public Component {
 public:
  void onPointerDown() override { gLog.push_back(object().name() + ".down"); }
  void onPointerDrag() override { gLog.push_back(object().name() + ".drag"); }
  void onPointerUp() override { gLog.push_back(object().name() + ".up"); }
  void onPointerOver() override { gLog.push_back(object().name() + ".over"); }
};

// Two "colliders": screen circles of radius 40 around (300, 300) and (900, 300).
class Pointer : public ::testing::Test {
 protected:
  void SetUp() override {
    gLog.clear();
    app_ = std::make_unique<App>();
    a_ = &SceneObject::create("A");
    a_->addComponent<PointerLog>();
    b_ = &SceneObject::create("B");
    b_->addComponent<PointerLog>();
    // The lambda reads a_ and b_ when it is called, so a test that nulls a_ changes what is picked
    // from then on.
    Input::get().setPicker([this](Vec2 p) -> SceneObject* {
      if ((p - Vec2{300, 300}).length() <= 40) return a_;
      if ((p - Vec2{900, 300}).length() <= 40) return b_;
      return nullptr;
    });
    // Runs once before any input, and whatever it logs is dropped, so a test starts from an empty
    // log.
    app_->frame();
    gLog.clear();
  }
  // Clears before the frame, so the result holds that frame's events alone, including none of
  // those left by a direct app_->frame().
  std::vector<std::string> frameLog() {
    gLog.clear();
    app_->frame();
    return gLog;
  }
  Input& in() { return Input::get(); }
  std::unique_ptr<App> app_;
  SceneObject* a_ = nullptr;
  SceneObject* b_ = nullptr;
  using Log = std::vector<std::string>;
};

TEST_F(Pointer, DownDragUpGoToTheObjectPressedWhereverThePointerGoes) {
  for (bool touch : {true, false}) {
    SCOPED_TRACE(touch ? "finger" : "mouse");
    in().injectPointerDown({300, 300}, touch);
    // Order matters in the comparison: the press is delivered before the hover of the same frame.
    EXPECT_EQ(frameLog(), (Log{"A.down", "A.over"}));
    EXPECT_TRUE(Input::getMouseButtonDown(0));
    EXPECT_TRUE(Input::getMouseButton(0));
    EXPECT_EQ(Input::pointerIsTouch(), touch);
    EXPECT_EQ(frameLog(), (Log{"A.drag", "A.over"}));
    EXPECT_FALSE(Input::getMouseButtonDown(0));
    in().injectPointerMove({900, 300}, touch);  // over B now, still A's drag
    EXPECT_EQ(frameLog(), (Log{"A.drag", "B.over"}));
    // About 424 points from A's centre and outside B too, so no over is sent, yet the drag still
    // goes to A.
    in().injectPointerMove({600, 600}, touch);
    EXPECT_EQ(frameLog(), (Log{"A.drag"}));
    in().injectPointerUp({600, 600}, touch);
    EXPECT_EQ(frameLog(), (Log{"A.up"}));
    EXPECT_TRUE(Input::getMouseButtonUp(0));
    EXPECT_FALSE(Input::getMouseButton(0));
    EXPECT_EQ(frameLog(), Log{});
  }
}

TEST_F(Pointer, APressOnNothingSendsNothingAndOverNeedsNoPress) {
  // Some 360 points from both centres, so the press has no target, and moving onto A later does
  // not give it one.
  in().injectPointerDown({600, 100});
  EXPECT_EQ(frameLog(), Log{});
  in().injectPointerMove({300, 300});
  EXPECT_EQ(frameLog(), (Log{"A.over"})) << "no drag: the press did not start on A";
  in().injectPointerUp({300, 300});
  EXPECT_EQ(frameLog(), (Log{"A.over"})) << "no up either";
  in().injectPointerMove({905, 295}, false);  // a mouse hovering
  EXPECT_EQ(frameLog(), (Log{"B.over"}));
}

TEST_F(Pointer, TheInterfaceTakesThePointerBeforeTheColliders) {
  // A button over A's left half.
  in().setInterfaceHitTest([](Vec2 p) { return p.x < 300 && p.y > 200 && p.y < 400; });
  // Inside both shapes: x is below 300, which is the button's area, and the point is 20 from A's
  // centre. At x = 320 it is still on A but clear of the button.
  in().injectPointerDown({280, 300});
  EXPECT_EQ(frameLog(), Log{}) << "A is under the button";
  in().injectPointerMove({320, 300});
  EXPECT_EQ(frameLog(), (Log{"A.over"})) << "the press stays the button's: no drag";
  in().injectPointerUp({320, 300});
  EXPECT_EQ(frameLog(), (Log{"A.over"}));
  in().injectPointerDown({320, 300});  // beside the button, on A
  EXPECT_EQ(frameLog(), (Log{"A.down", "A.over"}));
  in().injectPointerMove({280, 300});  // dragged under the button: still A's drag
  // The button now hides A from hovering, so over stops, while drag follows the object that took
  // the press.
  EXPECT_EQ(frameLog(), (Log{"A.drag"}));
  in().injectPointerUp({280, 300});
  EXPECT_EQ(frameLog(), (Log{"A.up"}));
}

TEST_F(Pointer, ATapBetweenTwoFramesIsDownInOneFrameAndUpInTheNext) {
  // Both events are queued before a single frame runs. The release is held back for the next one,
  // so code that polls once a frame sees each edge.
  in().injectPointerDown({300, 300});
  in().injectPointerUp({300, 300});
  EXPECT_EQ(frameLog(), (Log{"A.down", "A.over"}));
  EXPECT_TRUE(Input::getMouseButtonDown(0));
  EXPECT_FALSE(Input::getMouseButtonUp(0));
  EXPECT_EQ(frameLog(), (Log{"A.up", "A.over"}));
  EXPECT_TRUE(Input::getMouseButtonUp(0));
}

TEST_F(Pointer, OnlyTheFirstFingerIsThePrimaryPointer) {
  auto finger = [&](Uint32 type, SDL_FingerID id, Vec2 p) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    // SDL gives finger positions as 0 to 1 fractions with y growing downwards, so y is flipped:
    // (300, 300) becomes about (0.234, 0.583).
    e.tfinger.x = p.x / 1280.f;
    e.tfinger.y = 1.f - p.y / 720.f;
    in().handleEvent(e);
  };
  finger(SDL_FINGERDOWN, 7, {300, 300});
  EXPECT_EQ(frameLog(), (Log{"A.down", "A.over"}));
  finger(SDL_FINGERDOWN, 8, {900, 300});  // a second finger: counted, not followed
  finger(SDL_FINGERMOTION, 8, {905, 300});
  EXPECT_EQ(frameLog(), (Log{"A.drag", "A.over"}));
  EXPECT_EQ(Input::touchCount(), 2);
  // Lifting the second finger must not end the first one's press, so A goes on getting drags.
  finger(SDL_FINGERUP, 8, {905, 300});
  EXPECT_EQ(frameLog(), (Log{"A.drag", "A.over"}));
  finger(SDL_FINGERUP, 7, {300, 300});
  EXPECT_EQ(frameLog(), (Log{"A.up", "A.over"}));
  EXPECT_EQ(Input::touchCount(), 0);
  // The mouse events SDL makes from a finger are ignored: the finger is read once.
  SDL_Event m{};
  m.type = SDL_MOUSEBUTTONDOWN;
  m.button.which = SDL_TOUCH_MOUSEID;
  m.button.button = SDL_BUTTON_LEFT;
  // This is B's centre, as 720 - 420 = 300, so an accepted event would log B.down. A.over remains
  // because the pointer stays where finger 7 lifted.
  m.button.x = 900;
  m.button.y = 420;
  in().handleEvent(m);
  EXPECT_EQ(frameLog(), (Log{"A.over"}));
  EXPECT_FALSE(Input::getMouseButtonDown(0));
}

TEST_F(Pointer, PositionIsInScreenPointsFromTheBottomLeft) {
  SDL_Event m{};
  m.type = SDL_MOUSEMOTION;
  m.motion.x = 100;  // SDL: from the top-left of the design frame
  m.motion.y = 20;
  in().handleEvent(m);
  app_->frame();
  // A y of 20 from the top is 720 - 20 = 700 from the bottom.
  EXPECT_EQ(Input::mousePosition(), (Vec2{100, 700}));
  in().injectPointerDown({640, 360});
  app_->frame();
  EXPECT_NEAR(Input::mousePosition().x, 640, 1e-3f);
  EXPECT_NEAR(Input::mousePosition().y, 360, 1e-3f);
}

TEST_F(Pointer, AxesAreTheFramesMotionScaledTheSameOnEveryScreen) {
  in().injectPointerDown({200, 200});
  app_->frame();
  EXPECT_EQ(Input::getAxis("Mouse X"), 0.f) << "the frame of the press does not jump";
  // Two moves within one frame add up: x goes 200, 260, 300 for +100, and y goes 200, 180, 170 for
  // -30.
  in().injectPointerMove({260, 180});
  in().injectPointerMove({300, 170});
  app_->frame();
  EXPECT_NEAR(Input::getAxis("Mouse X"), 100 * kPointerAxisScale, 1e-4f);
  EXPECT_NEAR(Input::getAxis("Mouse Y"), -30 * kPointerAxisScale, 1e-4f);
  app_->frame();
  EXPECT_EQ(Input::getAxis("Mouse X"), 0.f);
  EXPECT_EQ(Input::getAxis("Horizontal"), 0.f);
}

TEST_F(Pointer, KeysAreDownForOneFrameAndHeldUntilReleased) {
  // SDLK_AC_BACK is what SDL reports for Android's back button, and it has to act like an ordinary
  // key.
  for (SDL_Keycode k : {SDL_Keycode(SDLK_o), SDL_Keycode(SDLK_ESCAPE), SDL_Keycode(SDLK_AC_BACK)}) {
    in().injectKeyDown(k);
    app_->frame();
    EXPECT_TRUE(Input::getKeyDown(k));
    EXPECT_TRUE(Input::getKey(k));
    app_->frame();
    EXPECT_FALSE(Input::getKeyDown(k));
    EXPECT_TRUE(Input::getKey(k));
    in().injectKeyUp(k);
    app_->frame();
    EXPECT_TRUE(Input::getKeyUp(k));
    EXPECT_FALSE(Input::getKey(k));
  }
}

TEST_F(Pointer, ADestroyedPressedObjectGetsNoMoreEvents) {
  in().injectPointerDown({300, 300});
  EXPECT_EQ(frameLog(), (Log{"A.down", "A.over"}));
  destroy(*a_);
  // destroy does not clear this plain pointer, so without the reset the picker would go on
  // returning the destroyed object.
  a_ = nullptr;  // the picker now finds nothing there
  app_->frame();
  in().injectPointerUp({300, 300});
  EXPECT_EQ(frameLog(), Log{});
}

TEST_F(Pointer, InactiveObjectsAndDisabledComponentsAreSkipped) {
  // The fixture's picker ignores enabled and active states and still returns A or B, so the
  // skipping has to happen when events are sent.
  a_->getComponent<PointerLog>()->setEnabled(false);
  in().injectPointerDown({300, 300});
  EXPECT_EQ(frameLog(), Log{});
  // Ends the first press and gives it a frame of its own, so the press on B is a new one.
  in().injectPointerUp({300, 300});
  app_->frame();
  b_->setActive(false);
  in().injectPointerDown({900, 300});
  EXPECT_EQ(frameLog(), Log{});
}

TEST(PointerOnColliders, TheCamerasRayPicksTheNearestColliderAndSkipsIgnoreRaycast) {
  gLog.clear();
  App app;
  SceneObject& cam = SceneObject::create("Main Camera");
  cam.setTag("MainCamera");
  cam.transform().setPosition({0, 0, -10});
  // Orthographic size is half the view's height: 720 points over 14.4 units gives 50.
  cam.addComponent<Camera>().setOrthographicSize(7.2f);  // 50 points per unit
  auto ball = [](const char* name, Vec3 at, int layer, bool trigger) -> SceneObject& {
    SceneObject& o = SceneObject::create(name);
    o.transform().setPosition(at);
    o.setLayer(layer);
    o.addComponent<SphereCollider>().setTrigger(trigger);
    o.addComponent<PointerLog>();
    return o;
  };
  ball("Far", {2, 0, 1}, 0, false);
  ball("Near", {2.3f, 0, -1}, 0, false);  // overlaps Far on screen, nearer the camera
  ball("Pocket", {-2, 0, 0}, 0, true);
  ball("Hidden", {0, 3, 0}, 2, false);
  app.frame();
  Input& in = Input::get();
  struct Case {
    Vec2 at;
    const char* picked;  // nullptr: nothing
  };
  // At x = 2.15 both balls are under the ray, and Near at z = -1 wins over Far at z = 1 because
  // the camera looks from z = -10. At 1.6 only Far is hit. Pocket shows that triggers can be
  // picked, Hidden that layer 2 cannot, and the last point has no ball.
  const Case cases[] = {{{640 + 2.15f * 50, 360}, "Near"},
                        {{640 + 1.6f * 50, 360}, "Far"},
                        {{640 - 2 * 50, 360}, "Pocket"},
                        {{640, 360 + 3 * 50}, nullptr},
                        {{640, 360}, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picked ? c.picked : "nothing");
    EXPECT_EQ(in.pick(c.at), c.picked ? SceneObject::find(c.picked) : nullptr);
  }
  // Repeats the overlapping point through the whole event path: Far, behind Near, must log
  // nothing.
  in.injectPointerDown(cases[0].at);
  app.frame();
  EXPECT_EQ(gLog, (std::vector<std::string>{"Near.down", "Near.over"}));
}

}  // namespace
}  // namespace p8
