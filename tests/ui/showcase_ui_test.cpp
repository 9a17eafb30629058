// The showcase's interface (built by the showcase scene) over its table: it builds, draws, and its
// widgets answer a finger. With P8_UI_SHOTS set to a folder, the frame is also saved there for a
// look.
#include <cstdlib>
#include <string>

#include "platform/scenes.h"
#include "ui_fixture.h"

namespace p8 {
void registerShowcaseScene();
namespace {

class ShowcaseUi : public ::testing::Test {
 protected:
  ShowcaseUi() {
    if (!app.headless()) app.setClock(std::make_unique<VirtualClock>());
    registerShowcaseScene();
    SceneManager::loadScene("Showcase");
    app.runFrames(10);
  }
  // Drawing only when a look is asked for: the table makes frames slow in software.
  static AppOptions options() {
    AppOptions o;
    o.mode = std::getenv("P8_UI_SHOTS") ? RunMode::Offscreen : RunMode::Headless;
    return o;
  }
  SceneObject& find(const std::string& path) {
    SceneObject* canvas = SceneObject::find("ShowcaseCanvas");
    Transform* t = canvas ? canvas->transform().find(path) : nullptr;  // inactive ones too
    if (!t) ADD_FAILURE() << "no " << path;
    return t ? t->object() : *canvas;
  }
  Vec2 centreOf(const std::string& path) {
    SceneObject& o = find(path);
    Canvas::forceUpdateCanvases();
    const Rect r = rectOf(o).rect();
    return Canvas::of(o)
        ->localToScreen(o.transform())
        .multiplyPoint({r.center().x, r.center().y, 0})
        .xy();
  }
  void tap(Vec2 at) {
    Input::get().injectPointerDown(at, false);
    app.runFrames(1);
    Input::get().injectPointerUp(at, false);
    app.runFrames(1);
  }
  App app{options()};
};

TEST_F(ShowcaseUi, WidgetsAnswerAFinger) {
  SceneObject& toast = find("Toast");
  EXPECT_FALSE(toast.activeSelf());
  tap(centreOf("SettingsCard/PLayBtn"));
  app.runFrames(20);
  EXPECT_TRUE(toast.activeSelf());
  EXPECT_GT(toast.getComponent<CanvasGroup>()->alpha(), 0.5f);
  EXPECT_EQ(toast.findChild("Text")->getComponent<Text>()->text(), "Good luck!");

  // The music slider's label follows the knob.
  Text& value = *find("SettingsCard/MusicValue").getComponent<Text>();
  Slider& music = *find("SettingsCard/MusicSlider").getComponent<Slider>();
  const Vec2 knob = centreOf("SettingsCard/MusicSlider/Handle Slide Area/Handle");
  Input::get().injectPointerDown(knob, false);
  app.runFrames(1);
  Input::get().injectPointerMove(knob - Vec2{60, 0}, false);
  app.runFrames(1);
  Input::get().injectPointerUp(knob - Vec2{60, 0}, false);
  app.runFrames(1);
  EXPECT_LT(music.value(), 0.6f);
  EXPECT_EQ(value.text(), std::to_string(static_cast<int>(music.value() * 100 + 0.5f)) + "%");

  // A tapped open level takes the selection frame; a locked one does nothing.
  const std::string list = "LevelsCard/LevelList/Viewport/Content/";
  tap(centreOf(list + "Level2"));
  app.runFrames(30);
  EXPECT_NE(find(list + "Level2").findChild("Selected"), nullptr);
  tap(centreOf(list + "Level6"));
  app.runFrames(30);
  EXPECT_EQ(find(list + "Level6").findChild("Selected"), nullptr);

  // Pause folds the settings card away (it stops taking touches), and back.
  CanvasGroup& card = *find("SettingsCard").getComponent<CanvasGroup>();
  tap(centreOf("PauseBtn"));
  app.runFrames(30);
  EXPECT_FLOAT_EQ(card.alpha(), 0);
  EXPECT_FALSE(card.blocksRaycasts());
  tap(centreOf("PauseBtn"));
  app.runFrames(30);
  EXPECT_FLOAT_EQ(card.alpha(), 1);

  if (const char* dir = std::getenv("P8_UI_SHOTS")) {
    RenderSystem::get().captureScreenshot(std::string(dir) + "/showcase_ui.png");
    app.runFrames(1);
  }
}

}  // namespace
}  // namespace p8
