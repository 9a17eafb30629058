// A scene with a camera and a screen canvas, driven frame by frame through the input path a
// finger uses; off-screen drawing for the pixel checks.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/app.h"
#include "platform/camera.h"
#include "platform/input.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "platform/ui_kit.h"

namespace p8 {

class UiScene : public ::testing::Test {
 protected:
  explicit UiScene(RunMode mode = RunMode::Headless) : app_(options(mode)) {
    if (mode != RunMode::Headless) app_.setClock(std::make_unique<VirtualClock>());
    SceneObject& cam = SceneObject::create("Main Camera");
    cam.setTag("MainCamera");
    cam.transform().setPosition({0, 0, -10});
    camera = &cam.addComponent<Camera>();
    camera->setOrthographicSize(5);  // 72 screen points per world unit
    camera->setBackgroundColor(kBackground);
    canvas = &SceneObject::create("Canvas").addComponent<Canvas>();
    root = &canvas->object();
  }

  static AppOptions options(RunMode mode) {
    AppOptions o;
    o.mode = mode;
    o.timeScale = 1;
    return o;
  }

  void frames(int n = 1) { app_.runFrames(n); }

  // A tap (down, then up a frame later) at a screen point.
  void tap(Vec2 at) {
    Input::get().injectPointerDown(at, false);
    frames();
    Input::get().injectPointerUp(at, false);
    frames();
  }
  // Press at `from`, move to `to` in `steps` frames, release there when `release`.
  void dragPath(Vec2 from, Vec2 to, int steps, bool release = true) {
    Input::get().injectPointerDown(from, false);
    frames();
    for (int i = 1; i <= steps; ++i) {
      Input::get().injectPointerMove(from + (to - from) * (float(i) / float(steps)), false);
      frames();
    }
    if (release) {
      Input::get().injectPointerUp(to, false);
      frames();
    }
  }

  // The screen point of a layout rectangle's local point.
  Vec2 screenOf(const RectTransform& r, Vec2 local = {}) {
    Canvas::forceUpdateCanvases();
    return canvas->localToScreen(r.transform()).multiplyPoint({local.x, local.y, 0}).xy();
  }

  static constexpr Color kBackground{0, 0, 0, 1};
  App app_;
  Camera* camera = nullptr;
  Canvas* canvas = nullptr;
  SceneObject* root = nullptr;
};

// The same, drawing every frame into an off-screen frame.
class UiPixels : public UiScene {
 protected:
  UiPixels() : UiScene(RunMode::Offscreen) {}
  Color pixel(Vec2 screen) { return RenderSystem::get().pixelAt(screen); }
};

inline ::testing::AssertionResult colorNear(Color got, Color want, float tol = 0.03f) {
  const float d =
      std::max({std::fabs(got.r - want.r), std::fabs(got.g - want.g), std::fabs(got.b - want.b)});
  if (d <= tol) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "got (" << got.r << ", " << got.g << ", " << got.b << ") want (" << want.r << ", "
         << want.g << ", " << want.b << ")";
}

}  // namespace p8
