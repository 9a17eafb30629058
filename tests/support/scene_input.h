// A finger for tests that drive a built scene: a tap on the middle of an interface element,
// through the same input path as a touch.
#pragma once

#include "platform/app.h"
#include "platform/input.h"
#include "platform/ui_canvas.h"
#include "platform/ui_rect.h"

namespace p8::test {

inline void tapCentre(App& app, const Transform& t) {
  Canvas::forceUpdateCanvases();
  SceneObject& o = t.object();
  const Rect r = rectOf(o).rect();
  const Vec2 at =
      Canvas::of(o)->localToScreen(t).multiplyPoint({r.center().x, r.center().y, 0}).xy();
  Input::get().injectPointerDown(at);
  app.runFrames(1);
  Input::get().injectPointerUp(at);
  app.runFrames(1);
}

}  // namespace p8::test
