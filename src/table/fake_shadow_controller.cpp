/*
 * Makes one shadow copy at start and repositions it each update from the ball and table centre,
 * until the ball goes out of play.
 */
#include "table/fake_shadow_controller.h"

#include "table/ball_controller.h"

namespace p8 {

Vec3 FakeShadowController::shadowPosition(Vec3 ball, Vec3 tableCentre) {
  const Vec3 d = ball - tableCentre;
  const float len = d.length();
  // A ball at the centre has no direction, so it gets no outward push. At (3, 4) from a centre at
  // the origin, n is (0.6, 0.8) and the shadow lands at (3.014, 4.022).
  const Vec3 n = len > 1e-5f ? d / len : Vec3{};
  return {ball.x + 0.04f * n.x - 0.01f, ball.y + 0.04f * n.y - 0.01f, ball.z + 0.04f};
}

void FakeShadowController::start() {
  if (shadowTemplate) {
    SceneObject& copy = instantiate(*shadowTemplate);
    copy.setActive(true);
    shadow = &copy;
  }
  script = getComponent<BallController>();
}

void FakeShadowController::update() {
  SceneObject* s = shadow.get();
  if (!script || !script->ballActive) {
    if (s) s->setActive(false);
    setEnabled(false);
    return;
  }
  if (!s) return;
  const Vec3 centre = table ? table->transform().position() : Vec3{};
  s->transform().setPosition(shadowPosition(transform().position(), centre));
}

void FakeShadowController::onDestroy() {
  if (SceneObject* s = shadow.get()) destroy(*s);
}

}  // namespace p8
