/*
 * Builds the loading screen in code: a camera, a canvas with its pictures from back to front, and
 * then the controller objects wired to them. Registering the scene stores a callback, and the
 * objects are created when that runs or when buildSplashScene() is called directly. The splash
 * controller and the fade trigger work on widgets made earlier in the same function, so the
 * widgets must come first.
 */
#include "scenes/splash_scene.h"

#include "platform/animator.h"
#include "platform/camera.h"
#include "platform/scenes.h"
#include "platform/ui_canvas.h"
#include "platform/ui_graphic.h"
#include "platform/ui_text.h"
#include "platform/ui_tween.h"
#include "shell/loading_main_menu.h"
#include "shell/splash_manager.h"

namespace p8 {
namespace {

Image& picture(const std::string& name, SceneObject& parent, std::string_view tex, Vec2 anchor,
               Vec2 size, Vec2 pos) {
  RectTransform& r = createRect(name, &parent);
  r.place(anchor, size, pos);
  auto& img = r.object().addComponent<Image>();
  img.setSprite(tex);
  img.setRaycastTarget(false);
  return img;
}

// Stretches to the parent instead of taking a size, so the picture and the cover fit whatever the
// canvas measures.
Image& fullScreen(const std::string& name, SceneObject& parent, std::string_view tex, Color c) {
  RectTransform& r = createRect(name, &parent);
  r.stretch();
  auto& img = r.object().addComponent<Image>();
  img.setSprite(tex);
  img.setColor(c);
  img.setRaycastTarget(false);
  return img;
}

}  // namespace

void buildSplashScene() {
  SceneObject& camObj = SceneObject::create("Main Camera");
  camObj.setTag("MainCamera");
  camObj.transform().setPosition({0, 0, -10});
  camObj.addComponent<Camera>().setBackgroundColor({0, 0, 0, 1});

  SceneObject& cv = SceneObject::create("Canvas");
  cv.addComponent<Canvas>();
  rectOf(cv);

  // The table picture, with the logo over it.
  fullScreen("Picture", cv, "splash", {1, 1, 1, 1});
  picture("Logo", cv, "logo", {0.5f, 1}, {600, 188}, {0, -40}).setPreserveAspect(true);

  // The bar: its track, its fill (starting a little filled, as a bar on a phone does) and
  // the caption under it.
  Image& track = picture("Bar", cv, "progress_bg", {0.5f, 0}, {640, 44}, {0, 76});
  track.setType(ImageType::Sliced);
  // As a centred child of the same size, the fill lies exactly over its track and moves with it.
  // The starting amount of 0.05 shows 32 of its 640 units.
  Image& fill = picture("Fill", track.object(), "progress_fill", {0.5f, 0.5f}, {640, 44}, {});
  fill.setType(ImageType::Filled);
  fill.setFillMethod(FillMethod::Horizontal);
  fill.setFillOrigin(0);
  fill.setFillAmount(0.05f);

  RectTransform& captionRect = createRect("Loading", &cv);
  captionRect.place({0.5f, 0}, {400, 40}, {0, 30});
  auto& caption = captionRect.object().addComponent<Text>();
  caption.setText("LOADING...");
  caption.setFont("DejaVuSans-Bold");
  caption.setFontSize(30);
  caption.setAlignment(TextAnchor::MiddleCenter);
  caption.setColor({1, 0.92f, 0.7f, 1});
  caption.shadowColor = {0, 0, 0, 0.6f};
  caption.shadowOffset = {0, -2};
  caption.setRaycastTarget(false);

  // The cover, on top and opaque until the splash reveals the picture.
  Image& fade = fullScreen("Fade", cv, "white", {0, 0, 0, 1});

  SceneObject& splashObj = SceneObject::create("SplashManager");
  // Kept inactive while the fields are assigned, so that the controller's start-up hooks don't run
  // with null pointers. Activate it after the last assignment.
  splashObj.setActive(false);
  auto& splash = splashObj.addComponent<SplashManager>();
  splash.Fade = &fade;
  splash.Fill = &fill;
  splash.loadingTxt = &caption;
  splashObj.setActive(true);

  // Entry points for interface and animation events; "fadein" covers the screen.
  SceneObject& loaderObj = SceneObject::create("LoadingMainMenu");
  auto& anim = loaderObj.addComponent<Animator>();
  // The cover is captured by reference; it belongs to the scene, so the trigger can still use it
  // after this function has returned.
  anim.addTrigger("fadein", [&fade] { tween::fade(fade, 1.f, SplashManager::kCover); });
  loaderObj.addComponent<loadingMainMenu>().Fade_anim = &anim;
}

void registerSplashScene() {
  SceneManager::registerScene("SplashScene", [] { buildSplashScene(); });
}

}  // namespace p8
